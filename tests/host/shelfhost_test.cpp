/*
 * Tests shelfhost in two ways: as a window inside this process, with shelves loaded, pages opened,
 * errors presented and feeds refreshed, and as a program run to its end, judged by its exit
 * status, its output and the picture it writes. The base fixture points the XDG folders into a
 * temporary folder, and child processes inherit them, so a store or settings file written by a
 * test is what the window, rssd or shelfhost finds. Such files must therefore be in place before
 * the window, run or program that reads them starts.
 */
#include "agent/rssdprogram.h"
#include "host/errordialogs.h"
#include "host/hostwindow.h"
#include "host/refreshcontroller.h"
#include "feedstore/fetchstate.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "feedstore/rsspersistentstack.h"
#include "platform/ui/bundle.h"
#include "platform/system/errorpresentation.h"
#include "platform/system/filelock.h"
#include "shelf/tnshelf.h"

#include "feedserver/feedserver.h"
#include "support/qtapplication.h"
#include "support/temporaryfolder.h"
#include "support/qtwidgetsapplication.h"

#include <QAction>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>

#include <optional>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

// Registered while statics are initialised, so that its set-up runs before the first test.
// GoogleTest owns the object and deletes it.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtWidgetsApplicationEnvironment);

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Lets queued calls and short timers run.
void settle()
{
    // Waits a fixed 300 ms, for a test that wants to see that nothing more happens and so has no
    // condition to wait for.
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
}

// Each test has its own data, settings and runtime folders, so its own
// store and its own agent settings.
class HostWindowTest : public ::testing::Test {
protected:
    // The variables are set while the members are initialised, before any test body can make a
    // window or start a process.
    HostWindowTest()
        : _dataHome("XDG_DATA_HOME", folder / "data")
        , _configHome("XDG_CONFIG_HOME", folder / "config")
        , _runtimeDir("XDG_RUNTIME_DIR", folder / "runtime")
    {
        // Unlike the other two, this folder is made here, open to its owner alone, as the XDG
        // rules ask of a runtime folder.
        std::filesystem::create_directories(folder.path() / "runtime");
        std::filesystem::permissions(folder.path() / "runtime", std::filesystem::perms::owner_all);
    }

    std::unique_ptr<HostWindow> makeWindow(const std::string& bookmarks = SAMPLE_BOOKMARKS)
    {
        HostOptions options;
        options.bookmarksPath = qs(bookmarks);
        // Pages that a test opens are only listed in the window and start no real browser.
        options.opensBrowser = false;
        return std::make_unique<HostWindow>(options);
    }

    // Puts a readable file with the wrong content where the store belongs, replacing a store
    // already there, so that opening it fails for what it holds and not because it is missing.
    void breakStore()
    {
        std::filesystem::create_directories(folder.path() / "data/Corvane");
        std::ofstream(folder / "data/Corvane/RSS.sql") << "this is no SQLite database, and long enough to tell";
    }

    // Declared before the variables below, which take their paths from it, and so removed after
    // they have ended.
    TemporaryFolder folder;

private:
    ScopedEnvironment _dataHome;
    ScopedEnvironment _configHome;
    ScopedEnvironment _runtimeDir;
};

TEST_F(HostWindowTest, EachShelfShowsUnderItsTitleWithItsBar)
{
    // The test shelf again, as a class with no bar and no title.
    const std::string barless = folder / "Barless.shelf";
    std::filesystem::create_directories(barless);
    std::ofstream(barless + "/Info.json") << R"({"NSPrincipalClass": "BarlessShelf", "TNShelfLibrary": "T.so"})";
    // The same library under another name: which class is made of it depends on Info.json alone.
    std::filesystem::copy_file(TEST_SHELVES "/TestShelf.shelf/TestShelf.so", barless + "/T.so");

    auto window = makeWindow();
    // The tabs come in the order of these paths.
    window->loadShelves({QStringLiteral(TEST_SHELVES "/TestShelf.shelf"), qs(barless)});
    QTabWidget* panel = window->sidePanel();
    ASSERT_EQ(panel->count(), 2);
    EXPECT_EQ(panel->tabText(0), "Test Shelf");
    // This Info.json gives no title, so the tab shows the name of the bundle's folder.
    EXPECT_EQ(panel->tabText(1), "Barless.shelf");

    QWidget* bar = panel->widget(0)->findChild<QWidget*>("shelfBar");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->findChild<QToolButton*>("testShelfButton"));
    // The main view sits directly on the tab's page, beside the bar and not inside it.
    EXPECT_EQ(window->shelves()[0]->shelf()->mainView()->parentWidget(), panel->widget(0));
    const auto* label = panel->widget(0)->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "The test shelf");
    EXPECT_FALSE(panel->widget(1)->findChild<QWidget*>("shelfBar"));
}

