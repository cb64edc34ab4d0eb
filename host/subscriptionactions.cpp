/*
 * Runs the add, import and export commands for feed subscriptions from three actions to their
 * reported outcome. Add Feed opens its own dialog, while import and export share chooseFile, which
 * passes the chosen path to importFile or exportFile. Failures and import summaries go through
 * showResult into a message box, and successes are also sent out through the message signal. The
 * open dialogs are held in QPointers and delete themselves when finished, so a null pointer means
 * that a new one can be made.
 */
#include "host/subscriptionactions.h"

#include "host/addfeeddialog.h"
#include "host/opmltransfer.h"
#include "utility/addressdisplay.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

namespace {

// A summary names every entry left out; the box shows this many, its
// details all of them.
constexpr qsizetype linesShown = 10;

// Only 1 takes the singular, so a count of 0 reads "0 feeds".
QString feedsText(std::size_t count)
{
    return count == 1 ? QObject::tr("1 feed") : QObject::tr("%1 feeds").arg(count);
}

} // namespace

// The window is the parent of this object, which in turn is the parent of the actions, so all of
// them go with the window.
SubscriptionActions::SubscriptionActions(QWidget* window)
    : QObject(window)
    , _window(window)
    , _addFeed(new QAction(tr("Add Feed…"), this))
    , _import(new QAction(tr("Import OPML…"), this))
    , _export(new QAction(tr("Export OPML…"), this))
{
    _addFeed->setObjectName(QStringLiteral("addFeedAction"));
    _import->setObjectName(QStringLiteral("importAction"));
    _export->setObjectName(QStringLiteral("exportAction"));
    connect(_addFeed, &QAction::triggered, this, &SubscriptionActions::addFeed);
    connect(_import, &QAction::triggered, this, [this] { chooseFile(true); });
    connect(_export, &QAction::triggered, this, [this] { chooseFile(false); });
}

AddFeedDialog* SubscriptionActions::addFeedDialog() const
{
    return _addFeedDialog;
}

QFileDialog* SubscriptionActions::fileDialog() const
{
    return _fileDialog;
}

QMessageBox* SubscriptionActions::resultBox() const
{
    return _resultBox;
}

void SubscriptionActions::addFeed()
{
    // A second request brings the open dialog forward, which keeps what was typed in it.
    if (_addFeedDialog) {
        _addFeedDialog->raise();
        _addFeedDialog->activateWindow();
        return;
    }
    _addFeedDialog = new AddFeedDialog(_window);
    // The dialog itself sends finished, so it must not be deleted inside that signal; deleteLater
    // waits for the event loop. The QPointer then turns null by itself.
    connect(_addFeedDialog, &QDialog::finished, _addFeedDialog, &QObject::deleteLater);
    connect(_addFeedDialog, &AddFeedDialog::subscribed, this,
            [this](const QString& address) {
                const QString shown = QString::fromStdString(addressForDisplay(address.toStdString()));
                emit message(tr("Subscribed to %1.").arg(shown));
            });
    // Window-modal, and the window's loop goes on while it fetches.
    _addFeedDialog->open();
}

void SubscriptionActions::chooseFile(bool forImport)
{
    // One pointer serves both directions, so an open import dialog also holds back an export, and
    // the other way round.
    if (_fileDialog)
        return;
    _fileDialog = new QFileDialog(_window, forImport ? tr("Import OPML") : tr("Export OPML"), QDir::homePath(),
                                  tr("OPML files (*.opml *.xml);;All files (*)"));
    _fileDialog->setObjectName(forImport ? QStringLiteral("importDialog") : QStringLiteral("exportDialog"));
    // Gone however it ends, accepted or not.
    connect(_fileDialog, &QDialog::finished, _fileDialog, &QObject::deleteLater);
    if (forImport) {
        _fileDialog->setAcceptMode(QFileDialog::AcceptOpen);
        _fileDialog->setFileMode(QFileDialog::ExistingFile);
    } else {
        _fileDialog->setAcceptMode(QFileDialog::AcceptSave);
        // Added when the name typed has no suffix: "feeds" is saved as "feeds.opml".
        _fileDialog->setDefaultSuffix(QStringLiteral("opml"));
        _fileDialog->selectFile(QStringLiteral("subscriptions.opml"));
    }
    // Not sent when the dialog is cancelled. Deletion waits for the event loop, so the dialog
    // still exists whichever of finished and fileSelected comes first.
    connect(_fileDialog, &QFileDialog::fileSelected, this, [this, forImport](const QString& path) {
        if (forImport)
            importFile(path);
        else
            exportFile(path);
    });
    _fileDialog->open();
}

