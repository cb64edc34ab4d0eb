// Runs that end, one at a time, and keep what they merged.

#include "refreshfixture.h"

#include "agent/rssdprogram.h"
#include "platform/system/filelock.h"

#include <QProcess>

#include <csignal>
#include <sys/resource.h>

namespace {

using namespace std::chrono_literals;

// Where refresh() blocks on one child, the helpers here leave a process running, so a test can
// overlap two of them, send signals, or hold a lock meanwhile.
class RunControlTest : public RefreshTest {
protected:
    void setTimeLimit(int seconds)
    {
        std::filesystem::create_directories(folder.path() / "config/Corvane");
        // This is the same file setLimit writes, and each truncates it, so only the setting
        // written last is in force.
        std::ofstream(folder / "config/Corvane/RSSD.conf") << "[General]\nRSSDDownloadTimeLimit=" << seconds << "\n";
    }

    // Three quick feeds of two articles and one that sends a byte a second.
    void serveThreeQuickAndOneDribbling()
    {
        for (const char* name : {"a", "b", "c", "d"})
            serve(std::string(name) + ".xml", rss(name));
        subscribe({server.url("/a.xml"), server.url("/b.xml"), server.url("/c.xml"),
                   server.url("/dribble/1000/d.xml")});
    }

    std::filesystem::path corvaneTemporary() const { return folder.path() / "runtime/Corvane"; }

    // Standard error is not read while the process runs; it stays in the QProcess until the test
    // asks for it. A failed start ends only this helper, not the test that called it.
    static void startQuiet(QProcess& process, const QStringList& arguments = {})
    {
        process.setProgram(RSSD_PROGRAM);
        process.setArguments(arguments);
        process.start();
        ASSERT_TRUE(process.waitForStarted());
    }

    // Waiting runs the event loop, so notices go on being collected until the process has ended or
    // the time is up.
    bool ends(QProcess& process, std::chrono::seconds within = 60s)
    {
        return waitUntil([&] { return process.state() == QProcess::NotRunning; }, within);
    }
};

TEST_F(RunControlTest, TwoAgentsOnOneStoreRunOneAfterTheOther)
{
    for (const char* name : {"a", "b", "c", "slow"})
        serve(std::string(name) + ".xml", rss(name, 3));
    // The delayed document keeps the first run busy while the second process starts. Four feeds of
    // three articles make the 12 expected below.
    subscribe({server.url("/a.xml"), server.url("/b.xml"), server.url("/c.xml"), server.url("/delay/1500/slow.xml")});
    QProcess first, second;
    startQuiet(first);
    startQuiet(second);
    ASSERT_TRUE(ends(first));
    ASSERT_TRUE(ends(second));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), 12);
    // As many different links as rows: the second run read the same documents and added no article
    // twice.
    EXPECT_EQ(queryInteger("SELECT count(DISTINCT link) FROM item"), 12);
    // Each run announced itself whole, the second after the first.
    EXPECT_EQ(named(RSSDFeedWillStartRefresh).size(), 2u);
    // The result is not checked here, since the next line fails with the actual count.
    waitUntil([&] { return named(RSSDFeedDidEndRefresh).size() == 2; }, 5s);
    EXPECT_EQ(named(RSSDFeedDidEndRefresh).size(), 2u);
}

TEST_F(RunControlTest, AnAgentThatFindsARunGoingOnTooLongSaysSoAndPostsNothing)
{
    serve("a.xml", rss("a"));
    subscribe({server.url("/a.xml")});
    platform::FileLock::Outcome outcome;
    // The test process holds the run lock itself, and `held` keeps it until the test ends. rssd
    // must therefore give up by its own decision, within the 60 seconds that ends() allows.
    const auto held = platform::FileLock::acquire(RSSDRunLockPath(), 0ms, outcome);
    ASSERT_TRUE(held);
    QProcess rssd;
    startQuiet(rssd);
    ASSERT_TRUE(ends(rssd));
    EXPECT_EQ(rssd.exitCode(), RSSDAlreadyRunningStatus);
    EXPECT_NE(rssd.readAllStandardError().toStdString().find("rssd: a refresh is already running"),
              std::string::npos);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), 0);
}