// Everything on a shelf's page is the shelf's, for the application to name
// it; one that fails is taken out once and kept until the window goes.
TEST_F(HostWindowTest, AShelfThatFailsIsTakenOutOnceWithOneLine)
{
    auto window = makeWindow();
    QStringList lines;
    // The window keeps this callback after loading: the line that shelfFailed() causes further
    // down comes through it too.
    window->loadShelves({QStringLiteral(TEST_SHELVES "/TestShelf.shelf")},
                        [&](const QString& line) { lines.append(line); });
    ASSERT_EQ(window->shelves().size(), 1u);
    // Taken now, because the window's list gives the shelf up when it fails, while the object
    // itself lives on.
    LoadedShelf* shelf = window->shelves()[0].get();
    QWidget* page = window->sidePanel()->widget(0);
    // From the shelf object out to widgets at some depth: the page, a label and a button on the
    // bar.
    for (const QObject* part : {static_cast<const QObject*>(shelf->shelf()), static_cast<const QObject*>(page),
                                static_cast<const QObject*>(page->findChild<QLabel*>()),
                                static_cast<const QObject*>(page->findChild<QToolButton*>("testShelfButton"))}) {
        ASSERT_TRUE(part);
        EXPECT_EQ(window->shelfOwning(part), shelf) << part->metaObject()->className();
    }
    // The window's own widgets, even the panel that holds the page, belong to no shelf.
    EXPECT_FALSE(window->shelfOwning(window->sidePanel()));
    EXPECT_FALSE(window->shelfOwning(window->openedList()));

    window->shelfFailed(*shelf, "handling a Paint event threw int");
    // The shelf is off the list by now but still alive, so the reference holds; the second report
    // adds no line.
    window->shelfFailed(*shelf, "handling a Paint event threw int");
    EXPECT_EQ(lines,
              QStringList({"shelfhost: skipping " TEST_SHELVES "/TestShelf.shelf: handling a Paint event threw int"}));
    EXPECT_TRUE(window->statusBar()->currentMessage().contains("handling a Paint event threw int"))
        << window->statusBar()->currentMessage().toStdString();
    EXPECT_EQ(window->sidePanel()->count(), 0);
    EXPECT_TRUE(window->shelves().empty());
    // Still the shelf's: a call of its may be under way.
    EXPECT_EQ(window->shelfOwning(page), shelf);
}

TEST_F(HostWindowTest, PagesTheShelvesOpenAreListed)
{
    // One address for a browser and one that is not, to see both ways a page can go.
    std::ofstream(folder / "b.xbel") << R"(<xbel><bookmark href="https://one.example/a?b=c"><title>One</title></bookmark>
<bookmark href="mailto:someone@example.org"><title>Mail</title></bookmark></xbel>)";
    auto window = makeWindow(folder / "b.xbel");
    const QList<QObject*> bookmarks = window->appController().bookmarkContext()->rootBookmark()->childBookmarks();
    ASSERT_EQ(bookmarks.size(), 2);

    TNBrowserController& browser = window->browserController();
    // Each call adds one line made of the way it was opened, the title and the address. A list of
    // one bookmark adds one line as well.
    browser.openInNewWindowBookmark(bookmarks[0]);
    browser.openInTabsBookmarks({bookmarks[0]});
    ASSERT_EQ(window->openedList()->count(), 2);
    EXPECT_EQ(window->openedList()->item(0)->text(), "new window — One — https://one.example/a?b=c");
    EXPECT_EQ(window->openedList()->item(1)->text(), "tabs — One — https://one.example/a?b=c");
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());

    // The mailto address is not listed, so the count stays at 2 and the status bar names the
    // address instead.
    browser.openInNewTabBookmark(bookmarks[1]);
    EXPECT_EQ(window->openedList()->count(), 2);
    EXPECT_TRUE(window->statusBar()->currentMessage().contains("mailto:someone@example.org"))
        << window->statusBar()->currentMessage().toStdString();
}

TEST_F(HostWindowTest, ErrorsArePresentedInADialogThatDoesNotBlock)
{
    auto window = makeWindow();
    // Returns while the dialog shows, or the checks below would not be reached.
    platform::presentError({"The thing could not be done."});
    EXPECT_EQ(window->errorPresenter().presented(), QStringList({"The thing could not be done."}));
    const auto* box = window->findChild<QMessageBox*>("errorDialog");
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), "The thing could not be done.");
    // The way in for plug-ins, whose platform code is their own copy.
    QObject* published = qApp->property(ErrorDialogPresenter::applicationProperty).value<QObject*>();
    ASSERT_EQ(published, &window->errorPresenter());
    // Called by name, so the caller needs nothing but a QObject pointer and no type of the host's.
    QMetaObject::invokeMethod(published, "present", Q_ARG(QString, "From a plug-in."));
    EXPECT_EQ(window->errorPresenter().presented().size(), 2);
    window.reset();
    // The property must not keep a pointer to the presenter that went with the window.
    EXPECT_FALSE(qApp->property(ErrorDialogPresenter::applicationProperty).value<QObject*>());
    // Once the window is gone, errors go to standard error again.
    testing::internal::CaptureStderr();
    platform::presentError({"After the window."});
    EXPECT_NE(testing::internal::GetCapturedStderr().find("After the window."), std::string::npos);
}

