#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QPluginLoader;
class TNAppController;
class TNBookmarkFactory;
class TNBrowserController;
class TNShelf;
class TNWebHistory;

// The folders searched for shelf bundles, in order: $CORVANE_SHELF_PATH
// (colon-separated), the installed shelves beside the program
// (<program's folder>/../lib/corvane/shelves), the person's data folder
// (Corvane/shelves) and, for a program that runs from the build tree, the
// build tree's shelves.
QStringList shelfSearchFolders();

// Whether the running program lies inside the build tree it was built in.
bool runsFromBuildTree();

// Every "*.shelf" folder in the folders, once, in their order and by name
// inside each, those of one name in several folders included: the first of
// them that makes a shelf is the one shown (loadShelves). Folders that are
// not there are passed over.
QStringList findShelfBundles(const QStringList& folders);

// What the host hands every shelf; each outlives the shelves.
struct HostObjects {
    TNAppController* appController = nullptr;
    TNBrowserController* browserController = nullptr;
    TNBookmarkFactory* bookmarkFactory = nullptr;
    TNWebHistory* webHistory = nullptr;
};

// The name a crash report gives the plug-in of the bundle at `bundlePath`.
std::string plugInName(const QString& bundlePath);

// Makes `call`, a call into a plug-in that `step` describes. While it runs a
// crash report names the plug-in (platform/tnexceptionhandler.h); an
// exception it lets out ends here, and `reason` says "<step> threw <type>:
// <what()>" for the caller to leave the bundle out. True when it returned.
bool callIntoPlugIn(std::string_view plugInName, const QString& step, const std::function<void()>& call,
                    QString* reason);

// "<step> threw <type>: <what()>", on one line, for the exception being
// handled.
QString thrownReason(const QString& step);

// A shelf with the plug-in it came from. The views it made that no window
// took go first, then the shelf, then its plug-in loader.
class LoadedShelf {
public:
    using BarButtons = std::optional<QList<QWidget*>>;

    LoadedShelf(std::unique_ptr<QPluginLoader> loader, std::unique_ptr<TNShelf> shelf, QString bundlePath);
    ~LoadedShelf();
    LoadedShelf(const LoadedShelf&) = delete;
    LoadedShelf& operator=(const LoadedShelf&) = delete;

    TNShelf* shelf() const { return _shelf.get(); }
    const QString& bundlePath() const { return _bundlePath; }
    const std::string& plugInName() const { return _plugInName; }
    // The shelf's title, or the bundle folder's name when it has none.
    QString title() const;

    // The views the shelf gave for the ends of its bar as it was loaded;
    // nothing: no views for that end.
    BarButtons leftBarButtons() const;
    BarButtons rightBarButtons() const;
    void setBarButtons(const BarButtons& left, const BarButtons& right);

    // The window's page that shows the shelf, once there is one.
    QWidget* page() const { return _page; }
    void setPage(QWidget* page) { _page = page; }

private:
    std::unique_ptr<QPluginLoader> _loader;
    std::unique_ptr<TNShelf> _shelf;
    QString _bundlePath;
    std::string _plugInName;
    std::optional<QList<QPointer<QWidget>>> _leftBarButtons;
    std::optional<QList<QPointer<QWidget>>> _rightBarButtons;
    QPointer<QWidget> _page;
};

// Makes the shelf of the bundle at `path`: loads the plug-in, has it create
// the bundle's principal class, then initWithBundle, the four host objects,
// loadMainNib, didLoad and the bar's views, in that order, and last brings
// back the display style the person chose (restoreDisplayStyle). Nothing,
// with `reason` saying why, when a step fails: a step before the host
// objects answers nothing, or any call into the plug-in throws.
std::unique_ptr<LoadedShelf> loadShelf(const QString& path, const HostObjects& hostObjects, QString* reason);

// A shelf with display styles (it has "setDisplayStyle(int)") starts with
// its first whatever the person used last; the style they chose is kept in
// the host's settings under the bundle's name, "<Name>/displayStyle" (1 the
// outline, 2 the columns: "BookmarkShelf/displayStyle" for
// BookmarkShelf.shelf). Sets that style through the shelf's own call; a
// shelf without styles, or no style kept, is left as it is.
void restoreDisplayStyle(const LoadedShelf& loaded);

// "shelfhost: skipping <path>: <reason>", the one line for a bundle left out.
QString skipMessage(const QString& bundlePath, const QString& reason);

// Given each skip message.
using SkipReporter = std::function<void(const QString& line)>;
void reportOnStandardError(const QString& line);

// The shelves of the bundles, in order, the broken ones reported and left
// out. Of bundles with the same folder name the first that makes a shelf
// wins: one that fails does not hide a later one.
std::vector<std::unique_ptr<LoadedShelf>> loadShelves(const QStringList& bundlePaths, const HostObjects& hostObjects,
                                                      const SkipReporter& report = reportOnStandardError);
