/*
 * Builds a dialog with one check box per browser found and hands back the browsers left checked.
 * The boxes are created in the order of the stored browsers, and that shared order is the only
 * link between the two lists. The dialog just records the answer: its owner reads chosen() after
 * it is accepted and does the importing.
 */
#include "host/browserimportoffer.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

BrowserImportOffer::BrowserImportOffer(std::vector<bookmarkimport::BrowserBookmarks> browsers, QWidget* parent)
    : QDialog(parent)
    , _browsers(std::move(browsers))
{
    setObjectName(QStringLiteral("browserImportOffer"));
    setWindowTitle(tr("Import Bookmarks"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(tr("Corvane has no bookmarks of its own yet. Import those of your browsers?\n"
                               "Each becomes one folder; the browsers' files are only read."));
    text->setWordWrap(true);
    layout->addWidget(text);
    // Each turn must append exactly one box, as chosen() pairs boxes and browsers by position.
    // Adding a box to the layout also makes it a child of the dialog, which then owns it.
    for (const bookmarkimport::BrowserBookmarks& browser : _browsers) {
        auto* box = new QCheckBox(browser.browser);
        // The file's path tells profiles of one name apart.
        box->setToolTip(browser.path);
        box->setChecked(browser.isDefault);
        layout->addWidget(box);
        _boxes.append(box);
    }
    layout->addWidget(new QLabel(tr("File → Import Bookmarks… takes them, or any bookmarks file, later.")));

    auto* buttons = new QDialogButtonBox;
    _importButton = buttons->addButton(tr("Import"), QDialogButtonBox::AcceptRole);
    _importButton->setObjectName(QStringLiteral("importButton"));
    QPushButton* notNow = buttons->addButton(tr("Not now"), QDialogButtonBox::RejectRole);
    notNow->setObjectName(QStringLiteral("notNowButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Import is available only while at least one box is checked, so accepting through the button
    // never yields an empty choice.
    const auto enableImport = [this] {
        _importButton->setEnabled(
            std::any_of(_boxes.begin(), _boxes.end(), [](const QCheckBox* box) { return box->isChecked(); }));
    };
    for (QCheckBox* box : _boxes)
        connect(box, &QCheckBox::toggled, this, enableImport);
    // The boxes got their initial state before the signal was connected, so the button is set once
    // by hand; with no default profile among the browsers it starts disabled.
    enableImport();
}

std::vector<bookmarkimport::BrowserBookmarks> BrowserImportOffer::chosen() const
{
    std::vector<bookmarkimport::BrowserBookmarks> chosen;
    // If boxes 0 and 2 of three are checked, the result holds browsers 0 and 2, in that order.
    for (qsizetype at = 0; at < _boxes.size(); ++at) {
        if (_boxes[at]->isChecked())
            chosen.push_back(_browsers[static_cast<size_t>(at)]);
    }
    return chosen;
}