TEST_F(HostWindowTest, ABrokenBookmarksFileIsPresentedOnceAndWhatWasReadShows)
{
    std::ofstream(folder / "broken.xbel")
        << "<xbel><bookmark href='https://one.example/'><title>One</title></bookmark><folder><title>Cut";
    auto window = makeWindow(folder / "broken.xbel");
    // The window reads the bookmarks while it is made, so the error is there already, with no
    // waiting.
    ASSERT_EQ(window->errorPresenter().presented().size(), 1);
    EXPECT_TRUE(window->errorPresenter().presented()[0].contains(qs(folder / "broken.xbel")));
    const QList<QObject*> bookmarks = window->appController().bookmarkContext()->rootBookmark()->childBookmarks();
    // The folder that was cut off counts as the second child, after the one whole bookmark.
    ASSERT_EQ(bookmarks.size(), 2);
    EXPECT_EQ(bookmarks[0]->property("title").toString(), "One");
}

// The real feed shelf, when it has been built: a store file that cannot be
// opened reaches the window's dialog once, and the shelf still shows.
TEST_F(HostWindowTest, TheFeedShelfPresentsABrokenStoreOnce)
{
    const QString feedShelf = QStringLiteral(BUILD_SHELVES "/RSSShelf.shelf");
    // Looks for the library too, since a bundle folder may be there before its library has been
    // built.
    const auto bundle = platform::Bundle::bundleWithPath(feedShelf);
    if (!bundle || !QFileInfo(bundle->executablePath()).isFile())
        GTEST_SKIP() << "the feed shelf is not built";
    // Has to come before the shelf is loaded, so that the shelf never sees a good store.
    breakStore();
    auto window = makeWindow();
    QStringList skipped;
    window->loadShelves({feedShelf}, [&](const QString& line) { skipped.append(line); });
    // A broken store is an error to present, not a reason to leave the shelf out.
    ASSERT_TRUE(skipped.isEmpty()) << skipped.join('\n').toStdString();
    ASSERT_EQ(window->sidePanel()->count(), 1);
    EXPECT_TRUE(window->shelves()[0]->shelf()->mainView());
    // The error may come after loading has returned, so it is waited for.
    ASSERT_TRUE(waitUntil([&] { return !window->errorPresenter().presented().isEmpty(); }, std::chrono::seconds(10)));
    // Whatever the shelf does next, on its timers, shows no second dialog.
    settle();
    EXPECT_EQ(window->errorPresenter().presented().size(), 1) << window->errorPresenter().presented().join('\n').toStdString();
    EXPECT_TRUE(window->findChild<QMessageBox*>("errorDialog"));
}

// "Refresh Feeds" against documents on the loopback feed server.
class HostRefreshTest : public HostWindowTest {
protected:
    // The base class is complete by now, so the folder can be used here. A constructor cannot hold
    // an ASSERT, which returns, hence the EXPECT on the server's start.
    HostRefreshTest()
        : server(folder.path() / "served")
    {
        std::filesystem::create_directories(folder.path() / "served");
        EXPECT_TRUE(server.start());
        window = makeWindow();
        // Runs the rssd of this build, whatever the controller would choose by itself.
        window->refreshController().setAgentProgram(RSSD_PROGRAM);
    }

    // The title goes into the XML as it is, so callers do the escaping. The link is made from the
    // name, which keeps the articles of different feeds apart.
    void serve(const std::string& name, const std::string& title)
    {
        std::ofstream(folder.path() / "served" / name)
            << "<rss version=\"2.0\"><channel><title>" << title
            << "</title><item><title>Item</title><link>https://example.org/" << name << "</link></item></channel></rss>";
    }

    // Nothing reaches the disk before save(). The stack is the function's own and is gone before a
    // run starts.
    void subscribe(const std::vector<std::string>& feedURLs)
    {
        RSSPersistentStack stack;
        for (const std::string& feedURL : feedURLs)
            stack.managedObjectContext()->insertNewFeed()->setFeedURL(feedURL);
        ASSERT_TRUE(stack.save());
    }

    // Triggers the action and runs the event loop until the run is over.
    void refresh(bool starts = true)
    {
        // The action shows the state of the run: disabled while one goes on, enabled again at its
        // end. Pass false for starts when no run is expected to get going; the disabled state is
        // then not asked for, and the wait ends as soon as the action is enabled.
        QAction* action = window->refreshAction();
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        if (starts) {
            EXPECT_FALSE(action->isEnabled()) << "no second run while one goes on";
        }
        ASSERT_TRUE(waitUntil([&] { return action->isEnabled(); }, std::chrono::seconds(60)));
    }

    // The end notice left the agent before it exited; give the bus a moment.
    bool waitForDone()
    {
        // The agent's exit and its notice arrive by different ways, so the text may change after
        // refresh() has returned.
        return waitUntil([&] { return window->refreshBar()->text() == "done"; }, std::chrono::seconds(10));
    }

