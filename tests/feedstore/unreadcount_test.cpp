#include "support/storefixture.h"

#include "feedstore/unreadcount.h"

namespace {

using UnreadCountTest = StoreTest;

RSSItem* addArticle(ManagedObjectContext& context, RSSFeed* feed, int number)
{
    RSSItem* item = context.insertNewItem();
    item->setTitle("Article " + std::to_string(number));
    item->setLink("https://example.org/" + std::to_string(number));
    item->setDate(Date(std::chrono::microseconds(number)));
    feed->items().add(item);
    return item;
}

RSSFeed* storedFeedWithArticles(RSSPersistentStack& stack, int articles)
{
    ManagedObjectContext& context = *stack.managedObjectContext();
    RSSFeed* feed = context.insertNewFeed();
    feed->setFeedURL("https://example.org/feed.xml");
    for (int i = 0; i < articles; ++i)
        addArticle(context, feed, i);
    updateNumberOfUnreadArticles(*feed);
    EXPECT_TRUE(stack.save());
    return feed;
}

TEST_F(UnreadCountTest, CountsTheUnreadArticlesSavedOrNotAndWritesOnlyAChange)
{
    RSSPersistentStack stack;
    ManagedObjectContext& context = *stack.managedObjectContext();
    RSSFeed* feed = context.insertNewFeed();
    feed->setFeedURL("https://example.org/feed.xml");
    std::vector<RSSItem*> items;
    for (int i = 0; i < 3; ++i) {
        RSSItem* item = context.insertNewItem();
        item->setTitle("Article " + std::to_string(i));
        item->setLink("https://example.org/" + std::to_string(i));
        item->setDate(at(i));
        feed->items().add(item);
        items.push_back(item);
    }
    EXPECT_FALSE(feed->hasNumberOfUnreadArticles());
    updateNumberOfUnreadArticles(*feed);
    EXPECT_EQ(feed->numberOfUnreadArticles(), 3) << "new articles are unread without anyone saying so";
    ASSERT_TRUE(stack.save());

    struct Case {
        int item;
        bool read;
        std::int32_t unread;
    };
    const Case marks[] = {{0, true, 2}, {1, true, 1}, {1, true, 1}, {0, false, 2}};
    for (const Case& mark : marks) {
        SCOPED_TRACE(mark.item);
        items[static_cast<std::size_t>(mark.item)]->setIsRead(mark.read);
        updateNumberOfUnreadArticles(*feed);
        EXPECT_EQ(feed->numberOfUnreadArticles(), mark.unread) << "unsaved marks count";
        ASSERT_TRUE(stack.save());
        EXPECT_EQ(queryInteger("SELECT numberOfUnreadArticles FROM feed"), mark.unread);
    }

    updateNumberOfUnreadArticles(*feed);
    EXPECT_FALSE(feed->hasChangedAttribute(RSSFeed::NumberOfUnreadArticles)) << "the same count is not written again";

    const std::unique_ptr<RSSFeed> detached = RSSFeed::makeDetached("https://example.org/feed.xml");
    detached->items().add(detached->items().makeDetachedItemRecord());
    updateNumberOfUnreadArticles(*detached);
    EXPECT_FALSE(detached->hasNumberOfUnreadArticles()) << "records without a read state count 0, as the missing value";
}

// A run holds a count taken at its start; the shelf marks an article read
// meanwhile and the run brings one new article: its recount equals what it
// holds, yet the file's count must still follow the articles.
TEST_F(UnreadCountTest, ASaveTakesEveryCountFromTheFileWhateverAnotherProcessMarked)
{
    RSSPersistentStack agent;
    RSSFeed* feed = storedFeedWithArticles(agent, 3);
    {
        RSSPersistentStack shelf;
        RSSFeed* shelfFeed = shelf.managedObjectContext()->fetchFeeds().at(0);
        shelfFeed->items().allObjects().at(0)->setIsRead(true);
        updateNumberOfUnreadArticles(*shelfFeed);
        ASSERT_TRUE(shelf.save());
    }
    addArticle(*agent.managedObjectContext(), feed, 3);
    ASSERT_TRUE(agent.managedObjectContext()->stageInsertedItems());
    updateNumberOfUnreadArticles(*feed);
    ASSERT_TRUE(agent.save());
    EXPECT_EQ(queryInteger("SELECT numberOfUnreadArticles FROM feed"), 3);
    EXPECT_EQ(feed->numberOfUnreadArticles(), 3);
}

TEST_F(UnreadCountTest, MarkingAFeedReadLeavesUnreadTheArticlesAnotherProcessAddedSince)
{
    RSSPersistentStack shelf;
    RSSFeed* feed = storedFeedWithArticles(shelf, 3);
    std::vector<RSSItem*> seen = feed->items().allObjects();
    {
        RSSPersistentStack agent;
        RSSFeed* agentFeed = agent.managedObjectContext()->fetchFeeds().at(0);
        addArticle(*agent.managedObjectContext(), agentFeed, 10);
        updateNumberOfUnreadArticles(*agentFeed);
        ASSERT_TRUE(agent.save());
    }
    seen.at(1)->setIsRead(true); // unsaved: the batch saves it first

    platform::Error error;
    ASSERT_TRUE(shelf.managedObjectContext()->markAllItemsRead({feed}, error)) << error.description;
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item WHERE isRead = 0"), 1);
    EXPECT_EQ(queryText("SELECT title FROM item WHERE isRead = 0"), "Article 10");
    EXPECT_EQ(queryInteger("SELECT numberOfUnreadArticles FROM feed"), 1);
    EXPECT_EQ(feed->numberOfUnreadArticles(), 1);
    for (const RSSItem* item : seen) {
        EXPECT_TRUE(item->isRead());
        EXPECT_FALSE(item->hasChanges()) << "the objects follow the file without a change to save";
    }
    EXPECT_FALSE(shelf.managedObjectContext()->hasChanges());
    EXPECT_EQ(queryInteger("SELECT unread FROM feed_counts"), 1);

    // The file's own counting goes on for the changes that follow.
    addArticle(*shelf.managedObjectContext(), feed, 11);
    ASSERT_TRUE(shelf.save());
    EXPECT_EQ(queryInteger("SELECT unread FROM feed_counts"), 2);
    EXPECT_EQ(queryInteger("SELECT total FROM feed_counts"), 5);
}

} // namespace
