/*
 * Finds shelf bundles on disk and turns them into running shelves. Paths go from
 * shelfSearchFolders through findShelfBundles to loadShelves, which calls loadShelf for a path and
 * keeps the first success for a folder name, so folder order decides which of two bundles of one
 * name is shown. Inside loadShelf the steps that run plug-in code go through callIntoPlugIn, which
 * turns an exception into a reason string instead of letting it reach the host. LoadedShelf then
 * owns the result, and its destructor fixes the order in which views, shelf and loader go.
 */
#include "host/shelfloader.h"

#include "platform/ui/bundle.h"
#include "platform/system/tnexceptionhandler.h"
#include "shelf/tnshelf.h"
#include "shelf/tnshelfplugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPluginLoader>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>
#include <string_view>

namespace {

// The top folder of the build tree this program was built in.
QString buildTree()
{
    // The macro names the shelves folder itself, and absolutePath() gives the folder above it:
    // "/b/shelves" becomes "/b".
    return QFileInfo(QStringLiteral(CORVANE_BUILD_SHELVES)).absolutePath();
}

} // namespace

bool runsFromBuildTree()
{
    // Canonical paths on both sides, so a symbolic link in either does not hide a match. The
    // result is empty when the tree no longer exists, which the check below counts as not running
    // from it.
    const QString tree = QFileInfo(buildTree()).canonicalFilePath();
    const QString program = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
    // The added slash keeps a sibling out: with the tree "/b/tree", the program folder "/b/tree2"
    // does not match but "/b/tree/bin" does.
    return !tree.isEmpty() && (program == tree || program.startsWith(tree + QLatin1Char('/')));
}

