#include "support/files.h"
#include "support/storefixture.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using PersistentStackTest = StoreTest;

TEST_F(PersistentStackTest, CreatesTheStoreWithBothEntitiesInAPrivateFolder)
{
    RSSPersistentStack stack;
    ManagedObjectContext* context = stack.managedObjectContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context, stack.managedObjectContext());
    EXPECT_EQ(stack.managedObjectModel(), stack.managedObjectModel());
    EXPECT_TRUE(stack.persistentStoreCoordinator()->hasStore());
    EXPECT_TRUE(presented.empty());

    struct stat info;
    ASSERT_EQ(stat((folder / "Corvane").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(queryInteger("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('feed', 'item')"), 2);
    EXPECT_EQ(queryInteger("PRAGMA user_version"), ManagedObjectModel::version);
}

TEST_F(PersistentStackTest, UsesWriteAheadLogging)
{
    RSSPersistentStack stack;
    stack.managedObjectContext();
    std::string error;
    sqlite::Database database = sqlite::Database::open(storePath(), error);
    sqlite::Statement mode(database, "PRAGMA journal_mode");
    ASSERT_EQ(mode.step(), sqlite::Statement::Step::Row);
    EXPECT_EQ(mode.optionalText(0), "wal");
}

TEST_F(PersistentStackTest, SavingNothingSucceedsQuietly)
{
    RSSPersistentStack stack;
    EXPECT_TRUE(stack.save());
    EXPECT_TRUE(presented.empty());
}

// Files the stack must refuse, each with the reason a person reads. None of
// them may be changed in any way.
struct Refusal {
    const char* name;
    std::string contents;
    const char* reason;
};

std::string foreignDatabase(const std::string& path, const char* setup)
{
    {
        std::string error;
        sqlite::Database database = sqlite::Database::open(path, error);
        database.execute(setup);
    }
    std::string contents = fileContents(path);
    unlink(path.c_str());
    return contents;
}

TEST_F(PersistentStackTest, RefusesFilesItCannotUseAndLeavesThemAlone)
{
    const std::string scratch = folder / "scratch.sqlite";
    const std::vector<Refusal> refusals = {
        {"not SQLite", "<?xml version=\"1.0\"?><rss version=\"2.0\"></rss>\n" + std::string(4096, 'x'),
         "file is not a database"},
        {"another program's database", foreignDatabase(scratch, "CREATE TABLE notes (body TEXT)"),
         "the file is not a feed store"},
        {"a newer store", foreignDatabase(scratch, "PRAGMA application_id = 1381192548; PRAGMA user_version = 99;"
                                                   "CREATE TABLE feed (id INTEGER PRIMARY KEY)"),
         "newer version of the feed store (format 99"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        presented.clear();
        mkdir((folder / "Corvane").c_str(), 0700);
        writeFile(storePath(), refusal.contents);

        RSSPersistentStack stack;
        ManagedObjectContext* context = stack.managedObjectContext();
        ASSERT_NE(context, nullptr) << "a context is made even without a store";
        EXPECT_EQ(stack.managedObjectContext(), context);
        ASSERT_EQ(presented.size(), 1u) << "the error is presented once";
        EXPECT_NE(presented[0].find(storePath()), std::string::npos) << presented[0];
        EXPECT_NE(presented[0].find(refusal.reason), std::string::npos) << presented[0];

        EXPECT_TRUE(context->fetchFeeds().empty());
        context->insertNewFeed()->setFeedURL("https://example.org/feed");
        EXPECT_FALSE(stack.save());
        EXPECT_EQ(fileContents(storePath()), refusal.contents);
        EXPECT_FALSE(std::filesystem::exists(storePath() + "-wal"));
        EXPECT_FALSE(std::filesystem::exists(storePath() + "-shm"));
        std::filesystem::remove(storePath());
    }
}

TEST_F(PersistentStackTest, AFolderThatCannotBeMadeIsPresentedOnce)
{
    // The data folder's place is taken by a plain file.
    writeFile(folder / "blocked", "");
    ScopedEnvironment dataHome("XDG_DATA_HOME", folder / "blocked");
    RSSPersistentStack stack;
    ManagedObjectContext* context = stack.managedObjectContext();
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->fetchFeeds().empty());
    stack.persistentStoreCoordinator();
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_NE(presented[0].find("blocked/Corvane/RSS.sql"), std::string::npos) << presented[0];
}

TEST_F(PersistentStackTest, AReadOnlyStoreIsRefused)
{
    {
        RSSPersistentStack stack;
        stack.managedObjectContext()->insertNewFeed()->setFeedURL("https://example.org/feed");
        ASSERT_TRUE(stack.save());
    }
    const std::string before = fileContents(storePath());
    chmod(storePath().c_str(), 0444);

    // Root writes whatever the mode says: look at the file as somebody else.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (geteuid() == 0) {
            chmod(folder.path().c_str(), 0755);
            chmod((folder / "Corvane").c_str(), 0755);
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
        }
        RSSPersistentStack stack;
        stack.managedObjectContext();
        const bool refused = presented.size() == 1 && presented[0].find("read-only") != std::string::npos;
        if (!refused) {
            for (const std::string& line : presented)
                std::fprintf(stderr, "presented: %s\n", line.c_str());
        }
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fileContents(storePath()), before);
}

} // namespace
