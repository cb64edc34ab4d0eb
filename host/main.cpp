// shelfhost: a window that loads the shelf plug-ins as a browser would, so
// they can be used, tried and pictured without one.
#include "host/hostapplication.h"
#include "host/hostwindow.h"
#include "host/scratchsettings.h"
#include "host/scene.h"
#include "host/shelfloader.h"
#include "platform/system/tnexceptionhandler.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <string_view>

namespace {

// Long enough for views that fill themselves from a queued call or a
// zero-length timer after the first events.
constexpr int settleMilliseconds = 300;

// The running window's name on the session bus: a second shelfhost asks it
// to come to the front instead of opening another window.
constexpr char serviceName[] = "org.corvane.ShelfHost";
constexpr char objectPath[] = "/org/corvane/ShelfHost";
constexpr char activateMethod[] = "Activate";
// Long enough for a busy window, short enough that a wedged one does not
// keep the person waiting for long.
constexpr int activateTimeout = 5000;

void complain(const QString& text)
{
    std::fprintf(stderr, "shelfhost: %s\n", text.toLocal8Bit().constData());
}

void bringToFront(QWidget& window)
{
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

// org.corvane.ShelfHost.Activate(): brings the window to the front.
class WindowActivator : public QDBusVirtualObject {
public:
    void setWindow(QWidget* window) { _window = window; }

    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"%1\"><method name=\"%2\"/></interface>")
            .arg(QLatin1StringView(serviceName), QLatin1StringView(activateMethod));
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const bool ours = message.interface().isEmpty() || message.interface() == QLatin1StringView(serviceName);
        if (message.type() != QDBusMessage::MethodCallMessage || !ours ||
            message.member() != QLatin1StringView(activateMethod))
            return false;
        if (_window)
            bringToFront(*_window);
        connection.send(message.createReply());
        return true;
    }

private:
    QPointer<QWidget> _window;
};

// One window per person: the first shelfhost takes the name, a later one
// hands over to it. Without a session bus every shelfhost just runs.
class SingleWindow {
public:
    SingleWindow()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        const QString name = QLatin1StringView(serviceName);
        if (bus.registerService(name)) {
            _registered = bus.registerVirtualObject(QLatin1StringView(objectPath), &_activator);
            return;
        }
        const QDBusMessage call = QDBusMessage::createMethodCall(
            name, QLatin1StringView(objectPath), name, QLatin1StringView(activateMethod));
        const QDBusMessage reply = bus.call(call, QDBus::Block, activateTimeout);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            _outcome = Outcome::HandedOver;
            complain(QStringLiteral("a window is open already (%1): brought it to the front").arg(name));
            return;
        }
        // Whatever holds the name is no window that answers: a second window
        // could never be found by the next start either.
        _outcome = Outcome::NameTaken;
        const QString reason = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        complain(QStringLiteral("the session bus name %1 is held by a program that does not answer %2 (%3); "
                                "no window opened")
                     .arg(name, QLatin1StringView(activateMethod), reason));
    }
    ~SingleWindow()
    {
        if (_registered)
            QDBusConnection::sessionBus().unregisterObject(QLatin1StringView(objectPath));
    }
    SingleWindow(const SingleWindow&) = delete;
    SingleWindow& operator=(const SingleWindow&) = delete;

    enum class Outcome {
        // This shelfhost holds the name, or there is no bus: it opens the window.
        Opens,
        // The running shelfhost raised its window: this one has nothing to do.
        HandedOver,
        // Something else holds the name and does not answer.
        NameTaken,
    };
    Outcome outcome() const { return _outcome; }
    void setWindow(QWidget* window) { _activator.setWindow(window); }

private:
    WindowActivator _activator;
    bool _registered = false;
    Outcome _outcome = Outcome::Opens;
};

// The options, described once for both the full start and the answers
// that need no display.
struct CommandLine {
    CommandLine()
    {
        parser.setApplicationDescription(
            QStringLiteral("Shows the Corvane shelves in a window, as a browser would.\n"
                           "One window per person: started again, shelfhost brings the running window to the\n"
                           "front and exits. --screenshot runs are never single-instance: they work beside a\n"
                           "running window."));
        parser.addHelpOption();
        parser.addOptions(
            {version, bookmarks, screenshot, noBrowser, shelf, displayStyle, select, contextMenu, toolTip});
    }

