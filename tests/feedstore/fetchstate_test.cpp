#include "support/storefixture.h"

#include "feedstore/managedobjectmodel.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <random>
#include <sstream>
#include <string_view>

namespace {

using std::chrono::steady_clock;

// How far a child opening the store got, in memory it shares with the test.
struct OpeningProgress {
    enum Stage : int { Opening, Migrating, Committed, Opened };
    std::atomic<int> stage {Opening};
    // The child stops before this statement of the migration, BEGIN
    // IMMEDIATE being the first, and waits to be killed; 0: never.
    int holdBefore = 0;
    int statements = 0;
    steady_clock::time_point migratingAt;
    steady_clock::time_point committedAt;
};

struct Unmap {
    void operator()(OpeningProgress* progress) const
    {
        progress->~OpeningProgress();
        munmap(progress, sizeof *progress);
    }
};
using SharedProgress = std::unique_ptr<OpeningProgress, Unmap>;

SharedProgress sharedProgress()
{
    void* memory = mmap(nullptr, sizeof(OpeningProgress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return SharedProgress(memory == MAP_FAILED ? nullptr : new (memory) OpeningProgress);
}

// A child's word to the test, a byte at a time: 'm' as the migration
// begins, 'h' when it holds.
class Pipe {
public:
    Pipe()
    {
        if (pipe2(_ends, O_CLOEXEC) != 0)
            _ends[0] = _ends[1] = -1;
    }
    ~Pipe()
    {
        closeWriteEnd();
        if (_ends[0] >= 0)
            close(_ends[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    explicit operator bool() const { return _ends[0] >= 0; }
    void closeWriteEnd()
    {
        if (_ends[1] >= 0)
            close(_ends[1]);
        _ends[1] = -1;
    }
    // Once the test has closed its write end: false when the child went
    // without saying `word`.
    bool awaitWord(char word) const
    {
        char byte = 0;
        while (::read(_ends[0], &byte, 1) == 1) {
            if (byte == word)
                return true;
        }
        return false;
    }
    void write(char byte) const { [[maybe_unused]] const ssize_t written = ::write(_ends[1], &byte, 1); }

private:
    int _ends[2];
};

// The child's own: where it notes what its connection runs.
OpeningProgress* childProgress = nullptr;
const Pipe* childPipe = nullptr;

int noteStatement(unsigned event, void*, void* statement, void*)
{
    OpeningProgress& progress = *childProgress;
    const char* text = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    const std::string_view sql = text ? text : "";
    if (event == SQLITE_TRACE_STMT) {
        if (sql == "BEGIN IMMEDIATE" && progress.stage == OpeningProgress::Opening) {
            progress.migratingAt = steady_clock::now();
            progress.stage = OpeningProgress::Migrating;
            childPipe->write('m');
        }
        if (progress.stage == OpeningProgress::Migrating && ++progress.statements == progress.holdBefore) {
            childPipe->write('h');
            for (;;)
                pause();
        }
    } else if (sql == "COMMIT" && progress.stage == OpeningProgress::Migrating) {
        progress.committedAt = steady_clock::now();
        progress.stage = OpeningProgress::Committed;
    }
    return 0;
}

// Run for every connection the child opens: the store's own included.
int observeStatements(sqlite3* database, char**, const sqlite3_api_routines*)
{
    return sqlite3_trace_v2(database, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, noteStatement, nullptr);
}

int waitForExit(pid_t child)
{
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

class FetchStateTest : public StoreTest {
protected:
    // Forks a child that opens the store as a program does, noting how far
    // it gets in `progress` and telling `pipe`.
    pid_t openInChild(OpeningProgress& progress, Pipe& pipe)
    {
        const pid_t child = fork();
        if (child != 0) {
            pipe.closeWriteEnd();
            return child;
        }
        childProgress = &progress;
        childPipe = &pipe;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(observeStatements));
        RSSPersistentStack stack;
        const bool opened = stack.managedObjectContext() && presented.empty();
        progress.stage = OpeningProgress::Opened;
        _exit(opened ? 0 : 1);
    }

    // The store as an earlier version of the programs left it.
    void writeFormat1Store(const std::string& extraSQL = {})
    {
        std::filesystem::create_directories(folder / "Corvane");
        std::ifstream dump(FORMAT1_DUMP);
        std::stringstream text;
        text << dump.rdbuf();
        execute(text.str() + extraSQL);
    }

    // A fresh format-1 file, without what an earlier attempt left beside it.
    void rewriteFormat1Store()
    {
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(storePath() + suffix);
        writeFormat1Store();
    }

    // Every feed, article and count, as text.
    std::string storedRows() const
    {
        return queryText("SELECT group_concat(quote(id) || quote(feedURL) || quote(title) || quote(link) || quote(pubDate)"
                         " || quote(lastBuildDate) || quote(author) || quote(content) || quote(numberOfUnreadArticles))"
                         " FROM (SELECT * FROM feed ORDER BY id)")
               + "\n"
               + queryText("SELECT group_concat(quote(id) || quote(title) || quote(link) || quote(date) || quote(content)"
                           " || quote(author) || quote(channel) || quote(isRead)) FROM (SELECT * FROM item ORDER BY id)")
               + "\n"
               + queryText("SELECT group_concat(quote(channel) || quote(total) || quote(unread))"
                           " FROM (SELECT * FROM feed_counts ORDER BY channel)");
    }

    // The file is sound and holds `rows`, in the earlier format or this one
    // and never between; answers which.
    std::int64_t expectWholeStore(const std::string& rows) const
    {
        EXPECT_EQ(queryText("PRAGMA integrity_check"), "ok");
        const std::int64_t format = queryInteger("PRAGMA user_version");
        EXPECT_TRUE(format == 1 || format == ManagedObjectModel::version) << format;
        EXPECT_EQ(queryInteger("SELECT count(*) FROM sqlite_master WHERE name = 'feed_state'"), format == 1 ? 0 : 1)
            << "format " << format;
        EXPECT_EQ(storedRows(), rows);
        return format;
    }

    // A normal open afterwards brings the file up to date, losing nothing.
    void expectOpenBringsUpToDate(const std::string& rows)
    {
        {
            RSSPersistentStack stack;
            ManagedObjectContext* context = stack.managedObjectContext();
            ASSERT_TRUE(context);
            EXPECT_EQ(context->fetchFeeds().size(), 2u);
        }
        EXPECT_TRUE(presented.empty()) << presented.front();
        presented.clear();
        EXPECT_EQ(queryInteger("PRAGMA user_version"), ManagedObjectModel::version);
        EXPECT_EQ(storedRows(), rows);
    }

    void execute(const std::string& sql)
    {
        std::string error;
        sqlite::Database database = sqlite::Database::open(storePath(), error);
        ASSERT_TRUE(database.execute(sql.c_str())) << database.errorMessage();
    }

    static FetchState someState(int seed)
    {
        FetchState state;
        state.entityTag = "\"v" + std::to_string(seed) + "\"";
        state.lastModified = "Tue, 15 Dec 2026 10:00:0" + std::to_string(seed) + " GMT";
        state.digest = "digest " + std::to_string(seed);
        state.lastAttempt = at(1'800'000'000'000'000 + seed);
        state.lastSuccess = at(1'799'000'000'000'000 + seed);
        state.httpStatus = 200 + seed;
        state.error = "404 Not Found";
        state.unchanged = true;
        state.failureCount = 3 + seed;
        state.notBefore = at(1'800'000'100'000'000 + seed);
        state.permanentLocation = "https://example.org/moved";
        return state;
    }
};

TEST_F(FetchStateTest, AStoreOfTheEarlierFormatIsBroughtUpToDateKeepingEverything)
{
    writeFormat1Store();
    {
        RSSPersistentStack stack;
        ManagedObjectContext& context = *stack.managedObjectContext();
        EXPECT_TRUE(presented.empty()) << presented.front();
        const std::vector<RSSFeed*> feeds = context.fetchFeeds();
        ASSERT_EQ(feeds.size(), 2u);
        EXPECT_EQ(feeds[0]->title(), "Example");
        EXPECT_EQ(feeds[0]->items().count(), 2u);
        EXPECT_EQ(feeds[0]->items().countOfUnread(), 1);
        EXPECT_EQ(feeds[1]->items().allObjects().at(0)->title(), "Atom entry");
        EXPECT_FALSE(context.fetchStateOf(*feeds[0])) << "no feed has been fetched in the new way yet";

        context.setFetchState(*feeds[0], someState(1));
        ASSERT_TRUE(stack.save());
    }
    EXPECT_EQ(queryInteger("PRAGMA user_version"), ManagedObjectModel::version);
    EXPECT_EQ(queryText("PRAGMA integrity_check"), "ok");

    RSSPersistentStack again;
    ManagedObjectContext& context = *again.managedObjectContext();
    EXPECT_EQ(context.fetchStateOf(*context.fetchFeeds().at(0)), someState(1));
}

// The previous format kept no count of skipped entries: its states stay,
// counting none skipped, and take a count from then on.
TEST_F(FetchStateTest, AStoreOfTheFormatBeforeSkippedCountsKeepsItsStates)
{
    writeFormat1Store("CREATE TABLE feed_state ("
                      " feed INTEGER PRIMARY KEY REFERENCES feed (id) ON DELETE CASCADE, entityTag TEXT,"
                      " lastModified TEXT, digest TEXT, lastAttempt INTEGER, lastSuccess INTEGER, httpStatus INTEGER,"
                      " error TEXT, unchanged INTEGER NOT NULL DEFAULT 0, failureCount INTEGER NOT NULL DEFAULT 0,"
                      " notBefore INTEGER, permanentLocation TEXT);"
                      "INSERT INTO feed_state VALUES (1, '\"v\"', NULL, 'd', 1, 2, 404, '404 Not Found', 0, 2, NULL, NULL);"
                      "PRAGMA user_version = 2;");
    const std::string rows = storedRows();
    {
        RSSPersistentStack stack;
        ManagedObjectContext& context = *stack.managedObjectContext();
        EXPECT_TRUE(presented.empty()) << presented.front();
        RSSFeed* feed = context.fetchFeeds().at(0);
        std::optional<FetchState> state = context.fetchStateOf(*feed);
        ASSERT_TRUE(state);
        EXPECT_EQ(state->entityTag, "\"v\"");
        EXPECT_EQ(state->digest, "d");
        EXPECT_EQ(state->error, "404 Not Found");
        EXPECT_EQ(state->failureCount, 2);
        EXPECT_EQ(state->skipped, SkippedEntries{});
        state->skipped = {3, 1};
        context.setFetchState(*feed, *state);
        ASSERT_TRUE(stack.save());
    }
    EXPECT_EQ(queryInteger("PRAGMA user_version"), ManagedObjectModel::version);
    EXPECT_EQ(storedRows(), rows);
    RSSPersistentStack again;
    ManagedObjectContext& context = *again.managedObjectContext();
    EXPECT_EQ(context.fetchStateOf(*context.fetchFeeds().at(0))->skipped, (SkippedEntries{3, 1}));
}

TEST(SkippedEntriesText, SaysHowManyEntriesWereSkippedAndWhy)
{
    struct Case {
        SkippedEntries skipped;
        const char* text;
    };
    const Case cases[] = {
        {{0, 0}, ""},
        {{1, 0}, "1 entry without a link was skipped"},
        {{3, 0}, "3 entries without a link were skipped"},
        {{0, 1}, "1 entry without a title was skipped"},
        {{3, 1}, "3 entries without a link and 1 without a title were skipped"},
        {{1, 2}, "1 entry without a link and 2 without a title were skipped"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(skippedEntriesText(c.skipped), c.text);
}

TEST_F(FetchStateTest, AMigrationThatCannotFinishLeavesTheEarlierFormatWhole)
{
    // A table of that name already there makes the change fail halfway.
    writeFormat1Store("CREATE TABLE feed_state (anything);");
    {
        RSSPersistentStack stack;
        stack.managedObjectContext();
        ASSERT_EQ(presented.size(), 1u);
        EXPECT_NE(presented[0].find("could not be brought up to date"), std::string::npos) << presented[0];
    }
    EXPECT_EQ(queryInteger("PRAGMA user_version"), 1);
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), 3);
    EXPECT_EQ(queryText("PRAGMA integrity_check"), "ok");
}

TEST_F(FetchStateTest, AKillBetweenAnyTwoStepsOfTheMigrationLeavesTheEarlierFormatWhole)
{
    writeFormat1Store();
    const std::string rows = storedRows();
    // The child stops before each statement of the migration in turn, until
    // one runs past the last.
    for (int step = 1;; ++step) {
        SCOPED_TRACE("stopped before statement " + std::to_string(step));
        ASSERT_LT(step, 20) << "the migration never ends";
        rewriteFormat1Store();
        const SharedProgress progress = sharedProgress();
        Pipe pipe;
        ASSERT_TRUE(progress && pipe);
        progress->holdBefore = step;
        const pid_t child = openInChild(*progress, pipe);
        ASSERT_NE(child, -1);
        const bool held = pipe.awaitWord('h');
        if (held)
            kill(child, SIGKILL);
        const int status = waitForExit(child);
        const std::int64_t format = expectWholeStore(rows);
        if (!held) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(format, ManagedObjectModel::version);
            EXPECT_GT(step, 2) << "the migration is one transaction of several statements";
            break;
        }
        EXPECT_EQ(format, 1);
        expectOpenBringsUpToDate(rows);
    }
}

TEST_F(FetchStateTest, AKillAtARandomMomentOfTheMigrationLeavesOneFormatOrTheOtherWhole)
{
    writeFormat1Store();
    const std::string rows = storedRows();
    // The migration costs the same whatever the file holds. How long its
    // transaction takes here, commit included: the kills fall over twice that
    // from its beginning.
    steady_clock::duration transaction;
    {
        const SharedProgress progress = sharedProgress();
        Pipe pipe;
        ASSERT_TRUE(progress && pipe);
        const pid_t child = openInChild(*progress, pipe);
        ASSERT_NE(child, -1);
        const int status = waitForExit(child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_EQ(progress->stage.load(), OpeningProgress::Opened);
        transaction = progress->committedAt - progress->migratingAt;
    }

    std::mt19937 random(20261217);
    std::uniform_int_distribution<steady_clock::rep> delay(0, 2 * transaction.count());
    int inside = 0;
    int insideButWritten = 0;
    for (int attempt = 0; attempt < 12; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        rewriteFormat1Store();
        const SharedProgress progress = sharedProgress();
        Pipe pipe;
        ASSERT_TRUE(progress && pipe);
        const pid_t child = openInChild(*progress, pipe);
        ASSERT_NE(child, -1);
        ASSERT_TRUE(pipe.awaitWord('m'));
        const auto moment = progress->migratingAt + steady_clock::duration(delay(random));
        // Spinning, not sleeping: a sleep may overshoot the whole transaction.
        while (steady_clock::now() < moment) {
        }
        kill(child, SIGKILL);
        waitForExit(child);

        const std::int64_t format = expectWholeStore(rows);
        // Inside the transaction either may be right: the commit may have
        // been written before its statement ended.
        if (progress->stage == OpeningProgress::Migrating) {
            ++inside;
            insideButWritten += format == ManagedObjectModel::version;
        } else {
            EXPECT_EQ(format, ManagedObjectModel::version);
        }
        expectOpenBringsUpToDate(rows);
    }
    std::cout << "kills inside the migration's transaction: " << inside << " of 12, " << insideButWritten
              << " of them after its commit was written (it takes "
              << std::chrono::duration_cast<std::chrono::microseconds>(transaction).count() << " us here)\n";
}

TEST_F(FetchStateTest, StatesAreSavedWithTheirFeedsAndGoWithThem)
{
    RSSPersistentStack stack;
    ManagedObjectContext& context = *stack.managedObjectContext();
    RSSFeed* stored = context.insertNewFeed();
    stored->setFeedURL("https://example.org/stored");
    ASSERT_TRUE(stack.save());

    // A state for a feed saved in the same save, and one whose feed another
    // process removes before the save: the save keeps everything else.
    RSSFeed* inserted = context.insertNewFeed();
    inserted->setFeedURL("https://example.org/new");
    RSSFeed* doomed = context.insertNewFeed();
    doomed->setFeedURL("https://example.org/doomed");
    ASSERT_TRUE(stack.save());
    // Two wait outside memory until the save, one in it.
    context.setFetchState(*stored, someState(1));
    context.setFetchState(*doomed, someState(3));
    ASSERT_TRUE(context.stageInsertedItems());
    context.setFetchState(*inserted, someState(2));
    EXPECT_EQ(context.fetchStateOf(*stored), someState(1));
    EXPECT_TRUE(context.hasChanges());
    {
        RSSPersistentStack other;
        ManagedObjectContext& theirs = *other.managedObjectContext();
        theirs.deleteFeed(theirs.fetchFeedsWithFeedURL("https://example.org/doomed").at(0));
        ASSERT_TRUE(other.save());
    }
    EXPECT_EQ(context.fetchStates().size(), 3u) << "unsaved states are answered before the save";
    ASSERT_TRUE(stack.save());
    EXPECT_FALSE(context.hasChanges());

    RSSPersistentStack reader;
    const auto states = reader.managedObjectContext()->fetchStates();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states.at(stored->rowID()), someState(1));
    EXPECT_EQ(states.at(inserted->rowID()), someState(2));

    context.deleteFeed(stored);
    ASSERT_TRUE(stack.save());
    EXPECT_EQ(queryInteger("SELECT count(*) FROM feed_state"), 1);
}

} // namespace
