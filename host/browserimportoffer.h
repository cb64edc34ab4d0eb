#pragma once

#include "bookmarkimport/browserprofiles.h"

#include <QDialog>
#include <QList>

#include <vector>

class QCheckBox;
class QPushButton;

// The first start's question: which of the browsers found should give
// their bookmarks, one box each, the browsers' default profiles checked.
// "Import" accepts the dialog, "Not now" rejects it.
class BrowserImportOffer : public QDialog {
    Q_OBJECT

public:
    BrowserImportOffer(std::vector<bookmarkimport::BrowserBookmarks> browsers, QWidget* parent);

    // One box per browser, in the order given.
    const QList<QCheckBox*>& boxes() const { return _boxes; }
    QPushButton* importButton() const { return _importButton; }
    // The browsers whose boxes are checked.
    std::vector<bookmarkimport::BrowserBookmarks> chosen() const;

private:
    std::vector<bookmarkimport::BrowserBookmarks> _browsers;
    QList<QCheckBox*> _boxes;
    QPushButton* _importButton;
};