    feedserver::FeedServer server;
    std::unique_ptr<HostWindow> window;
};

TEST_F(HostRefreshTest, TheBarFollowsARunToItsEnd)
{
    // One download at a time, each taking a while, so that a progress
    // notice comes before the end.
    std::filesystem::create_directories(folder.path() / "config/Corvane");
    std::ofstream(folder / "config/Corvane/RSSD.conf") << "[General]\nRSSDMaxConnectionNumber=1\n";
    std::vector<std::string> feedURLs;
    for (const std::string name : {"a", "b", "c", "d"}) {
        // Escaped twice, as feeds often are. The XML parser turns "Caf&amp;eacute; &amp;amp; a"
        // into "Caf&eacute; &amp; a", and reading that as HTML gives "Café & a", which is what the
        // window has to show.
        serve(name + ".xml", "Caf&amp;eacute; &amp;amp; " + name);
        feedURLs.push_back(server.url("/delay/1500/" + name + ".xml"));
    }
    subscribe(feedURLs);

    // Each value the bar shows.
    std::vector<int> values;
    // Connected before the run, so that the first values are caught too.
    QObject::connect(window->refreshBar(), &QProgressBar::valueChanged, [&](int value) { values.push_back(value); });
    refresh();
    ASSERT_TRUE(waitForDone());

    QProgressBar* bar = window->refreshBar();
    // One step for each of the four feeds.
    EXPECT_EQ(bar->maximum(), 4);
    EXPECT_EQ(bar->value(), 4);
    // The bar may stand still but must never go back.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    // The end values do not count here: a bar that jumped from 0 to 4 would fail.
    EXPECT_TRUE(std::any_of(values.begin(), values.end(), [](int value) { return value > 0 && value < 4; }))
        << "a progress notice before the end";
    const QString titles = window->refreshTitles()->text();
    EXPECT_TRUE(titles.contains(QString::fromUtf8("Café & "))) << titles.toStdString();
    // An entity left over would mean that only the first of the two unescapings was done.
    EXPECT_FALSE(titles.contains("&eacute;") || titles.contains("&amp;")) << titles.toStdString();
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty()) << window->statusBar()->currentMessage().toStdString();
    // Each feed is asked for once.
    EXPECT_EQ(server.statistics().requests, 4u);
}

TEST_F(HostRefreshTest, ARunOfNoFeedsIsDoneAtOnce)
{
    refresh();
    ASSERT_TRUE(waitForDone());
    // Equality alone would also hold for 0 and 0, which is Qt's busy bar; the next check rules
    // that out.
    EXPECT_EQ(window->refreshBar()->value(), window->refreshBar()->maximum());
    EXPECT_GT(window->refreshBar()->maximum(), 0) << "no busy bar left behind";
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());
}

TEST_F(HostRefreshTest, AnAgentThatFailsIsToldInTheStatusBar)
{
    // arrange sets the trouble up just before the run, starts tells whether the agent gets going
    // at all, and message is a part of the text expected.
    struct Failure {
        const char* name;
        std::function<void()> arrange;
        bool starts;
        const char* message;
    };
    // Outside the loop, because the last case puts a lock in it that has to be held while
    // refresh() runs.
    std::optional<platform::FileLock> running;
    // The cases share one window and are not fully undone: the broken store of the second is still
    // there in the third, where the lock is what gets reported. Mind this when adding or moving a
    // case.
    for (const Failure& failure : {
             Failure{"no such program",
                     [&] { window->refreshController().setAgentProgram(qs(folder / "nowhere/rssd")); }, false,
                     "Cannot start"},
             Failure{"a store that cannot be opened", [&] { breakStore(); }, true, "status 1"},
             Failure{"another run going on",
                     [&] {
                         platform::FileLock::Outcome outcome;
                         running = platform::FileLock::acquire(RSSDRunLockPath(), std::chrono::milliseconds(0),
                                                               outcome);
                     },
                     false, "A refresh is already running."},
         }) {
        SCOPED_TRACE(failure.name);
        failure.arrange();
        // Otherwise the message of the case before could satisfy this one.
        window->statusBar()->clearMessage();
        refresh(failure.starts);
        EXPECT_TRUE(window->statusBar()->currentMessage().contains(failure.message))
            << window->statusBar()->currentMessage().toStdString();
        // A maximum of 0 would leave the bar moving for a run that is over.
        EXPECT_NE(window->refreshBar()->maximum(), 0) << "no busy bar left behind";
        // Undoes the first case, so that the next one has a program to start.
        window->refreshController().setAgentProgram(RSSD_PROGRAM);
    }
}

// shelfhost itself, as a person starts it.
struct Outcome {
    int status = -1; // -1: it did not exit
    // The status stays -1 after a crash too, so only this tells a crash from a program that did
    // not end in time.
    bool crashed = false;
    QString out;
    QString err;
};

