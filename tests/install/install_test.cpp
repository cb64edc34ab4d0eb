// The tree `cmake --install` lays out under a prefix, run from there as a
// person would, with the build tree out of reach.
#include "install/programrun.h"
#include "platform/system/distributednotificationcenter.h"

#include "support/qtapplication.h"
#include "support/temporaryfolder.h"

#include <QImage>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// The call runs during static initialization, before any test starts, and the variable exists only
// to give it a place at namespace scope. googletest takes over the environment object, so nothing
// here deletes it.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// One install for the test program, into a folder of its own, removed after.
class InstalledTree : public ::testing::Test {
protected:
    // Runs once before the first test of the fixture, so all of them share one tree. A test that
    // changes the tree has to put it back.
    static void SetUpTestSuite()
    {
        // Has to come first: prefix() dereferences folder, and the install command below already
        // uses it.
        folder = std::make_unique<TemporaryFolder>();
        const ProgramRun install = runProgram(CMAKE_PROGRAM, {"--install", BUILD_TREE, "--prefix", qs(prefix())},
                                              QProcessEnvironment::systemEnvironment());
        // Only stored here, then turned into a failure by SetUp. A crash or a timeout leaves
        // status at -1, so it counts as not installed too.
        installed = install.status == 0;
        if (!installed)
            installError = install.out + install.err;
    }
    static void TearDownTestSuite() { folder.reset(); }

    // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on to
    // report files missing from a tree that was never laid out.
    void SetUp() override { ASSERT_TRUE(installed) << installError.toStdString(); }

    // Valid only between SetUpTestSuite and TearDownTestSuite, while folder is set.
    static std::string prefix() { return *folder / "prefix"; }
    static QString installedFile(const std::string& path) { return qs(prefix() + "/" + path); }

    // The installed program, started with a fresh person's environment.
    ProgramRun run(const std::string& program, const QStringList& arguments)
    {
        // The program also starts with home as its working folder. Runs within one test share that
        // home, so a later run sees what an earlier one left there.
        return runProgram(installedFile("bin/" + program), arguments, freshPersonEnvironment(home), qs(home.path()));
    }

    // Not static, unlike the tree: googletest makes a new fixture object for each test, so each
    // starts with an empty home.
    TemporaryFolder home;

    static inline std::unique_ptr<TemporaryFolder> folder;
    static inline bool installed = false;
    static inline QString installError;
};

TEST_F(InstalledTree, EachPieceIsInItsStandardPlace)
{
    for (const char* path : {
             "bin/rssd",
             "bin/rssctl",
             "bin/shelfhost",
             "lib/corvane/libcorvane-sharedconstants.so.0",
             "lib/corvane/shelves/RSSShelf.shelf/Info.json",
             "lib/corvane/shelves/BookmarkShelf.shelf/Info.json",
             "share/corvane/bookmarks.xbel",
             "share/applications/org.corvane.ShelfHost.desktop",
             "share/icons/hicolor/scalable/apps/org.corvane.ShelfHost.svg",
             "share/metainfo/org.corvane.ShelfHost.metainfo.xml",
         }) {
        // An expectation rather than an assertion, so that one run names every missing path.
        EXPECT_TRUE(std::filesystem::exists(prefix() + "/" + path)) << path;
    }
}

// The checkers the desktop's own tools use, where they are installed.
TEST_F(InstalledTree, DesktopEntryAndMetainfoPassTheirValidators)
{
    struct Validator {
        const char* program;
        QStringList arguments;
    };
    // Counts the validators found on this machine. With one of the two present the test is decided
    // by that one alone; it is skipped only at 0.
    int ran = 0;
    for (const Validator& validator : {
             Validator{"desktop-file-validate", {installedFile("share/applications/org.corvane.ShelfHost.desktop")}},
             Validator{"appstreamcli",
                       {"validate", "--no-net", installedFile("share/metainfo/org.corvane.ShelfHost.metainfo.xml")}},
         }) {
        const QString program = QStandardPaths::findExecutable(validator.program);
        if (program.isEmpty())
            continue;
        ++ran;
        const ProgramRun check = runProgram(program, validator.arguments, QProcessEnvironment::systemEnvironment());
        EXPECT_EQ(check.status, 0) << validator.program << ": " << (check.out + check.err).toStdString();
    }
    if (ran == 0)
        GTEST_SKIP() << "neither desktop-file-validate nor appstreamcli is installed (scripts/install-deps)";
}

TEST_F(InstalledTree, ProgramsTellTheirVersion)
{
    for (const char* program : {"rssd", "rssctl", "shelfhost"}) {
        const ProgramRun version = run(program, {"--version"});
        EXPECT_EQ(version.status, 0) << program << ": " << version.err.toStdString();
        // The whole output is compared, final newline included, so an extra line before or after
        // the version fails as well.
        EXPECT_EQ(version.out, versionLine(program)) << program;
    }
}

