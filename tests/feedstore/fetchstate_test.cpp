#include "support/storefixture.h"

#include "feedstore/managedobjectmodel.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class FetchStateTest : public StoreTest {
protected:
    // The store as an earlier version of the programs left it.
    void writeFormat1Store(const std::string& extraSQL = {})
    {
        std::filesystem::create_directories(folder / "Corvane");
        std::ifstream dump(FORMAT1_DUMP);
        std::stringstream text;
        text << dump.rdbuf();
        execute(text.str() + extraSQL);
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
