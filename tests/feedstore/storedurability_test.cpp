#include "support/storefixture.h"

#include <csignal>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using DurabilityTest = StoreTest;

constexpr int batch = 2000;

// Adds one batch of articles to the first feed and saves it.
bool saveBatch(RSSPersistentStack& stack, int round)
{
    ManagedObjectContext& context = *stack.managedObjectContext();
    RSSFeed* feed = context.fetchFeeds().at(0);
    for (int i = 0; i < batch; ++i) {
        RSSItem* item = context.insertNewItem();
        const std::string key = std::to_string(round) + "-" + std::to_string(i);
        item->setTitle("Article " + key);
        item->setLink("https://example.org/" + key);
        item->setContent(std::string(200, 'x'));
        item->setDate(Date(std::chrono::microseconds(round * batch + i)));
        feed->items().add(item);
    }
    feed->setNumberOfUnreadArticles(feed->items().countOfUnread());
    return stack.save();
}

int waitForExit(pid_t child)
{
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

void subscribeOneFeed()
{
    RSSPersistentStack stack;
    stack.managedObjectContext()->insertNewFeed()->setFeedURL("https://example.org/feed");
    ASSERT_TRUE(stack.save());
}

TEST_F(DurabilityTest, AKillDuringASaveNeverCorruptsTheFileNorKeepsHalfASave)
{
    subscribeOneFeed();
    std::mt19937 random(20261216);
    for (int attempt = 0; attempt < 12; ++attempt) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            RSSPersistentStack stack;
            for (int round = 0;; ++round)
                saveBatch(stack, attempt * 1000 + round);
        }
        usleep(std::uniform_int_distribution<useconds_t>(20'000, 250'000)(random));
        kill(child, SIGKILL);
        waitForExit(child);

        std::string error;
        sqlite::Database database = sqlite::Database::open(storePath(), error);
        sqlite::Statement check(database, "PRAGMA integrity_check");
        ASSERT_EQ(check.step(), sqlite::Statement::Step::Row);
        EXPECT_EQ(check.optionalText(0), "ok");
        EXPECT_EQ(queryInteger("SELECT count(*) FROM item") % batch, 0) << "a save lands whole or not at all";
        EXPECT_EQ(queryInteger("SELECT numberOfUnreadArticles FROM feed"), queryInteger("SELECT count(*) FROM item"));
    }
}

TEST_F(DurabilityTest, AFullDiskFailsTheSaveWithOneMessageAndLeavesTheFileAsItWas)
{
    subscribeOneFeed();
    const std::int64_t before = queryInteger("SELECT count(*) FROM item");

    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // No file of this process may grow past a few pages: the disk is "full".
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        RSSPersistentStack stack;
        const bool saved = saveBatch(stack, 1);
        const bool oneClearLine = presented.size() == 1 && presented[0].find("cannot save the feed store") == 0 &&
                                  presented[0].find(storePath()) != std::string::npos;
        _exit(!saved && oneClearLine ? 0 : 1);
    }
    const int status = waitForExit(child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), before);
    EXPECT_EQ(queryInteger("SELECT count(*) FROM feed"), 1);
}

TEST_F(DurabilityTest, ReadersReadAndWritersWaitWhileAnotherProcessSaves)
{
    subscribeOneFeed();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // A long save in another process: the write lock is held for a while.
        std::string error;
        sqlite::Database database = sqlite::Database::open(storePath(), error);
        database.execute("BEGIN IMMEDIATE");
        database.execute("UPDATE feed SET title = 'from the other process'");
        ssize_t written = write(ready[1], "x", 1);
        usleep(500'000);
        _exit(written == 1 && database.execute("COMMIT") ? 0 : 1);
    }
    char signal;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);

    RSSPersistentStack stack;
    ManagedObjectContext& context = *stack.managedObjectContext();
    RSSFeed* feed = context.fetchFeeds().at(0);
    EXPECT_EQ(feed->title(), std::nullopt) << "the reader sees the last committed state";
    feed->setAuthor("mine");
    EXPECT_TRUE(stack.save()) << "the writer waits for the lock instead of failing";
    EXPECT_TRUE(presented.empty()) << presented.front();
    EXPECT_EQ(WEXITSTATUS(waitForExit(child)), 0);
    EXPECT_EQ(queryInteger("SELECT count(*) FROM feed WHERE title = 'from the other process' AND author = 'mine'"), 1);
    close(ready[0]);
    close(ready[1]);
}

} // namespace
