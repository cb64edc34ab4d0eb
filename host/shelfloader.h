#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPluginLoader;
class TNAppController;
class TNBookmarkFactory;
class TNBrowserController;
class TNShelf;
class TNWebHistory;

// The folders searched for shelf bundles, in order: $CORVANE_SHELF_PATH
// (colon-separated), the build tree's shelves, the person's data folder
// (Corvane/shelves) and the installed shelves.
QStringList shelfSearchFolders();

// Every "*.shelf" folder in the folders, in their order and by name inside
// each; of two with the same folder name, the first found. Folders that are
// not there are passed over.
QStringList findShelfBundles(const QStringList& folders);

// What the host hands every shelf; each outlives the shelves.
struct HostObjects {
    TNAppController* appController = nullptr;
    TNBrowserController* browserController = nullptr;
    TNBookmarkFactory* bookmarkFactory = nullptr;
    TNWebHistory* webHistory = nullptr;
};

// A shelf with the plug-in it came from. The shelf goes before its plug-in
// loader does.
class LoadedShelf {
public:
    LoadedShelf(std::unique_ptr<QPluginLoader> loader, std::unique_ptr<TNShelf> shelf, QString bundlePath);
    ~LoadedShelf();
    LoadedShelf(const LoadedShelf&) = delete;
    LoadedShelf& operator=(const LoadedShelf&) = delete;

    TNShelf* shelf() const { return _shelf.get(); }
    const QString& bundlePath() const { return _bundlePath; }
    // The shelf's title, or the bundle folder's name when it has none.
    QString title() const;

private:
    std::unique_ptr<QPluginLoader> _loader;
    std::unique_ptr<TNShelf> _shelf;
    QString _bundlePath;
};

// Makes the shelf of the bundle at `path`: loads the plug-in, has it create
// the bundle's principal class, then initWithBundle, the four host objects,
// loadMainNib and didLoad, in that order. Nothing, with `reason` saying why,
// when a step before the host objects fails.
std::unique_ptr<LoadedShelf> loadShelf(const QString& path, const HostObjects& hostObjects, QString* reason);

// "shelfhost: skipping <path>: <reason>", given to `report` once per bundle
// that makes no shelf.
using SkipReporter = std::function<void(const QString& line)>;
void reportOnStandardError(const QString& line);

// The shelves of the bundles, in order, the broken ones reported and left out.
std::vector<std::unique_ptr<LoadedShelf>> loadShelves(const QStringList& bundlePaths, const HostObjects& hostObjects,
                                                      const SkipReporter& report = reportOnStandardError);
