// shelfhost: a window that loads the shelf plug-ins as a browser would, so
// they can be used, tried and pictured without one.
#include "host/hostwindow.h"
#include "host/shelfloader.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

namespace {

// Long enough for views that fill themselves from a queued call or a
// zero-length timer after the first events.
constexpr int settleMilliseconds = 300;

int takeScreenshot(HostWindow& window, const QString& path)
{
    window.resize(1100, 700);
    window.show();
    QApplication::processEvents();
    int status = 1;
    QTimer::singleShot(settleMilliseconds, &window, [&] {
        QApplication::processEvents();
        if (window.grab().save(path, "PNG")) {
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
    QApplication application(argc, argv);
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
    parser.addOptions({bookmarks, screenshot, noBrowser});
    parser.process(application);

    HostOptions options;
    options.bookmarksPath = parser.value(bookmarks);
    options.opensBrowser = !parser.isSet(noBrowser) && qEnvironmentVariable("SHELFHOST_NO_BROWSER") != QLatin1String("1");

    HostWindow window(options);
    window.loadShelves(findShelfBundles(shelfSearchFolders()));

    if (parser.isSet(screenshot))
        return takeScreenshot(window, parser.value(screenshot));
    window.resize(1100, 700);
    window.show();
    return QApplication::exec();
}