class HostScreenshotTest : public HostWindowTest {
protected:
    // Runs the program to its end, for at most a minute. What it printed is collected however it
    // ended, so that a failed check can show it.
    Outcome shelfhost(const QStringList& arguments)
    {
        QProcess process;
        // Starts from this process's environment, which is how the fixture's XDG folders reach the
        // program.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Qt then draws into memory and needs no display.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("SHELFHOST_NO_BROWSER", "1");
        // Read anew at each call, so a test may change the path between two runs.
        environment.insert("CORVANE_SHELF_PATH", shelfPath);
        process.setProcessEnvironment(environment);
        process.start(SHELFHOST, arguments);
        Outcome run;
        if (process.waitForFinished(60000)) {
            if (process.exitStatus() == QProcess::NormalExit)
                run.status = process.exitCode();
            else
                run.crashed = true;
        }
        run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        run.err = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }

    // A bundle of the test shelf's library, or another, with this shelf class.
    void makeBundle(const std::string& path, const std::string& principalClass,
                    const std::string& library = TEST_SHELVES "/TestShelf.shelf/TestShelf.so",
                    const std::string& title = "")
    {
        std::filesystem::create_directories(path);
        // The values go into the JSON unescaped, so they must hold no quotes or backslashes. An
        // empty title leaves the key out altogether.
        std::ofstream(path + "/Info.json") << "{\"NSPrincipalClass\": \"" << principalClass
                                           << "\", \"TNShelfLibrary\": \"Library.so\""
                                           << (title.empty() ? "" : ", \"TNShelfTitle\": \"" + title + "\"") << "}";
        // Throws if the library is there already, so a path can be used for one bundle only.
        std::filesystem::copy_file(library, path + "/Library.so");
    }

    // A list separated by colons and searched in order. The second folder need not exist; a test
    // that wants a bundle there makes it.
    QString shelfPath = QStringLiteral(TEST_SHELVES ":") + qs(folder / "more");
};

TEST_F(HostScreenshotTest, WritesAPictureOfTheWindow)
{
    // A broken bundle beside the good ones: told once, and the rest shows.
    std::filesystem::create_directories(folder.path() / "more/Broken.shelf");
    const std::string picture = folder / "window.png";
    // A bundle that cannot be loaded does not change the exit status.
    const Outcome run = shelfhost({"--screenshot", qs(picture)});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();

    // Only this one: the shelves of the build tree may be half built.
    const QStringList skips = run.err.split('\n').filter("shelfhost: skipping").filter(qs(folder.path()));
    ASSERT_EQ(skips.size(), 1) << run.err.toStdString();
    // The good shelf must not be mentioned at all.
    EXPECT_FALSE(run.err.contains("TestShelf.shelf")) << run.err.toStdString();
    EXPECT_TRUE(skips[0].startsWith(QStringLiteral("shelfhost: skipping %1: ").arg(qs(folder / "more/Broken.shelf"))))
        << skips[0].toStdString();

    ASSERT_GT(std::filesystem::file_size(picture), 0u);
    const QImage image(qs(picture), "PNG");
    ASSERT_FALSE(image.isNull());
    // The picture has a fixed size, whatever settings or screen there are.
    EXPECT_EQ(image.size(), QSize(1100, 700));
    // Drawn, not blank: a window with widgets has many colours.
    std::set<QRgb> colours;
    // Every seventh pixel each way gives 158 by 100, or 15,800 samples, plenty for counting
    // colours.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 3u);
}

// A picture shows the person's settings and keeps none: the shelves read
// the host's file, and what they would keep (the test shelf's mark, the
// bookmark shelf's style, the feed shelf's chosen feed) leaves it as it was.
TEST_F(HostScreenshotTest, APictureReadsTheSettingsAndWritesNone)
{
    {
        // In a block of its own, so that the stack is gone before shelfhost opens the store. The
        // feed's title is what the last scene selects by.
        RSSPersistentStack stack;
        RSSFeed* feed = stack.managedObjectContext()->insertNewFeed();
        feed->setFeedURL("https://example.org/news.rss");
        feed->setTitle("News");
        ASSERT_TRUE(stack.save());
    }
    const std::filesystem::path config = folder.path() / "config";
    const std::filesystem::path settings = config / "Corvane/shelfhost.conf";
    std::filesystem::create_directories(settings.parent_path());
    // Holds a value for the test shelf and one for the bookmark shelf, so a lost or changed entry
    // of either would show.
    const std::string kept = "[General]\ntestShelf=kept\n\n[BookmarkShelf]\ndisplayStyle=2\n";
    // Long ago, so that a rewrite within the same second shows too.
    const auto written = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    const auto contents = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Lists everything below the settings folder, so that a new file is noticed as well as a
    // changed one.
    const auto files = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(config))
            names.insert(entry.path().string());
        return names;
    };

    struct Scene {
        const char* shelf; // the test shelf's mark, or a shelf built beside shelfhost
        QStringList arguments;
    };
    const Scene scenes[] = {
        {"TestShelf", {}},
        {"BookmarkShelf", {"--bookmarks", SAMPLE_BOOKMARKS, "--shelf", "Bookmarks", "--display-style", "outline",
                           "--select", "Reading/Formats/XBEL"}},
        {"RSSShelf", {"--shelf", "Feeds", "--select", "News"}},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.shelf);
        // The scene without arguments is the test shelf's, which is checked through its mark.
        const bool mark = scene.arguments.isEmpty();
        if (!mark && !QFileInfo::exists(QStringLiteral(BUILD_SHELVES "/%1.shelf/Info.json").arg(scene.shelf)))
            continue;
        // Every scene starts from the same bytes and the same time. The time is set last, since
        // writing the file would renew it.
        std::ofstream(settings) << kept;
        std::filesystem::last_write_time(settings, written);
        const std::set<std::string> before = files();
        // Set for the mark's scene alone and gone at the end of the pass, so the other shelves run
        // without it.
        std::optional<ScopedEnvironment> setting;
        if (mark)
            setting.emplace("TEST_SHELF_SETTING", "written");

        const Outcome run = shelfhost(QStringList{"--screenshot", qs(folder / "window.png")} + scene.arguments);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        if (mark) {
            // Shows that the settings were read; otherwise an untouched file would prove little.
            EXPECT_TRUE(run.out.contains("testShelf was kept\n")) << run.out.toStdString();
        }
        // Three checks, as each misses something: the same bytes written again show only in the
        // time, and a file put beside this one only in the list.
        EXPECT_EQ(contents(settings), kept);
        EXPECT_EQ(std::filesystem::last_write_time(settings), written);
        EXPECT_EQ(files(), before);
    }
}

