#include "host/shelfloader.h"

#include "platform/bundle.h"
#include "shelf/tnshelf.h"
#include "shelf/tnshelfplugin.h"

#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QSet>
#include <QStandardPaths>

#include <cstdio>

QStringList shelfSearchFolders()
{
    QStringList folders;
    for (const QString& folder : qEnvironmentVariable("CORVANE_SHELF_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders.append(folder);
    folders.append(QStringLiteral(CORVANE_BUILD_SHELVES));
    folders.append(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                   QStringLiteral("/Corvane/shelves"));
    folders.append(QStringLiteral(CORVANE_INSTALLED_SHELVES));
    return folders;
}

QStringList findShelfBundles(const QStringList& folders)
{
    QStringList bundles;
    QSet<QString> names;
    for (const QString& folder : folders) {
        const QFileInfoList entries =
            QDir(folder).entryInfoList({QStringLiteral("*.shelf")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (names.contains(entry.fileName()))
                continue;
            names.insert(entry.fileName());
            bundles.append(entry.absoluteFilePath());
        }
    }
    return bundles;
}

LoadedShelf::LoadedShelf(std::unique_ptr<QPluginLoader> loader, std::unique_ptr<TNShelf> shelf, QString bundlePath)
    : _loader(std::move(loader))
    , _shelf(std::move(shelf))
    , _bundlePath(std::move(bundlePath))
{
}

LoadedShelf::~LoadedShelf()
{
    // The shelf's code lives in the plug-in. The library itself stays
    // mapped: widget classes it registered for nibs may still be named.
    _shelf.reset();
    _loader.reset();
}

QString LoadedShelf::title() const
{
    const QString title = _shelf->title();
    return title.isNull() ? QFileInfo(_bundlePath).fileName() : title;
}

std::unique_ptr<LoadedShelf> loadShelf(const QString& path, const HostObjects& hostObjects, QString* reason)
{
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return nullptr;
    };
    platform::Error error;
    std::unique_ptr<platform::Bundle> bundle = platform::Bundle::bundleWithPath(path, &error);
    if (!bundle)
        return fail(QString::fromStdString(error.description));
    const QString principalClass = bundle->infoDictionary().value(QStringLiteral("NSPrincipalClass")).toString();
    if (principalClass.isEmpty())
        return fail(QStringLiteral("Info.json names no NSPrincipalClass"));
    if (bundle->infoDictionary().value(QStringLiteral("TNShelfLibrary")).toString().isEmpty())
        return fail(QStringLiteral("Info.json names no TNShelfLibrary"));
    const QString library = bundle->executablePath();
    if (!QFileInfo(library).isFile())
        return fail(QStringLiteral("the plug-in library %1 is missing").arg(library));

    auto loader = std::make_unique<QPluginLoader>(library);
    if (!loader->load())
        return fail(QStringLiteral("cannot load %1: %2").arg(library, loader->errorString()));
    auto* plugin = qobject_cast<TNShelfPlugin*>(loader->instance());
    if (!plugin)
        return fail(QStringLiteral("%1 is not a shelf plug-in").arg(library));
    std::unique_ptr<TNShelf> shelf(plugin->createShelf(principalClass));
    if (!shelf)
        return fail(QStringLiteral("the plug-in makes no shelf of class %1").arg(principalClass));
    if (!shelf->initWithBundle(std::move(bundle)))
        return fail(QStringLiteral("the shelf %1 did not take its bundle").arg(principalClass));

    shelf->setAppController(hostObjects.appController);
    shelf->setBrowserController(hostObjects.browserController);
    shelf->setBookmarkFactory(hostObjects.bookmarkFactory);
    shelf->setWebHistory(hostObjects.webHistory);
    shelf->loadMainNib();
    shelf->didLoad();
    return std::make_unique<LoadedShelf>(std::move(loader), std::move(shelf), path);
}

void reportOnStandardError(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

std::vector<std::unique_ptr<LoadedShelf>> loadShelves(const QStringList& bundlePaths, const HostObjects& hostObjects,
                                                      const SkipReporter& report)
{
    std::vector<std::unique_ptr<LoadedShelf>> shelves;
    for (const QString& path : bundlePaths) {
        QString reason;
        if (std::unique_ptr<LoadedShelf> shelf = loadShelf(path, hostObjects, &reason))
            shelves.push_back(std::move(shelf));
        else
            report(QStringLiteral("shelfhost: skipping %1: %2").arg(path, reason));
    }
    return shelves;
}
