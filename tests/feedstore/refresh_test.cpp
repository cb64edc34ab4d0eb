#include "support/storefixture.h"

#include <algorithm>

namespace {

// One stack plays the feed shelf, a second one the agent in another process.
class RefreshObjectsTest : public StoreTest {
protected:
    void SetUp() override
    {
        ManagedObjectContext& context = *agent.managedObjectContext();
        for (const char* name : {"first", "second"}) {
            RSSFeed* feed = context.insertNewFeed();
            feed->setFeedURL(std::string("https://example.org/") + name);
            feed->setTitle(name);
            for (int i = 0; i < 2; ++i) {
                RSSItem* item = context.insertNewItem();
                item->setTitle(std::string(name) + " " + std::to_string(i));
                item->setDate(at(i));
                feed->items().add(item);
            }
            feed->setNumberOfUnreadArticles(2);
        }
        ASSERT_TRUE(agent.save());
        ASSERT_EQ(shelfFeeds().size(), 2u);
        for (RSSFeed* feed : shelfFeeds())
            ASSERT_EQ(feed->items().allObjects().size(), 2u);
    }

    std::vector<RSSFeed*> shelfFeeds() { return shelf.managedObjectContext()->fetchFeeds(); }
    RSSFeed* agentFeed(std::size_t index) { return agent.managedObjectContext()->fetchFeeds().at(index); }

    static RSSItem* titled(RSSFeed* feed, const std::string& title)
    {
        for (RSSItem* item : feed->items().allObjects()) {
            if (item->title() == title)
                return item;
        }
        return nullptr;
    }

    void execute(const std::string& sql)
    {
        std::string error;
        sqlite::Database database = sqlite::Database::open(storePath(), error);
        ASSERT_TRUE(database.execute(sql.c_str())) << database.errorMessage();
    }

