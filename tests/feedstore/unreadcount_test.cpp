#include "support/storefixture.h"

#include "feedstore/unreadcount.h"

namespace {

using UnreadCountTest = StoreTest;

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

} // namespace