TEST_F(RunControlTest, ADownloadPastTheTimeLimitFailsAndTheRunEndsWithTheOthersSaved)
{
    setTimeLimit(2);
    // The slow document is about 250 bytes long, so at a byte a second it would take some four
    // minutes. Ending within 30 seconds shows that the limit cut it off.
    serveThreeQuickAndOneDribbling();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(refresh({}), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
    // The announced count covers all four feeds, the one that fails included.
    expectWholeRun(4);
    // Two articles from each of the three quick feeds, none from the one cut off.
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), 6);
    EXPECT_EQ(queryText("SELECT error FROM feed_state JOIN feed ON feed.id = feed_state.feed"
                        " WHERE feedURL LIKE '%/dribble/%'"),
              "timed out after 2 s");
    EXPECT_TRUE(temporaryFolderIsEmpty());
}

// A stop asked for by a signal (or two) saves what was merged, as a run's
// end does, and ends with the usual status.
TEST_F(RunControlTest, ASignalDuringARunSavesWhatWasMerged)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        notices.clear();
        // Each signal starts from a new store. The -wal and -shm files go with the database,
        // because SQLite would otherwise find a log beside a database it does not belong to.
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(storePath() + suffix);
        serveThreeQuickAndOneDribbling();
        QProcess rssd;
        startQuiet(rssd);
        // Signalling earlier could stop the run before anything was merged; at this point only the
        // dribbling feed should still be open.
        ASSERT_TRUE(waitUntil([&] {
            return !named(RSSDFeedProgressRefresh).empty();
        })) << "the three quick feeds have been merged";
        ::kill(static_cast<pid_t>(rssd.processId()), signal);
        ::kill(static_cast<pid_t>(rssd.processId()), signal);
        // Ten seconds is far less than the slow document needs, so a run that waited for it would
        // fail here.
        ASSERT_TRUE(ends(rssd, 10s));
        // A signal left to its default action would show up as a crash exit instead.
        EXPECT_EQ(rssd.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(rssd.exitCode(), 0) << rssd.readAllStandardError().toStdString();
        waitUntil([&] { return !named(RSSDFeedDidEndRefresh).empty(); }, 5s);
        expectWholeRun(4);
        EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), 6);
        EXPECT_TRUE(temporaryFolderIsEmpty());
    }
}

// Under a file-size limit, writes past it fail as errors: a document larger
// than the limit fails its download, and a save that would grow the store's
// log past it fails with a message that names the cause and leaves the store
// as it was; the next run with room reads both documents again.
TEST_F(RunControlTest, AFileSizeLimitFailsTheWritesWithAMessageAndLeavesTheStoreWhole)
{
    // Long titles and addresses, each stored in the row and in an index:
    // the store's log grows faster than the document.
    int articles = 0;
    // Adds items until the text reaches `size`, so it ends slightly above it. Numbering restarts
    // in each document, and the title at the front keeps the links distinct. `articles` counts on
    // over both documents and gives the total for the last check.
    const auto document = [&articles](const std::string& title, std::size_t size) {
        std::string text = "<rss version=\"2.0\"><channel><title>" + title + "</title>";
        for (int i = 0; text.size() < size; ++i, ++articles) {
            const std::string name = title + std::string(100, 'x') + std::to_string(i);
            text.append("<item><title>").append(name).append("</title><link>https://example.org/").append(name)
                .append("</link></item>");
        }
        return text + "</channel></rss>";
    };
    subscribe({server.url("/validators/large.xml"), server.url("/validators/many.xml")});
    // The store must exist by now, so subscribe comes first. With a store of 40960 bytes the limit
    // is 49152: the large document has at least 98304 bytes and cannot be downloaded, while the
    // other has about 44236 and fits, leaving the failure to the save.
    const rlim_t limit = std::filesystem::file_size(storePath()) + 8192;
    serve("large.xml", document("Large", 2 * limit));
    serve("many.xml", document("Many", limit * 9 / 10));

    // rssd ignores SIGXFSZ: past the limit a write fails with EFBIG.
    EXPECT_EQ(refresh({}, {}, [limit] {
                  // Set in the child only, so the test's own writes and its server are not
                  // limited.
                  const rlimit fileSize{limit, limit};
                  setrlimit(RLIMIT_FSIZE, &fileSize);
              }),
              1) << "not killed by SIGXFSZ";
    EXPECT_TRUE(errors.contains("cannot save the feed store")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("file too large")) << errors.toStdString();
    EXPECT_EQ(queryText("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), 0);
    EXPECT_TRUE(temporaryFolderIsEmpty());

    // This run has no limit. Had the failed one kept the validators, the server could answer that
    // nothing changed and the articles would stay missing.
    EXPECT_EQ(refresh({}), 0) << errors.toStdString();
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), articles);
}