    RSSPersistentStack agent;
    RSSPersistentStack shelf;
};

TEST_F(RefreshObjectsTest, PicksUpWhatAnotherProcessSavedKeepingTheSameObjects)
{
    RSSFeed* feed = shelfFeeds().at(0);
    RSSItem* old = titled(feed, "first 0");

    RSSFeed* theirs = agentFeed(0);
    theirs->setTitle("renamed");
    titled(theirs, "first 0")->setIsRead(true);
    titled(theirs, "first 1")->setIsRead(true);
    RSSItem* added = agent.managedObjectContext()->insertNewItem();
    added->setTitle("first new");
    theirs->items().add(added);
    theirs->setNumberOfUnreadArticles(1);
    agent.managedObjectContext()->insertNewFeed()->setFeedURL("https://example.org/third");
    ASSERT_TRUE(agent.save());

    ASSERT_EQ(feed->items().allObjects().size(), 2u) << "loaded articles are not read again by themselves";
    shelf.managedObjectContext()->refreshAllObjects();

    EXPECT_EQ(feed->title(), "renamed");
    EXPECT_EQ(feed->numberOfUnreadArticles(), 1);
    EXPECT_TRUE(old->isRead());
    EXPECT_EQ(titled(feed, "first 0"), old) << "objects stay uniqued by row";
    EXPECT_EQ(feed->items().allObjects().size(), 3u);
    EXPECT_NE(titled(feed, "first new"), nullptr);
    EXPECT_EQ(shelfFeeds().size(), 3u);
    EXPECT_FALSE(shelf.managedObjectContext()->hasChanges()) << "what was read is no change to save";
}

TEST_F(RefreshObjectsTest, UnsavedChangesWinUntilSavedAndOnlyTheyAreWritten)
{
    RSSFeed* feed = shelfFeeds().at(0);
    RSSItem* item = titled(feed, "first 0");
    item->setIsRead(true);
    feed->setAuthor("shelf");

    RSSFeed* theirs = agentFeed(0);
    theirs->setTitle("agent title");
    titled(theirs, "first 0")->setContent("agent body");
    ASSERT_TRUE(agent.save());

    shelf.managedObjectContext()->refreshAllObjects();
    EXPECT_TRUE(item->isRead());
    EXPECT_EQ(feed->author(), "shelf");
    EXPECT_EQ(item->content(), std::nullopt) << "an object with unsaved changes is not read again";
    EXPECT_EQ(titled(feed, "first 1")->content(), std::nullopt);

    ASSERT_TRUE(shelf.save());
    EXPECT_EQ(queryInteger("SELECT count(*) FROM feed WHERE title = 'agent title' AND author = 'shelf'"), 1);
    EXPECT_EQ(queryText("SELECT content FROM item WHERE title = 'first 0' AND isRead = 1"), "agent body");
}

TEST_F(RefreshObjectsTest, RowsDeletedElsewhereAreGoneButTheirObjectsStayUsable)
{
    const std::vector<RSSFeed*> feeds = shelfFeeds();
    RSSFeed* deletedFeed = feeds.at(0);
    RSSItem* itemOfDeletedFeed = titled(deletedFeed, "first 0");
    RSSItem* deletedItem = titled(feeds.at(1), "second 0");
    RSSItem* kept = titled(feeds.at(1), "second 1");
    // Unsaved work that the deletion makes impossible to keep.
    deletedItem->setIsRead(true);
    RSSItem* unsaved = shelf.managedObjectContext()->insertNewItem();
    unsaved->setTitle("unsaved");
    deletedFeed->items().add(unsaved);

    agent.managedObjectContext()->deleteFeed(agentFeed(0));
    ASSERT_TRUE(agent.save());
    execute("DELETE FROM item WHERE title = 'second 0'");

    shelf.managedObjectContext()->refreshAllObjects();
    for (const ManagedObject* object :
         std::initializer_list<const ManagedObject*>{deletedFeed, itemOfDeletedFeed, deletedItem, unsaved})
        EXPECT_TRUE(object->isDeleted());
    EXPECT_FALSE(kept->isDeleted());
    EXPECT_EQ(deletedFeed->title(), "first") << "a gone object still answers";
    EXPECT_EQ(shelfFeeds(), std::vector<RSSFeed*>{feeds.at(1)});
    EXPECT_EQ(feeds.at(1)->items().allObjects(), std::vector<RSSItem*>{kept});
    EXPECT_FALSE(shelf.managedObjectContext()->hasChanges());
    EXPECT_TRUE(shelf.save());
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), 1);
}

// The agent's run holds new articles for both feeds while the shelf (or
// rssctl) removes one: the run's save keeps the other feed's articles.
TEST_F(RefreshObjectsTest, AFeedRemovedDuringARunLosesNothingElse)
{
    ManagedObjectContext& context = *agent.managedObjectContext();
    for (std::size_t index : {0u, 1u}) {
        RSSFeed* feed = agentFeed(index);
        RSSItem* item = context.insertNewItem();
        item->setTitle(feed->title().value_or("") + " new");
        item->setDate(at(10));
        feed->items().add(item);
        feed->setTitle(feed->title().value_or("") + " renamed");
        feed->setNumberOfUnreadArticles(3);
    }
    ASSERT_TRUE(context.stageInsertedItems());

    RSSFeed* removed = shelfFeeds().at(0);
    shelf.managedObjectContext()->deleteFeed(removed);
    ASSERT_TRUE(shelf.save());
    execute("UPDATE feed SET author = 'elsewhere' WHERE title = 'second'");

    ASSERT_TRUE(agent.save());
    EXPECT_EQ(queryInteger("SELECT count(*) FROM feed"), 1);
    EXPECT_EQ(queryText("SELECT title || ' ' || author FROM feed"), "second renamed elsewhere");
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item WHERE title = 'second new'"), 1);
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), 3);
    EXPECT_EQ(queryInteger("SELECT numberOfUnreadArticles FROM feed"), 3);
}

} // namespace
