/*
 * Runs bookmark imports from a chosen file or from browsers found on the machine, and reports them
 * in one place. Both routes sort their sources into done and failed, pool the importer's messages
 * and end in tell(), which emits the signals and opens a box only if there is something left to
 * say. Dialogs are opened without blocking, so results come back through their signals. The
 * QPointer members show which dialogs exist and go null when one is deleted.
 */
#include "host/bookmarkimportactions.h"

#include "bookmarkimport/hostimport.h"
#include "host/browserimportoffer.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QWidget>

BookmarkImportActions::BookmarkImportActions(QWidget* window)
    : QObject(window)
    , _window(window)
    , _import(new QAction(tr("Import Bookmarks…"), this))
{
    _import->setObjectName(QStringLiteral("importBookmarksAction"));
    connect(_import, &QAction::triggered, this, &BookmarkImportActions::chooseFile);
}

QFileDialog* BookmarkImportActions::fileDialog() const
{
    return _fileDialog;
}

QMessageBox* BookmarkImportActions::resultBox() const
{
    return _resultBox;
}

BrowserImportOffer* BookmarkImportActions::offerDialog() const
{
    return _offer;
}

void BookmarkImportActions::chooseFile()
{
    // One file dialog at a time: asking again while it is open only brings it forward.
    if (_fileDialog) {
        _fileDialog->raise();
        return;
    }
    // Told by their content, whatever the filter: these only help to find them.
    _fileDialog = new QFileDialog(_window, tr("Import Bookmarks"), QDir::homePath(),
                                  tr("XBEL bookmarks (*.xbel *.xml);;Bookmarks HTML (*.html *.htm);;"
                                     "Chromium bookmarks (Bookmarks);;Firefox bookmarks (places.sqlite);;"
                                     "All files (*)"));
    _fileDialog->setObjectName(QStringLiteral("importBookmarksDialog"));
    _fileDialog->setAcceptMode(QFileDialog::AcceptOpen);
    _fileDialog->setFileMode(QFileDialog::ExistingFile);
    // Profile folders are hidden ones: ~/.mozilla, ~/.config.
    _fileDialog->setFilter(_fileDialog->filter() | QDir::Hidden);
    // Gone however it ends, so the next choice opens a dialog of its own.
    connect(_fileDialog, &QDialog::finished, this, [this, dialog = _fileDialog.data()] {
        // The dialog is still emitting its signal here, so deletion waits for the event loop.
        // Until then the QPointer would stay set and chooseFile() would raise a closed dialog,
        // hence the clearing below.
        dialog->deleteLater();
        if (_fileDialog == dialog)
            _fileDialog.clear();
    });
    connect(_fileDialog, &QFileDialog::fileSelected, this, &BookmarkImportActions::importFile);
    _fileDialog->open();
}

void BookmarkImportActions::importFile(const QString& path)
{
    bool written = false;
    const QStringList messages =
        bookmarkimport::importBookmarksIntoHostFile(path, bookmarkimport::hostBookmarksFilePath(), QString(), &written);
    // A single source lands in exactly one of the two lists, decided by `written` alone; messages
    // may accompany either outcome.
    const QString name = QFileInfo(path).fileName();
    tell(written ? QStringList{name} : QStringList(), written ? QStringList() : QStringList{name}, messages);
}

void BookmarkImportActions::importBrowsers(const std::vector<bookmarkimport::BrowserBookmarks>& browsers)
{
    const QString host = bookmarkimport::hostBookmarksFilePath();
    QStringList done;
    QStringList failed;
    QStringList messages;
    // A failed browser does not stop the ones after it. `written` starts false on each turn, so
    // one success cannot carry over to the next file.
    for (const bookmarkimport::BrowserBookmarks& browser : browsers) {
        bool written = false;
        messages += bookmarkimport::importBookmarksIntoHostFile(browser.path, host, browser.browser, &written);
        (written ? done : failed).append(browser.browser);
    }
    tell(done, failed, messages);
}

bool BookmarkImportActions::offerBrowserImport()
{
    // An offer still open counts as made. The search for browsers comes last, so it runs only when
    // nothing else has ruled the offer out.
    if (_offer || QSettings().value(QLatin1String(offeredKey)).toBool() ||
        QFileInfo::exists(bookmarkimport::hostBookmarksFilePath()))
        return false;
    std::vector<bookmarkimport::BrowserBookmarks> found = bookmarkimport::findBrowserBookmarks();
    // The settings key is left unset here, so a later call can still offer once a browser has
    // bookmarks.
    if (found.empty())
        return false;
    _offer = new BrowserImportOffer(std::move(found), _window);
    connect(_offer, &QDialog::finished, this, [this, offer = _offer.data()](int result) {
        // Answered either way, never asked again: the menu entry stays.
        QSettings().setValue(QLatin1String(offeredKey), true);
        // Deletion is only queued, so chosen() can still read the check boxes below, although
        // _offer is already cleared.
        offer->deleteLater();
        _offer.clear();
        if (result == QDialog::Accepted)
            importBrowsers(offer->chosen());
    });
    _offer->open();
    return true;
}

void BookmarkImportActions::tell(const QStringList& done, const QStringList& failed, const QStringList& messages)
{
    // One success is enough: with one browser done and another failed, both signals go out and the
    // box still names the failure.
    if (!done.isEmpty()) {
        emit imported();
        emit message(tr("Imported bookmarks from %1").arg(done.join(QStringLiteral(", "))));
    }
    QStringList lines;
    if (!failed.isEmpty())
        lines.append(tr("No bookmarks were imported from “%1”.").arg(failed.join(QStringLiteral("”, “"))));
    if (!done.isEmpty() && !messages.isEmpty()) {
        lines.append(
            tr("Bookmarks were imported from “%1”, with these problems:").arg(done.join(QStringLiteral("”, “"))));
    }
    lines += messages;
    if (!done.isEmpty() && !_otherFileShown.isEmpty()) {
        lines.append(tr("They went to your own bookmarks, “%1”; this window shows “%2” and stays as it is.")
                         .arg(bookmarkimport::hostBookmarksFilePath(), _otherFileShown));
    }
    // A summary of an earlier import is of no use now.
    delete _resultBox;
    // Reached with no lines when every source was imported without messages and the window shows
    // the host's own file; the status line then says it all.
    if (lines.isEmpty())
        return;
    // The note about another file being shown is no problem in itself, so alone it gets the
    // information icon.
    const bool problems = !failed.isEmpty() || !messages.isEmpty();
    _resultBox = new QMessageBox(problems ? QMessageBox::Warning : QMessageBox::Information, tr("Import Bookmarks"),
                                 QString(), QMessageBox::Ok, _window);
    _resultBox->setObjectName(QStringLiteral("bookmarkImportResult"));
    // The box deletes itself once closed, which nulls _resultBox; the delete at the next import
    // then does nothing.
    connect(_resultBox, &QDialog::finished, _resultBox, &QObject::deleteLater);
    // One plain text: names from a file are never read as markup.
    _resultBox->setTextFormat(Qt::PlainText);
    _resultBox->setText(lines.join(QLatin1Char('\n')));
    _resultBox->open();
}
