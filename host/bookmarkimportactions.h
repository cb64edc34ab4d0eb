#pragma once

#include "bookmarkimport/browserprofiles.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class BrowserImportOffer;
class QAction;
class QFileDialog;
class QMessageBox;
class QWidget;

// The File menu's "Import Bookmarks…" and the offer, at a first start, to
// take the bookmarks of the browsers found in the home folder. Both add
// the bookmarks to the host's own XBEL file (one folder per file) and tell
// how it went: a line for the status bar when all went well, else one box
// naming the file. No dialog blocks the window.
class BookmarkImportActions : public QObject {
    Q_OBJECT

public:
    // The key, in the host's settings, that is true once the offer was
    // answered either way.
    static constexpr const char* offeredKey = "OfferedBrowserImport";

    explicit BookmarkImportActions(QWidget* window);

    QAction* importAction() const { return _import; }

    // The window shows a file other than the host's own (--bookmarks), which
    // an import does not change: the summary says where the bookmarks went.
    void setOtherFileShown(const QString& path) { _otherFileShown = path; }

    // The dialogs now open, if any.
    QFileDialog* fileDialog() const;
    QMessageBox* resultBox() const;
    BrowserImportOffer* offerDialog() const;

    // The file chosen in the file dialog goes here.
    void importFile(const QString& path);
    // Each file, one folder each, named after its browser; one summary.
    void importBrowsers(const std::vector<bookmarkimport::BrowserBookmarks>& browsers);

    // Offers the browsers' bookmarks when the host has no bookmarks file of
    // its own, some browser has bookmarks and the offer was never answered.
    // True when it did.
    bool offerBrowserImport();

signals:
    // A line for the status bar.
    void message(const QString& text);
    // The host's bookmarks file was written.
    void imported();

private:
    void chooseFile();
    // Says how the imports went; `done` names the sources imported.
    void tell(const QStringList& done, const QStringList& failed, const QStringList& messages);

    QWidget* _window;
    QAction* _import;
    QString _otherFileShown;
    QPointer<QFileDialog> _fileDialog;
    QPointer<QMessageBox> _resultBox;
    QPointer<BrowserImportOffer> _offer;
};