    QCommandLineParser parser;
    const QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information.")};
    const QCommandLineOption bookmarks{QStringLiteral("bookmarks"),
                                       QStringLiteral("Reads the bookmarks from this file: XBEL, a browser's bookmarks HTML, "
                                                      "a Chromium Bookmarks file or a Firefox places.sqlite "
                                                      "(read only, never changed)."),
                                       QStringLiteral("file")};
    const QCommandLineOption screenshot{
        QStringLiteral("screenshot"),
        QStringLiteral("Writes a picture of the window to this PNG file and quits; runs beside a window that is open "
                       "already, and reads the settings but changes none."),
        QStringLiteral("file")};
    const QCommandLineOption noBrowser{
        QStringLiteral("no-browser"),
        QStringLiteral("Lists the pages the shelves open without starting a browser (also SHELFHOST_NO_BROWSER=1).")};
    const QCommandLineOption shelf{QStringLiteral("shelf"),
                                   QStringLiteral("Puts this shelf in front (its title or bundle name)."),
                                   QStringLiteral("name")};
    const QCommandLineOption displayStyle{
        QStringLiteral("display-style"),
        QStringLiteral("Shows the front shelf's bookmarks as an outline or in columns."),
        QStringLiteral("outline|columns")};
    const QCommandLineOption select{QStringLiteral("select"),
                                    QStringLiteral("Chooses the bookmark at this path of titles in the front shelf, "
                                                   "for example \"Reading/Formats/XBEL\", or a feed and "
                                                   "one of its articles: \"Feed title/Article title\"."),
                                    QStringLiteral("path")};
    const QCommandLineOption contextMenu{QStringLiteral("context-menu"),
                                         QStringLiteral("Opens the context menu of the chosen bookmark.")};
    const QCommandLineOption toolTip{QStringLiteral("tooltip"),
                                     QStringLiteral("Shows the tool tip of the chosen row, such as a feed's last "
                                                    "refresh failure.")};
};

// --help and --version are answered without the window's application,
// which needs a display. Nothing when the command line asks for more.
std::optional<int> answerWithoutWindow(int argc, char** argv, CommandLine& commandLine)
{
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            break;
        if (argument == "--version" || argument == "-v") {
            std::printf("shelfhost (Corvane) %s\n", CORVANE_VERSION);
            return 0;
        }
        help = help || argument == "--help" || argument == "-h" || argument == "-?" || argument == "--help-all";
    }
    if (!help)
        return std::nullopt;
    QCoreApplication application(argc, argv);
    // Prints the help and exits, or the mistake in the command line.
    commandLine.parser.process(application);
    return std::nullopt;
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
    CommandLine commandLine;
    if (const std::optional<int> status = answerWithoutWindow(argc, argv, commandLine))
        return *status;
    HostApplication application(argc, argv);
    // Shelves that keep settings with QSettings() share ~/.config/Corvane/shelfhost.conf.
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    QApplication::setApplicationName(QStringLiteral("shelfhost"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    // The desktop matches the window to its entry and icon (desktop/) by this.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.corvane.ShelfHost"));

    QCommandLineParser& parser = commandLine.parser;
    parser.process(application);

    SceneOptions scene;
    scene.shelf = parser.value(commandLine.shelf);
    scene.selectPath = parser.value(commandLine.select);
    scene.contextMenu = parser.isSet(commandLine.contextMenu);
    scene.toolTip = parser.isSet(commandLine.toolTip);
    if (parser.isSet(commandLine.displayStyle)) {
        const QString style = parser.value(commandLine.displayStyle);
        scene.displayStyle = style == QLatin1String("outline") ? 1 : style == QLatin1String("columns") ? 2 : -1;
        if (scene.displayStyle < 0) {
            complain(QStringLiteral("--display-style takes \"outline\" or \"columns\", not \"%1\"").arg(style));
            return 2;
        }
    }

    HostOptions options;
    options.bookmarksPath = parser.value(commandLine.bookmarks);
    if (!options.bookmarksPath.isEmpty() && !QFileInfo(options.bookmarksPath).isFile()) {
        // A FIFO would keep the window waiting for a writer, a device such as
        // /dev/zero reading for ever.
        complain(QFileInfo::exists(options.bookmarksPath)
                     ? QStringLiteral("the bookmarks file %1 is not a regular file").arg(options.bookmarksPath)
                     : QStringLiteral("no bookmarks file %1").arg(options.bookmarksPath));
        return 2;
    }
    options.opensBrowser =
        !parser.isSet(commandLine.noBrowser) && qEnvironmentVariable("SHELFHOST_NO_BROWSER") != QLatin1String("1");

    // A picture is taken beside a running window, never handed to it.
    const bool takesScreenshot = parser.isSet(commandLine.screenshot);
    // It pictures the person's settings and keeps none: declared before the
    // window, so the copy outlives every shelf.
    std::optional<ScratchSettings> scratchSettings;
    if (takesScreenshot) {
        scratchSettings.emplace();
        if (!scratchSettings->error().isEmpty()) {
            complain(scratchSettings->error());
            return 1;
        }
    }
    std::optional<SingleWindow> single;
    if (!takesScreenshot) {
        single.emplace();
        if (single->outcome() == SingleWindow::Outcome::HandedOver)
            return 0;
        if (single->outcome() == SingleWindow::Outcome::NameTaken)
            return 3;
    }

    const QStringList folders = shelfSearchFolders();
    const QStringList bundles = findShelfBundles(folders);
    if (bundles.isEmpty()) {
        const QString looked = folders.join(QStringLiteral(", "));
        complain(QStringLiteral("found no shelf bundle (Name.shelf); looked in %1").arg(looked));
        return 1;
    }

    HostWindow window(options);
    window.loadShelves(bundles);
    if (single)
        single->setWindow(&window);

    if (takesScreenshot)
        return takeScreenshot(window, scene, parser.value(commandLine.screenshot));
    showScene(window, scene);
    // Once the window is up, and only in a run for a person, never a picture's.
    QTimer::singleShot(0, &window, [&window] { window.offerBrowserImport(); });
    return QApplication::exec();
}