// Asking rssd how to use it is no refresh: no store, no lock, no notice.
TEST_F(InstalledTree, RssdHelpAndVersionTouchNothing)
{
    platform::DistributedNotificationObserver observer;
    // Without a listening observer the check for notices at the end would pass whatever rssd
    // posted.
    ASSERT_TRUE(observer.isListening());
    std::vector<QString> notices;
    QObject::connect(&observer, &platform::DistributedNotificationObserver::notificationReceived,
                     [&](const QString& name, const QVariantMap&) { notices.push_back(name); });
    for (const char* option : {"--help", "--version"}) {
        const ProgramRun answer = run("rssd", {option});
        EXPECT_EQ(answer.status, 0) << option << ": " << answer.err.toStdString();
        EXPECT_TRUE(answer.err.isEmpty()) << option << ": " << answer.err.toStdString();
    }
    EXPECT_TRUE(run("rssd", {"--help"}).out.startsWith("usage: rssd"));
    // freshPersonEnvironment makes data, config and runtime itself, so their presence proves
    // nothing. What counts is what rssd adds: Corvane inside data, or anything at all inside
    // runtime.
    EXPECT_FALSE(std::filesystem::exists(home / "data/Corvane")) << "the store's folder was made";
    EXPECT_TRUE(std::filesystem::is_empty(home / "runtime")) << "a run folder was made";
    // Anything posted would have reached the daemon, and us, by now.
    platform::DistributedNotificationCenter::defaultCenter().flush();
    QCoreApplication::processEvents();
    // The message is evaluated only when the expectation fails, which is when notices has an
    // element, so front() is not called on an empty vector.
    EXPECT_TRUE(notices.empty()) << notices.front().toStdString();
}

// Both shelves, and the sample bookmarks installed beside the program (a
// bookmark that is not there would be refused).
TEST_F(InstalledTree, ShelfhostShowsBothShelvesFromBesideItself)
{
    struct Scene {
        const char* shelf;
        QStringList more;
    };
    for (const Scene& scene : {Scene{"Feeds", {}}, Scene{"Bookmarks", {"--select", "Reading/Formats/XBEL"}}}) {
        SCOPED_TRACE(scene.shelf);
        // Named after the shelf, so the second scene cannot pass on the picture the first one
        // left.
        const std::string picture = home / (std::string(scene.shelf) + ".png");
        const QStringList arguments = {"--no-browser", "--screenshot", qs(picture), "--shelf", scene.shelf};
        const ProgramRun shown = run("shelfhost", arguments + scene.more);
        ASSERT_EQ(shown.status, 0) << shown.err.toStdString();
        EXPECT_FALSE(shown.err.contains("skipping")) << shown.err.toStdString();
        // A missing or unreadable picture gives a null QImage of size 0 by 0, so this one
        // comparison covers that case too.
        EXPECT_EQ(QImage(qs(picture), "PNG").size(), QSize(1100, 700));
    }
}

// Without the installed shelves there is nothing to show: said, with where
// it looked, which is never the build tree it came from.
TEST_F(InstalledTree, ShelfhostWithoutShelvesOrBookmarksSaysWhyAndFails)
{
    // Run while the shelves are still in place, so the bookmarks file is the only thing missing.
    // It ends with 2, where the run without shelves below ends with 1.
    const ProgramRun missingBookmarks =
        run("shelfhost", {"--screenshot", qs(home / "window.png"), "--bookmarks", qs(home / "missing.xbel")});
    EXPECT_EQ(missingBookmarks.status, 2);
    EXPECT_TRUE(missingBookmarks.err.contains("no bookmarks file " + qs(home / "missing.xbel")))
        << missingBookmarks.err.toStdString();

    const std::string shelves = prefix() + "/lib/corvane/shelves";
    std::filesystem::rename(shelves, shelves + ".away");
    const ProgramRun bare = run("shelfhost", {"--screenshot", qs(home / "window.png")});
    // Put back before anything is checked, because the other tests use the same tree.
    std::filesystem::rename(shelves + ".away", shelves);
    EXPECT_EQ(bare.status, 1);
    EXPECT_TRUE(bare.err.startsWith("shelfhost: found no shelf bundle")) << bare.err.toStdString();
    EXPECT_TRUE(bare.err.contains(qs(shelves))) << bare.err.toStdString();
    EXPECT_TRUE(bare.err.contains(qs(home / "data/Corvane/shelves"))) << bare.err.toStdString();
    EXPECT_FALSE(bare.err.contains(BUILD_TREE)) << bare.err.toStdString();
    // Both runs were given this same path, so neither of them may have written a picture.
    EXPECT_FALSE(std::filesystem::exists(home / "window.png"));
}

} // namespace