void SubscriptionActions::importFile(const QString& path)
{
    const ImportOutcome outcome = importSubscriptions(path);
    const QString name = QFileInfo(path).fileName();
    // An error means that nothing was imported, so no message goes to the status bar. Entries
    // merely skipped are not an error and are listed in the summary below.
    if (!outcome.error.isEmpty()) {
        showResult(true, tr("Import OPML"), tr("Nothing was imported from “%1”.").arg(name), {outcome.error});
        return;
    }
    // With 3 feeds taken and 1 entry skipped this reads "Subscribed to 3 feeds from “a.opml”. 1
    // entry was left out:", and showResult puts the skipped entry on the next line.
    QString text = tr("Subscribed to %1 from “%2”.").arg(feedsText(outcome.subscribed), name);
    if (!outcome.skipped.isEmpty())
        text += QLatin1Char(' ') + (outcome.skipped.size() == 1
                                        ? tr("1 entry was left out:")
                                        : tr("%1 entries were left out:").arg(outcome.skipped.size()));
    showResult(false, tr("Import OPML"), text, outcome.skipped);
    // The box was opened without waiting for an answer, so this line goes out while it is still
    // showing.
    emit message(tr("Subscribed to %1 from “%2”.").arg(feedsText(outcome.subscribed), name));
}

void SubscriptionActions::exportFile(const QString& path)
{
    QString error;
    const long long written = exportSubscriptions(path, error);
    // A negative count means failure, with the cause in error. Zero is a success and reads
    // "Exported 0 feeds"; the cast below is sound because negative values have returned here.
    if (written < 0) {
        showResult(true, tr("Export OPML"), tr("The subscriptions were not exported."), {error});
        return;
    }
    emit message(tr("Exported %1 to %2.").arg(feedsText(static_cast<std::size_t>(written)), path));
}

void SubscriptionActions::showResult(bool failed, const QString& title, const QString& text, const QStringList& details)
{
    // A newer result replaces a box still open. Deleting null does nothing, and the QPointer is
    // null again after the delete.
    delete _resultBox;
    // One plain text: entries of a file are never read as markup.
    QStringList lines{text};
    lines.append(details.mid(0, linesShown));
    // With 12 details, ten are shown and the last line says "… and 2 more"; with exactly 10 there
    // is no such line and no details button.
    if (details.size() > linesShown)
        lines.append(tr("… and %1 more (Show Details…)").arg(details.size() - linesShown));
    // Made with an empty text, so the real one is set only after the plain format is in force;
    // otherwise Qt would guess whether it is rich text.
    _resultBox = new QMessageBox(failed ? QMessageBox::Warning : QMessageBox::Information, title, QString(),
                                 QMessageBox::Ok, _window);
    _resultBox->setObjectName(QStringLiteral("subscriptionResult"));
    connect(_resultBox, &QDialog::finished, _resultBox, &QObject::deleteLater);
    _resultBox->setTextFormat(Qt::PlainText);
    _resultBox->setText(lines.join(QLatin1Char('\n')));
    // Holds the whole list, the first ten included, so it can be read or copied in one piece.
    if (details.size() > linesShown)
        _resultBox->setDetailedText(details.join(QLatin1Char('\n')));
    _resultBox->open();
}