// The real bookmark shelf of the build tree, set up from the command line.
TEST_F(HostScreenshotTest, PicturesShowTheAskedShelfStyleBookmarkAndMenu)
{
    if (!QFileInfo::exists(QStringLiteral(BUILD_SHELVES "/BookmarkShelf.shelf/Info.json")))
        GTEST_SKIP() << "the bookmark shelf is not built";
    // Both pictures use this same scene, so that the menu is the one thing that can make them
    // differ.
    const QStringList scene = {"--bookmarks", SAMPLE_BOOKMARKS, "--shelf", "Bookmarks", "--display-style", "outline",
                               "--select", "Reading/Formats/XBEL"};
    const Outcome plain = shelfhost(QStringList{"--screenshot", qs(folder / "plain.png")} + scene);
    ASSERT_EQ(plain.status, 0) << plain.err.toStdString();
    const Outcome withMenu = shelfhost(QStringList{"--screenshot", qs(folder / "menu.png"), "--context-menu"} + scene);
    ASSERT_EQ(withMenu.status, 0) << withMenu.err.toStdString();
    // The menu is drawn over the window.
    EXPECT_NE(QImage(qs(folder / "plain.png")), QImage(qs(folder / "menu.png")));

    // said is a part of the message on standard error, enough to tell one refusal from another.
    struct Refusal {
        QStringList arguments;
        const char* said;
    };
    // An unknown shelf, a path that stops halfway, a style that does not exist, and a style asked
    // of a shelf that has none.
    for (const Refusal& refusal : {
             Refusal{{"--shelf", "Nowhere"}, "no shelf \"Nowhere\""},
             Refusal{{"--shelf", "Bookmarks", "--select", "Reading/Nothing"}, "no bookmark at \"Reading/Nothing\""},
             Refusal{{"--display-style", "sideways"}, "--display-style takes"},
             Refusal{{"--shelf", "Test Shelf", "--display-style", "columns"}, "has no display styles"},
         }) {
        const Outcome run = shelfhost(QStringList{"--screenshot", qs(folder / "refused.png")} + refusal.arguments);
        // Status 2 is for a request that cannot be met; a picture that cannot be written ends with
        // 1.
        EXPECT_EQ(run.status, 2) << refusal.said;
        EXPECT_TRUE(run.err.contains(refusal.said)) << run.err.toStdString();
    }
}

