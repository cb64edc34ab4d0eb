#pragma once

#include "host/browsercontroller.h"
#include "host/hostobjects.h"
#include "host/shelfloader.h"

#include <QMainWindow>

#include <memory>
#include <vector>

class BookmarkImportActions;
class ErrorDialogPresenter;
class NewArticlesNotifier;
class QAction;
class QLabel;
class QListWidget;
class QProgressBar;
class QTabWidget;
class RefreshController;
class RefreshSchedule;
class SubscriptionActions;

struct HostOptions {
    // The XBEL file of the person's bookmarks; empty: defaultBookmarksPath().
    QString bookmarksPath;
    // Off: what the shelves open is listed but no browser starts.
    bool opensBrowser = true;
};

// The stand-in for a browser window: the shelves in a side panel at the
// left, the pages they opened in the main area, "Refresh Feeds" (by hand
// and every so often) and the File menu's subscribing.
class HostWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit HostWindow(const HostOptions& options, QWidget* parent = nullptr);
    // The shelves' views go first, then the shelves, then their plug-ins'
    // loaders; the host objects last.
    ~HostWindow() override;

    // ~/.local/share/Corvane/bookmarks.xbel when it exists, else the sample
    // shipped with the program.
    static QString defaultBookmarksPath();

    // Makes the shelves of the bundles and shows them in the side panel.
    // `report` is given the line for each bundle left out, now or when its
    // shelf fails later (shelfFailed), for which it is kept.
    void loadShelves(const QStringList& bundlePaths, const SkipReporter& report = reportOnStandardError);

    // The shelf that `object` is part of: the shelf itself or anything on
    // its page (its views, its bar, their menus); nothing for the host's own.
    // Shelves taken out (shelfFailed) included.
    LoadedShelf* shelfOwning(const QObject* object) const;
    // Reads the bookmarks from `path` afresh and remakes, in their places,
    // the shelves that showed the old ones: a shelf takes the host's
    // bookmarks once, as it is made.
    void reloadBookmarks(const QString& path);
    // At a start without --bookmarks: offers the browsers' bookmarks when
    // the person has none of their own yet (BookmarkImportActions). True
    // when it did.
    bool offerBrowserImport();
    // Takes a shelf that threw out of the side panel, with its one line (to
    // the reporter and in the status bar). Its objects stay until the window
    // goes, since a call of its may still be under way. Once per shelf.
    void shelfFailed(LoadedShelf& shelf, const QString& reason);

    HostObjects hostObjects();
    HostAppController& appController() { return _appController; }
    HostBrowserController& browserController() { return *_browserController; }
    const std::vector<std::unique_ptr<LoadedShelf>>& shelves() const { return _shelves; }
    ErrorDialogPresenter& errorPresenter() const { return *_errorPresenter; }
    RefreshController& refreshController() const { return *_refreshController; }
    RefreshSchedule& refreshSchedule() const { return *_refreshSchedule; }
    SubscriptionActions& subscriptionActions() const { return *_subscriptionActions; }
    BookmarkImportActions& bookmarkImportActions() const { return *_bookmarkImportActions; }
    NewArticlesNotifier& newArticlesNotifier() const { return *_newArticlesNotifier; }

    QTabWidget* sidePanel() const { return _sidePanel; }
    QListWidget* openedList() const { return _openedList; }
    QAction* refreshAction() const { return _refreshAction; }
    QProgressBar* refreshBar() const { return _refreshBar; }
    QLabel* refreshTitles() const { return _refreshTitles; }

private:
    void makeMenus();
    QWidget* makeShelfPage(const LoadedShelf& loaded);
    // Shows the shelf in the side panel at `index` (-1: last); false, with
    // its line reported, when placing its views threw.
    bool placeShelf(std::unique_ptr<LoadedShelf> loaded, int index);
    // An import wrote the host's bookmarks file: shown again when it is the
    // one this window shows.
    void bookmarksImported();
    void listOpened(const QString& how, const QString& title, const QUrl& url);

    // Made first, so that errors met while the rest is made reach a dialog.
    ErrorDialogPresenter* _errorPresenter;
    HostAppController _appController;
    HostBookmarkFactory _bookmarkFactory;
    HostWebHistory _webHistory;
    HostBrowserController* _browserController;
    // Those shown, in the order of the side panel's tabs, and those taken out.
    std::vector<std::unique_ptr<LoadedShelf>> _shelves;
    std::vector<std::unique_ptr<LoadedShelf>> _failedShelves;
    SkipReporter _report = reportOnStandardError;
    // The file given with --bookmarks; empty: the host's own or the sample.
    QString _givenBookmarksPath;

    QTabWidget* _sidePanel = nullptr;
    QListWidget* _openedList = nullptr;
    QAction* _refreshAction = nullptr;
    QProgressBar* _refreshBar = nullptr;
    QLabel* _refreshTitles = nullptr;
    RefreshController* _refreshController = nullptr;
    RefreshSchedule* _refreshSchedule = nullptr;
    NewArticlesNotifier* _newArticlesNotifier = nullptr;
    SubscriptionActions* _subscriptionActions = nullptr;
    BookmarkImportActions* _bookmarkImportActions = nullptr;
};
