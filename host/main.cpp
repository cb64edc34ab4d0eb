// shelfhost: a window that loads the shelf plug-ins as a browser would, so
// they can be used, tried and pictured without one.
#include "host/hostapplication.h"
#include "host/hostwindow.h"
#include "host/scene.h"
#include "host/shelfloader.h"
#include "platform/tnexceptionhandler.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

namespace {

// Long enough for views that fill themselves from a queued call or a
// zero-length timer after the first events.
constexpr int settleMilliseconds = 300;

void complain(const QString& text)
{
    std::fprintf(stderr, "shelfhost: %s\n", text.toLocal8Bit().constData());
}

// Shows the window and sets it up as asked; false when that went wrong.
bool showScene(HostWindow& window, const SceneOptions& scene)
{
    window.resize(1100, 700);
    window.show();
    QApplication::processEvents();
    const QString error = arrangeScene(window, scene);
    if (!error.isEmpty())
        complain(error);
    return error.isEmpty();
}

int takeScreenshot(HostWindow& window, const SceneOptions& scene, const QString& path)
{
    if (!showScene(window, scene))
        return 2;
    int status = 1;
    QTimer::singleShot(settleMilliseconds, &window, [&] {
        QApplication::processEvents();
        if (pictureOfWindow(window).save(path, "PNG")) {
            status = 0;
        } else {
            std::fprintf(stderr, "shelfhost: cannot write the screenshot %s\n", path.toLocal8Bit().constData());
        }
        QApplication::quit();
    });
    QApplication::exec();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    // Before Qt starts threads. A crash in a shelf names its bundle.
    TNExceptionHandler::install();
    HostApplication application(argc, argv);
    // Shelves that keep settings with QSettings() share ~/.config/Corvane/shelfhost.conf.
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    QApplication::setApplicationName(QStringLiteral("shelfhost"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows the Corvane shelves in a window, as a browser would."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption bookmarks(QStringLiteral("bookmarks"),
                                       QStringLiteral("Reads the bookmarks from this XBEL file."),
                                       QStringLiteral("file"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Writes a picture of the window to this PNG file and quits."),
                                        QStringLiteral("file"));
    const QCommandLineOption noBrowser(
        QStringLiteral("no-browser"),
        QStringLiteral("Lists the pages the shelves open without starting a browser (also SHELFHOST_NO_BROWSER=1)."));
    const QCommandLineOption shelf(QStringLiteral("shelf"),
                                   QStringLiteral("Puts this shelf in front (its title or bundle name)."),
                                   QStringLiteral("name"));
    const QCommandLineOption displayStyle(
        QStringLiteral("display-style"),
        QStringLiteral("Shows the front shelf's bookmarks as an outline or in columns."),
        QStringLiteral("outline|columns"));
    const QCommandLineOption select(QStringLiteral("select"),
                                    QStringLiteral("Chooses the bookmark at this path of titles in the front shelf, "
                                                   "for example \"Reading/Formats/XBEL\"."),
                                    QStringLiteral("path"));
    const QCommandLineOption contextMenu(QStringLiteral("context-menu"),
                                         QStringLiteral("Opens the context menu of the chosen bookmark."));
    parser.addOptions({bookmarks, screenshot, noBrowser, shelf, displayStyle, select, contextMenu});
    parser.process(application);

    SceneOptions scene;
    scene.shelf = parser.value(shelf);
    scene.selectPath = parser.value(select);
    scene.contextMenu = parser.isSet(contextMenu);
    if (parser.isSet(displayStyle)) {
        const QString style = parser.value(displayStyle);
        scene.displayStyle = style == QLatin1String("outline") ? 1 : style == QLatin1String("columns") ? 2 : -1;
        if (scene.displayStyle < 0) {
            complain(QStringLiteral("--display-style takes \"outline\" or \"columns\", not \"%1\"").arg(style));
            return 2;
        }
    }

    HostOptions options;
    options.bookmarksPath = parser.value(bookmarks);
    options.opensBrowser = !parser.isSet(noBrowser) && qEnvironmentVariable("SHELFHOST_NO_BROWSER") != QLatin1String("1");

    HostWindow window(options);
    window.loadShelves(findShelfBundles(shelfSearchFolders()));

    if (parser.isSet(screenshot))
        return takeScreenshot(window, scene, parser.value(screenshot));
    showScene(window, scene);
    return QApplication::exec();
}