// The real feed shelf of the build tree: why a feed's last refresh failed
// is in its row's tool tip, which a picture can show. A feed without a
// title is shown, and chosen, by its address.
TEST_F(HostScreenshotTest, PicturesShowAFailedFeedsToolTip)
{
    if (!QFileInfo::exists(QStringLiteral(BUILD_SHELVES "/RSSShelf.shelf/Info.json")))
        GTEST_SKIP() << "the feed shelf is not built";
    {
        RSSPersistentStack stack;
        ManagedObjectContext& context = *stack.managedObjectContext();
        RSSFeed* gone = context.insertNewFeed();
        gone->setFeedURL("https://example.org/gone.rss");
        // Saved with the feed, this stands in for a refresh that failed, so no server is needed.
        FetchState failed;
        failed.httpStatus = 404;
        failed.error = "404 Not Found";
        failed.failureCount = 1;
        context.setFetchState(*gone, failed);
        // A second feed that has a title and no failure, so the failed one has to be found by its
        // address and not by being alone.
        RSSFeed* kept = context.insertNewFeed();
        kept->setFeedURL("https://example.org/kept.rss");
        kept->setTitle("Kept");
        ASSERT_TRUE(stack.save());
    }
    // The address has slashes of its own and still has to be taken as one feed, not as a path of
    // several steps.
    const QStringList scene = {"--shelf", "Feeds", "--select", "https://example.org/gone.rss"};
    const Outcome plain = shelfhost(QStringList{"--screenshot", qs(folder / "plain.png")} + scene);
    ASSERT_EQ(plain.status, 0) << plain.err.toStdString();
    const Outcome withTip = shelfhost(QStringList{"--screenshot", qs(folder / "tip.png"), "--tooltip"} + scene);
    ASSERT_EQ(withTip.status, 0) << withTip.err.toStdString();
    // The tip is drawn over the window, in the tool tips' own colour.
    const QRgb tipColour = QToolTip::palette().color(QPalette::ToolTipBase).rgb();
    // Counts the pixels of exactly this colour, every one this time, because the tip covers only a
    // small part of the window.
    const auto tipPixels = [&](const char* name) {
        const QImage image(qs(folder / name), "PNG");
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) == tipColour;
        return count;
    };
    // None in the plain picture means that nothing else in the window has this colour, so those in
    // the other one belong to the tip.
    EXPECT_EQ(tipPixels("plain.png"), 0);
    EXPECT_GT(tipPixels("tip.png"), 1000) << "room for two lines of text";
}

// A path goes on from a feed to one of its articles, whose title may hold
// a slash of its own; the preview shows the article chosen.
TEST_F(HostScreenshotTest, PicturesChooseAnArticleAfterItsFeed)
{
    if (!QFileInfo::exists(QStringLiteral(BUILD_SHELVES "/RSSShelf.shelf/Info.json")))
        GTEST_SKIP() << "the feed shelf is not built";
    {
        RSSPersistentStack stack;
        ManagedObjectContext& context = *stack.managedObjectContext();
        RSSFeed* feed = context.insertNewFeed();
        feed->setFeedURL("https://example.org/news.rss");
        feed->setTitle("News");
        // The first title has a slash, so "News/Either/Or" must find the article "Either/Or" and
        // not look for "Or" below "Either".
        for (const char* title : {"Either/Or", "Second"}) {
            RSSItem* item = context.insertNewItem();
            item->setChannel(feed);
            item->setTitle(title);
            // The title is in the text too, so that the previews of the two articles differ.
            item->setContent(std::string("<p>The text of ") + title + "</p>");
        }
        ASSERT_TRUE(stack.save());
    }
    // A failed run is reported with its path and the test goes on; the image read after it may
    // then be null.
    const auto picture = [&](const QString& path, const char* name) {
        const Outcome outcome =
            shelfhost({"--screenshot", qs(folder / name), "--shelf", "Feeds", "--select", path});
        EXPECT_EQ(outcome.status, 0) << path.toStdString() << ": " << outcome.err.toStdString();
        return QImage(qs(folder / name), "PNG");
    };
    const QImage feed = picture("News", "feed.png");
    const QImage either = picture("News/Either/Or", "either.png");
    const QImage second = picture("News/Second", "second.png");
    // The article's picture must differ from the feed's and from the other article's; a path that
    // stopped at the feed or took the wrong row would give two equal ones.
    EXPECT_NE(either, feed);
    EXPECT_NE(either, second);

    const Outcome missing = shelfhost({"--screenshot", qs(folder / "missing.png"), "--shelf", "Feeds", "--select", "News/Third"});
    // A missing article is an error, not a picture of the feed alone, and the message quotes the
    // whole path.
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.err.indexOf("\"News/Third\""), -1) << missing.err.toStdString();
}