TEST_F(RunControlTest, FoldersOfKilledRunsGoAndThoseOfLiveRunsStay)
{
    serve("a.xml", rss("a"));
    subscribe({server.url("/a.xml")});
    const auto corvane = corvaneTemporary();
    std::filesystem::create_directories(corvane / "run-killed");
    // A lock file that nobody holds is what a killed run leaves, since its lock goes with the
    // process.
    std::ofstream(corvane / "run-killed/.lock");
    std::ofstream(corvane / "run-killed/document") << "<rss/>";
    std::filesystem::create_directories(corvane / "run-alive");
    platform::FileLock::Outcome outcome;
    // Held by the test for the whole run, which makes this folder look like that of a live run.
    const auto alive = platform::FileLock::acquire(corvane / "run-alive/.lock", 0ms, outcome);
    ASSERT_TRUE(alive);
    std::ofstream(corvane / "run-alive/document") << "<rss/>";
    // A loose document directly in the folder belongs to no run and is expected to go too.
    std::ofstream(corvane / "0f8fad5b-d9cb-469f-a165-70867728950e") << "<rss/>";
    // create_directories leaves permissions to the umask, and rssd refuses a folder that others
    // may use, as the next test shows.
    std::filesystem::permissions(corvane, std::filesystem::perms::owner_all);

    EXPECT_EQ(refresh({}), 0);
    EXPECT_FALSE(std::filesystem::exists(corvane / "run-killed"));
    EXPECT_FALSE(std::filesystem::exists(corvane / "0f8fad5b-d9cb-469f-a165-70867728950e"));
    EXPECT_TRUE(std::filesystem::exists(corvane / "run-alive/document"));
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), 2);
}

TEST_F(RunControlTest, ATemporaryFolderThatIsNotPrivateEndsTheRunWithAMessage)
{
    serve("a.xml", rss("a"));
    subscribe({server.url("/a.xml")});
    const auto corvane = corvaneTemporary();
    const auto elsewhere = folder.path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    struct Case {
        const char* name;
        // Puts the unsuitable thing at the temporary folder's path, which must be free when this
        // is called.
        std::function<void()> plant;
        const char* reason;
    };
    const Case cases[] = {
        {"a symbolic link", [&] { std::filesystem::create_directory_symlink(elsewhere, corvane); },
         "it is a symbolic link"},
        {"open to others",
         [&] {
             std::filesystem::create_directories(corvane);
             std::filesystem::permissions(corvane, std::filesystem::perms::owner_all |
                                                       std::filesystem::perms::group_read |
                                                       std::filesystem::perms::group_exec);
         },
         "others may use it"},
        {"a file", [&] { std::ofstream(corvane) << "x"; }, "it is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For the symbolic link this removes the link itself and not the folder it points to.
        std::filesystem::remove_all(corvane);
        c.plant();
        QProcess rssd;
        startQuiet(rssd);
        ASSERT_TRUE(ends(rssd));
        EXPECT_EQ(rssd.exitCode(), 1);
        const std::string errors = rssd.readAllStandardError().toStdString();
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        // Nothing was written through the link before rssd refused it.
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
        EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), 0);
    }
    std::filesystem::remove_all(corvane);
}

} // namespace