QStringList shelfSearchFolders()
{
    QStringList folders;
    // An unset variable reads as an empty string and adds no folder; "/a::/b" adds "/a" and "/b".
    // These come first, so a bundle here wins over an installed one of the same name.
    for (const QString& folder : qEnvironmentVariable("CORVANE_SHELF_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders.append(folder);
    // Where the install rules put them beside the program, wherever the
    // installed tree was put or moved.
    folders.append(
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" CORVANE_SHELVES_FROM_PROGRAM)));
    folders.append(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                   QStringLiteral("/Corvane/shelves"));
    // An installed copy must not pick up the shelves of a tree that may be
    // half built, changed or gone.
    if (runsFromBuildTree())
        folders.append(QStringLiteral(CORVANE_BUILD_SHELVES));
    return folders;
}

QStringList findShelfBundles(const QStringList& folders)
{
    // A list rather than a set, since the order found is the order of precedence in loadShelves.
    // Duplicates are judged by absolute path text, so one bundle reached through two differently
    // spelled paths is listed twice.
    QStringList bundles;
    for (const QString& folder : folders) {
        const QFileInfoList entries =
            QDir(folder).entryInfoList({QStringLiteral("*.shelf")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            // A folder named twice in the path holds no second bundle.
            if (!bundles.contains(entry.absoluteFilePath()))
                bundles.append(entry.absoluteFilePath());
        }
    }
    return bundles;
}

std::string plugInName(const QString& bundlePath)
{
    return QFile::encodeName(bundlePath).toStdString();
}

bool callIntoPlugIn(std::string_view plugInName, const QString& step, const std::function<void()>& call,
                    QString* reason)
{
    // Declared outside the try block, so it is still in place while the handler below works on the
    // exception.
    const CurrentPlugIn inPlugIn(plugInName);
    try {
        call();
        return true;
    } catch (...) {
        // The text has to be built inside the handler, because thrownReason reads the exception
        // being handled at that moment.
        if (reason)
            *reason = thrownReason(step);
        return false;
    }
}

QString thrownReason(const QString& step)
{
    const UncaughtException exception = currentException();
    QString reason = QStringLiteral("%1 threw %2").arg(step, QString::fromStdString(exception.name));
    if (!exception.reason.empty()) {
        // Line breaks in the exception's text become spaces, so "bad\nfile" reads "bad file" and
        // the skip message stays one line.
        const QString what = QString::fromLocal8Bit(exception.reason);
        reason += QStringLiteral(": ") + QString(what).replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    return reason;
}

namespace {

// Keeps "no answer" apart from "an empty list": nullopt stays nullopt. The QPointers turn null
// when a window destroys a button, so the destructor of LoadedShelf never touches a dead one.
std::optional<QList<QPointer<QWidget>>> guarded(const LoadedShelf::BarButtons& buttons)
{
    if (!buttons)
        return std::nullopt;
    QList<QPointer<QWidget>> guarded;
    for (QWidget* button : *buttons)
        guarded.append(button);
    return guarded;
}

// A button destroyed since it was stored comes out as a null entry, not a shorter list, so whoever
// walks the result must expect nulls.
LoadedShelf::BarButtons unguarded(const std::optional<QList<QPointer<QWidget>>>& buttons)
{
    if (!buttons)
        return std::nullopt;
    QList<QWidget*> plain;
    for (const QPointer<QWidget>& button : *buttons)
        plain.append(button);
    return plain;
}

// A view the shelf made that no window has taken is nobody else's.
void deleteUntaken(QWidget* view)
{
    // A view with a parent is left alone, as Qt deletes it along with that parent; deleting a null
    // view is skipped.
    if (view && !view->parent())
        delete view;
}

} // namespace

// The plug-in name is made from the member, not the parameter, which has been moved from by then.
// That relies on _bundlePath being declared before _plugInName in the class. The leading :: picks
// the free function over the accessor of the same name.
LoadedShelf::LoadedShelf(std::unique_ptr<QPluginLoader> loader, std::unique_ptr<TNShelf> shelf, QString bundlePath)
    : _loader(std::move(loader))
    , _shelf(std::move(shelf))
    , _bundlePath(std::move(bundlePath))
    , _plugInName(::plugInName(_bundlePath))
{
}

LoadedShelf::~LoadedShelf()
{
    // The views' and the shelf's code lives in the plug-in. The library
    // itself stays mapped: widget classes it registered for nibs may still
    // be named.
    const CurrentPlugIn inPlugIn(_plugInName);
    // The QPointers make repeats harmless: a button that stands in both lists is deleted at the
    // first and reads null at the second.
    for (const auto* buttons : {&_leftBarButtons, &_rightBarButtons}) {
        for (const QPointer<QWidget>& button : buttons->value_or(QList<QPointer<QWidget>>()))
            deleteUntaken(button);
    }
    if (_shelf)
        deleteUntaken(_shelf->mainView());
    // Reset here rather than left to the members' own destruction, which would come after inPlugIn
    // has ended; this way the shelf's destructor still runs under the plug-in's name. The loader
    // goes last because the shelf's code comes from its library.
    _shelf.reset();
    _loader.reset();
}

QString LoadedShelf::title() const
{
    // Only a null title is replaced, by a name such as "Notes.shelf"; a title that is empty but
    // not null is kept.
    const QString title = _shelf->title();
    return title.isNull() ? QFileInfo(_bundlePath).fileName() : title;
}

LoadedShelf::BarButtons LoadedShelf::leftBarButtons() const
{
    return unguarded(_leftBarButtons);
}

LoadedShelf::BarButtons LoadedShelf::rightBarButtons() const
{
    return unguarded(_rightBarButtons);
}

void LoadedShelf::setBarButtons(const BarButtons& left, const BarButtons& right)
{
    _leftBarButtons = guarded(left);
    _rightBarButtons = guarded(right);
}

std::unique_ptr<LoadedShelf> loadShelf(const QString& path, const HostObjects& hostObjects, QString* reason)
{
    // Callers may pass no reason. The null pointer returned converts to the empty unique_ptr that
    // loadShelf answers on failure.
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return nullptr;
    };
    platform::Error error;
    std::unique_ptr<platform::Bundle> bundle = platform::Bundle::bundleWithPath(path, &error);
    if (!bundle)
        return fail(QString::fromStdString(error.description));
    // A missing key gives an empty string, the same as an empty value. These checks stand before
    // the library is loaded, so a badly described bundle fails without running any of its code.
    const QString principalClass = bundle->infoDictionary().value(QStringLiteral("NSPrincipalClass")).toString();
    if (principalClass.isEmpty())
        return fail(QStringLiteral("Info.json names no NSPrincipalClass"));
    if (bundle->infoDictionary().value(QStringLiteral("TNShelfLibrary")).toString().isEmpty())
        return fail(QStringLiteral("Info.json names no TNShelfLibrary"));
    const QString library = bundle->executablePath();
    if (!QFileInfo(library).isFile())
        return fail(QStringLiteral("the plug-in library %1 is missing").arg(library));

    // From here on the plug-in's own code runs: its static constructors, its
    // plug-in object, the shelf's class.
    const std::string name = plugInName(path);
    const auto inPlugIn = [&](const QString& step, const std::function<void()>& call) {
        return callIntoPlugIn(name, step, call, reason);
    };
    // Destroying a QPluginLoader does not unload its library, so the early returns below leave it
    // mapped.
    auto loader = std::make_unique<QPluginLoader>(library);
    bool loaded = false;
    // Two ways to fail: an exception, for which callIntoPlugIn has already written the reason, or
    // load() answering false, for which the loader's own error text is used. The later steps
    // follow the same pattern.
    if (!inPlugIn(QStringLiteral("loading %1").arg(QFileInfo(library).fileName()), [&] { loaded = loader->load(); }))
        return nullptr;
    if (!loaded)
        return fail(QStringLiteral("cannot load %1: %2").arg(library, loader->errorString()));
    TNShelfPlugin* plugin = nullptr;
    // The cast gives null both when the loader has no instance and when the instance does not
    // implement the shelf interface.
    if (!inPlugIn(QStringLiteral("making the plug-in object"),
                  [&] { plugin = qobject_cast<TNShelfPlugin*>(loader->instance()); }))
        return nullptr;
    if (!plugin)
        return fail(QStringLiteral("%1 is not a shelf plug-in").arg(library));
    std::unique_ptr<TNShelf> created;
    if (!inPlugIn(QStringLiteral("createShelf(\"%1\")").arg(principalClass),
                  [&] { created.reset(plugin->createShelf(principalClass)); }))
        return nullptr;
    if (!created)
        return fail(QStringLiteral("the plug-in makes no shelf of class %1").arg(principalClass));

    // Whatever happens next, the shelf and the views it makes go as a loaded
    // shelf does.
    auto shelf = std::make_unique<LoadedShelf>(std::move(loader), std::move(created), path);
    // The reference stays good because the shelf lives on the heap and LoadedShelf owns it until
    // this function fails or hands it on.
    TNShelf& made = *shelf->shelf();
    // Only tested for null; the object made above stays the one in use.
    TNShelf* took = nullptr;
    if (!inPlugIn(QStringLiteral("initWithBundle"), [&] { took = made.initWithBundle(std::move(bundle)); }))
        return nullptr;
    if (!took)
        return fail(QStringLiteral("the shelf %1 did not take its bundle").arg(principalClass));

    // Handed over before loadMainNib and didLoad, so that the shelf's code in both can already use
    // them.
    made.setAppController(hostObjects.appController);
    made.setBrowserController(hostObjects.browserController);
    made.setBookmarkFactory(hostObjects.bookmarkFactory);
    made.setWebHistory(hostObjects.webHistory);
    if (!inPlugIn(QStringLiteral("loadMainNib"), [&] { made.loadMainNib(); }) ||
        !inPlugIn(QStringLiteral("didLoad"), [&] { made.didLoad(); }))
        return nullptr;
    LoadedShelf::BarButtons left;
    LoadedShelf::BarButtons right;
    // When the left end throws, the right is not asked.
    const bool barAnswered = inPlugIn(QStringLiteral("leftBarButtons"), [&] { left = made.leftBarButtons(); }) &&
                             inPlugIn(QStringLiteral("rightBarButtons"), [&] { right = made.rightBarButtons(); });
    // Stored before the failure check: if the right end throws, the left buttons already made are
    // then owned and deleted with the shelf instead of leaking.
    shelf->setBarButtons(left, right);
    if (!barAnswered)
        return nullptr;
    // The shelf loads as it always does; the person's choice is the host's.
    if (!inPlugIn(QStringLiteral("setDisplayStyle"), [&] { restoreDisplayStyle(*shelf); }))
        return nullptr;
    return shelf;
}

void restoreDisplayStyle(const LoadedShelf& loaded)
{
    TNShelf* shelf = loaded.shelf();
    if (!shelf || shelf->metaObject()->indexOfMethod("setDisplayStyle(int)") < 0)
        return;
    // completeBaseName drops just the last suffix, so "My.Feeds.shelf" gives the key
    // "My.Feeds/displayStyle".
    const QString key = QFileInfo(loaded.bundlePath()).completeBaseName() + QStringLiteral("/displayStyle");
    bool isNumber = false;
    const int style = QSettings().value(key).toInt(&isNumber);
    // A missing key or text that is no number leaves isNumber false. A kept 0 or 3 is a number but
    // is ignored as well, so the shelf keeps its own starting style.
    if (!isNumber || (style != 1 && style != 2))
        return;
    QMetaObject::invokeMethod(shelf, "setDisplayStyle", Q_ARG(int, style));
}

QString skipMessage(const QString& bundlePath, const QString& reason)
{
    // Both values go in with one arg() call, so a "%2" inside the path is not taken for the place
    // of the reason.
    return QStringLiteral("shelfhost: skipping %1: %2").arg(bundlePath, reason);
}

void reportOnStandardError(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    // Flushed at once, so the line is out even if the next plug-in brings the program down.
    std::fflush(stderr);
}

std::vector<std::unique_ptr<LoadedShelf>> loadShelves(const QStringList& bundlePaths, const HostObjects& hostObjects,
                                                      const SkipReporter& report)
{
    std::vector<std::unique_ptr<LoadedShelf>> shelves;
    QSet<QString> shownNames;
    for (const QString& path : bundlePaths) {
        const QString name = QFileInfo(path).fileName();
        if (shownNames.contains(name))
            continue;
        QString reason;
        if (std::unique_ptr<LoadedShelf> shelf = loadShelf(path, hostObjects, &reason)) {
            // The name is noted only on success. If /a/X.shelf fails, it is reported and
            // /b/X.shelf is tried; once that loads, /c/X.shelf is passed over without a report.
            shownNames.insert(name);
            shelves.push_back(std::move(shelf));
        } else {
            report(skipMessage(path, reason));
        }
    }
    return shelves;
}