// Each of these shelves throws at one call of the host's: the window comes
// up with the others, one line names each, and shelfhost ends as usual.
TEST_F(HostScreenshotTest, ShelvesThatThrowAreLeftOutWithOneLineEach)
{
    // name becomes the bundle's folder, principalClass goes into its Info.json, and reason is how
    // its line must end.
    struct Throwing {
        const char* name;
        const char* principalClass;
        std::string library;
        const char* reason;
    };
    const std::string testShelf = TEST_SHELVES "/TestShelf.shelf/TestShelf.so";
    // The throws are spread from making the plug-in object to a call that runs after loading. A
    // thrown int has no text, so its line ends with the type, while the exceptions derived from
    // std::exception add their message.
    const Throwing throwing[] = {
        {"PlugInObject", "TestShelf", THROWING_PLUGIN_LIBRARY,
         "making the plug-in object threw std::runtime_error: the plug-in object would not be made"},
        {"Factory", "ThrowingFactory", testShelf,
         "createShelf(\"ThrowingFactory\") threw std::logic_error: createShelf gave up"},
        {"Constructor", "ThrowingShelf", testShelf,
         "createShelf(\"ThrowingShelf\") threw std::runtime_error: the shelf would not be made"},
        {"DidLoad", "DidLoadThrowingShelf", testShelf, "didLoad threw int"},
        {"Bar", "BarThrowingShelf", testShelf, "rightBarButtons threw std::length_error: no room on the bar"},
        {"Later", "LaterThrowingShelf", testShelf,
         "handling a MetaCall event threw std::runtime_error: a queued call went wrong"},
        // A good bundle of this name comes later in the path.
        {"Twice", "ThrowingShelf", testShelf, "the shelf would not be made"},
    };
    // Used for making the bundles and again for the lines expected, so the two paths cannot drift
    // apart.
    const auto early = [&](const Throwing& shelf) { return folder / ("early/" + std::string(shelf.name) + ".shelf"); };
    for (const Throwing& shelf : throwing)
        makeBundle(early(shelf), shelf.principalClass, shelf.library);
    // Has the bundle name of a broken one but a title of its own, by which it can be asked for.
    makeBundle(folder / "late/Twice.shelf", "TestShelf", testShelf, "Second Twice");
    // The order matters: the broken Twice is met first, and its failure must not keep the later
    // one out.
    shelfPath = qs(folder / "early") + QStringLiteral(":" TEST_SHELVES ":") + qs(folder / "late");

    // In front: the later bundle of the name the broken one has.
    const Outcome run = shelfhost({"--screenshot", qs(folder / "window.png"), "--shelf", "Second Twice"});
    // Also proves that the second Twice was loaded, because asking for an unknown shelf ends with
    // status 2.
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_GT(std::filesystem::file_size(folder / "window.png"), 0u);
    // Only ours: the shelves of the build tree may be half built.
    const QStringList skips = run.err.split('\n').filter("shelfhost: skipping").filter(qs(folder.path()));
    // Seven bundles, seven lines.
    EXPECT_EQ(skips.size(), static_cast<qsizetype>(std::size(throwing))) << run.err.toStdString();
    for (const Throwing& shelf : throwing) {
        SCOPED_TRACE(shelf.name);
        const QString prefix = QStringLiteral("shelfhost: skipping %1: ").arg(qs(early(shelf)));
        // The prefix holds the full path and the colon after it, so it matches the lines of one
        // bundle only.
        const QStringList lines = skips.filter(prefix);
        ASSERT_EQ(lines.size(), 1) << run.err.toStdString();
        // Only the start and the end are compared, because the reason for Twice is given without
        // the exception's type.
        EXPECT_TRUE(lines[0].startsWith(prefix) && lines[0].endsWith(shelf.reason)) << lines[0].toStdString();
    }
    // Neither the good bundle of the doubled name nor the plain test shelf may be skipped along
    // with the others.
    EXPECT_FALSE(run.err.contains(qs(folder / "late"))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("TestShelf.shelf")) << run.err.toStdString();

    // The one that failed in the window's loop was taken out of it.
    const Outcome later = shelfhost({"--screenshot", qs(folder / "later.png"), "--shelf", "Later"});
    // When the shelf is looked up its queued call has already thrown, so the window no longer has
    // one of that name.
    EXPECT_EQ(later.status, 2) << later.err.toStdString();
    EXPECT_TRUE(later.err.contains("shelfhost: no shelf \"Later\"")) << later.err.toStdString();
}

// A shelf that crashes takes shelfhost down, but the trace says which.
TEST_F(HostScreenshotTest, AShelfThatCrashesIsNamedWithTheTrace)
{
    for (const char* principalClass : {"CrashingShelf", "LaterCrashingShelf"}) {
        SCOPED_TRACE(principalClass);
        // Each class gets a folder of its own, since both bundles have the same name and
        // makeBundle() cannot fill one path twice.
        const std::string bundle = folder / (std::string(principalClass) + "/Crashing.shelf");
        makeBundle(bundle, principalClass);
        // The path holds this folder alone, without the test shelves, so the crashing bundle is
        // the only one it brings in.
        shelfPath = qs(folder / principalClass);

        const Outcome run = shelfhost({"--screenshot", qs(folder / "crash.png")});
        // A shelf that throws is left out and the program goes on, but a crash ends it, and no
        // exit status is set.
        EXPECT_TRUE(run.crashed) << run.status << run.err.toStdString();
        const QStringList named = run.err.split('\n').filter(qs(bundle));
        // The bundle is named once in all the output to standard error, and the check after this
        // compares the whole line.
        ASSERT_EQ(named.size(), 1) << run.err.toStdString();
        EXPECT_EQ(named[0], QStringLiteral("shelfhost: Segmentation fault in the plug-in %1").arg(qs(bundle)));
        // The trace, through eu-addr2line, down to the shelf's own code.
        EXPECT_TRUE(run.out.contains("testShelfCrash")) << run.out.toStdString();
    }
}

TEST_F(HostScreenshotTest, AFileThatCannotBeWrittenFails)
{
    // The folders above the file do not exist, and shelfhost is not expected to make them.
    const Outcome run = shelfhost({"--screenshot", qs(folder / "no/such/folder/window.png")});
    // Status 1, as opposed to the 2 of a request that is refused.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("cannot write the screenshot")) << run.err.toStdString();
}

} // namespace
