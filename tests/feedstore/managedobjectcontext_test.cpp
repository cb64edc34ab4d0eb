#include "support/storefixture.h"

#include "feedstore/entitymappings.h"

namespace {

using ContextTest = StoreTest;

RSSFeed* subscribe(ManagedObjectContext& context, const std::string& feedURL)
{
    RSSFeed* feed = context.insertNewFeed();
    feed->setFeedURL(feedURL);
    return feed;
}

RSSItem* addItem(ManagedObjectContext& context, RSSFeed* feed, const std::string& title, const std::string& link,
                 Date date)
{
    RSSItem* item = context.insertNewItem();
    item->setTitle(title);
    item->setLink(link);
    item->setDate(date);
    feed->items().add(item);
    return item;
}

TEST_F(ContextTest, EveryAttributeComesBackFromTheFileAsItWasSaved)
{
    const Date pubDate = at(1'700'000'000'123'456);
    {
        RSSPersistentStack stack;
        ManagedObjectContext& context = *stack.managedObjectContext();
        RSSFeed* feed = subscribe(context, "https://example.org/feed.xml");
        feed->setTitle("Caf\u00e9 \u65e5\u672c");
        feed->setLink("https://example.org/");
        feed->setPubDate(pubDate);
        feed->setLastBuildDate(at(-86'400'000'001));
        feed->setAuthor("Ann");
        feed->setContent("");
        RSSItem* item = addItem(context, feed, "First", "https://example.org/1", pubDate);
        item->setContent("<p>Body</p>");
        item->setAuthor("Bob");
        addItem(context, feed, "Second", "https://example.org/2", at(1));
        EXPECT_EQ(item->channel(), feed);
        ASSERT_TRUE(stack.save());
        EXPECT_FALSE(context.hasChanges());
        EXPECT_NE(feed->rowID(), 0);
    }

    RSSPersistentStack other;
    const std::vector<RSSFeed*> feeds = other.managedObjectContext()->fetchFeeds();
    ASSERT_EQ(feeds.size(), 1u);
    RSSFeed& feed = *feeds[0];
    EXPECT_EQ(feed.feedURL(), "https://example.org/feed.xml");
    EXPECT_EQ(feed.title(), "Caf\u00e9 \u65e5\u672c");
    EXPECT_EQ(feed.link(), "https://example.org/");
    EXPECT_EQ(feed.pubDate(), pubDate) << "dates keep every microsecond";
    EXPECT_EQ(feed.lastBuildDate(), at(-86'400'000'001));
    EXPECT_EQ(feed.author(), "Ann");
    EXPECT_EQ(feed.content(), "") << "empty is not missing";
    EXPECT_FALSE(feed.hasNumberOfUnreadArticles());
    EXPECT_EQ(feed.numberOfUnreadArticles(), 0);

    std::vector<RSSItem*> items = feed.items().allObjects();
    ASSERT_EQ(items.size(), 2u);
    std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->title() < b->title(); });
    EXPECT_EQ(items[0]->title(), "First");
    EXPECT_EQ(items[0]->link(), "https://example.org/1");
    EXPECT_EQ(items[0]->date(), pubDate);
    EXPECT_EQ(items[0]->content(), "<p>Body</p>");
    EXPECT_EQ(items[0]->author(), "Bob");
    EXPECT_EQ(items[0]->channel(), &feed);
    EXPECT_FALSE(items[0]->isRead()) << "new articles are unread without anyone saying so";
    EXPECT_EQ(items[1]->content(), std::nullopt);
    EXPECT_EQ(feed.items().countOfUnread(), 2);
    EXPECT_EQ(feed.items().allObjects(), feed.items().allObjects()) << "objects are uniqued by row";
}

TEST_F(ContextTest, TheRowMappingsNameEveryColumnOfTheirTablesInOrder)
{
    RSSPersistentStack stack;
    ASSERT_TRUE(stack.managedObjectContext());
    const auto names = [](const auto& mapping) {
        std::string text = "id";
        for (const auto& column : mapping.columns())
            text += "," + std::string(column.column);
        return text;
    };
    EXPECT_EQ(queryText("SELECT group_concat(name, ',') FROM pragma_table_info('feed')"), names(EntityMappings::feed()));
    EXPECT_EQ(queryText("SELECT group_concat(name, ',') FROM pragma_table_info('item')"), names(EntityMappings::item()));
}

TEST_F(ContextTest, FeedsAreFoundByTheirExactAddressInTheOrderStored)
{
    RSSPersistentStack stack;
    ManagedObjectContext& context = *stack.managedObjectContext();
    RSSFeed* first = subscribe(context, "https://example.org/feed");
    subscribe(context, "https://example.org/feed/");
    subscribe(context, "https://EXAMPLE.org/feed");
    ASSERT_TRUE(stack.save());
    RSSFeed* twin = subscribe(context, "https://example.org/feed");

    EXPECT_EQ(context.fetchFeedsWithFeedURL("https://example.org/feed"), (std::vector<RSSFeed*>{first, twin}));
    EXPECT_TRUE(context.fetchFeedsWithFeedURL("https://example.org/fee").empty());
    EXPECT_EQ(context.fetchFeeds().size(), 4u);
    EXPECT_EQ(context.fetchFeeds().front(), first);
}

TEST_F(ContextTest, ASaveWritesOnlyWhatChangedSoAConcurrentMarkAsReadSurvives)
{
    RSSPersistentStack agent;
    ManagedObjectContext& context = *agent.managedObjectContext();
    RSSFeed* feed = subscribe(context, "https://example.org/feed");
    RSSItem* item = addItem(context, feed, "Old", "https://example.org/old", at(10));
    ASSERT_TRUE(agent.save());
    ASSERT_EQ(feed->items().countOfUnread(), 1);

    // Another process (the feed shelf) marks the article read and renames the feed.
    {
        RSSPersistentStack shelf;
        RSSFeed* shelfFeed = shelf.managedObjectContext()->fetchFeeds().at(0);
        shelfFeed->items().allObjects().at(0)->setIsRead(true);
        shelfFeed->setAuthor("Shelf");
        ASSERT_TRUE(shelf.save());
    }

    // The agent, still holding its stale objects, changes other attributes.
    feed->setTitle("Agent");
    item->setContent("body");
    addItem(context, feed, "New", "https://example.org/new", at(20));
    ASSERT_TRUE(agent.save());

    EXPECT_EQ(queryInteger("SELECT isRead FROM item WHERE title = 'Old'"), 1);
    EXPECT_EQ(queryInteger("SELECT count(*) FROM feed WHERE author = 'Shelf' AND title = 'Agent'"), 1);
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item WHERE channel = " + std::to_string(feed->rowID())), 2);
}

TEST_F(ContextTest, SettingAnEqualValueIsNoChange)
{
    RSSPersistentStack stack;
    ManagedObjectContext& context = *stack.managedObjectContext();
    RSSFeed* feed = subscribe(context, "https://example.org/feed");
    feed->setTitle("Same");
    ASSERT_TRUE(stack.save());
    feed->setTitle("Same");
    feed->setNumberOfUnreadArticles(0);
    EXPECT_FALSE(feed->hasChangedAttribute(RSSFeed::Title));
    EXPECT_TRUE(feed->hasChangedAttribute(RSSFeed::NumberOfUnreadArticles)) << "0 differs from missing";
}

TEST_F(ContextTest, RepeatsAreFoundAmongStoredAndUnsavedArticles)
{
    RSSPersistentStack stack;
    ManagedObjectContext& context = *stack.managedObjectContext();
    RSSFeed* feed = subscribe(context, "https://example.org/feed");
    RSSFeed* neighbour = subscribe(context, "https://example.org/other");
    addItem(context, feed, "Stored", "https://example.org/stored", at(100));
    addItem(context, neighbour, "Elsewhere", "https://example.org/elsewhere", at(300));
    RSSItem* untitled = context.insertNewItem();
    untitled->setLink("https://example.org/untitled");
    feed->items().add(untitled);
    ASSERT_TRUE(stack.save());
    addItem(context, feed, "Pending", "https://example.org/pending", at(200));

    struct Case {
        const char* title;
        const char* link;
        std::int64_t date;
        bool repeats;
    };
    const Case cases[] = {
        {"Stored", "https://example.org/x", 1, true},
        {"x", "https://example.org/stored", 1, true},
        {"x", "https://example.org/x", 100, true},
        {"Pending", "https://example.org/x", 1, true},
        {"x", "https://example.org/pending", 1, true},
        {"x", "https://example.org/x", 200, true},
        {"x", "https://example.org/untitled", 1, true},
        {"", "https://example.org/x", 1, false},
        {"Elsewhere", "https://example.org/elsewhere", 300, false},
        {"stored", "https://example.org/Stored", 101, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(feed->items().containsItemWithTitleLinkOrDate(c.title, c.link, at(c.date)), c.repeats)
            << c.title << " " << c.link << " " << c.date;
}

TEST_F(ContextTest, TheStoreAnswersRepeatsAndUnreadCountsThroughIndexes)
{
    RSSPersistentStack stack;
    stack.managedObjectContext();
    std::string error;
    sqlite::Database database = sqlite::Database::open(storePath(), error);
    const char* queries[] = {
        "SELECT EXISTS (SELECT 1 FROM item WHERE channel = 1 AND title = 'a')"
        " OR EXISTS (SELECT 1 FROM item WHERE channel = 1 AND link = 'b')"
        " OR EXISTS (SELECT 1 FROM item WHERE channel = 1 AND date = 3)",
        "SELECT unread FROM feed_counts WHERE channel = 1",
        "SELECT id FROM feed WHERE feedURL = 'x'",
    };
    for (const char* query : queries) {
        sqlite::Statement plan(database, std::string("EXPLAIN QUERY PLAN ") + query);
        ASSERT_TRUE(plan) << query;
        while (plan.step() == sqlite::Statement::Step::Row) {
            const std::string detail = plan.optionalText(3).value_or("");
            EXPECT_EQ(detail.find("SCAN item"), std::string::npos) << query << ": " << detail;
            EXPECT_EQ(detail.find("SCAN feed"), std::string::npos) << query << ": " << detail;
        }
    }
}

TEST_F(ContextTest, TheFilesArticleCountsFollowEveryChange)
{
    RSSPersistentStack stack;
    ManagedObjectContext& context = *stack.managedObjectContext();
    RSSFeed* one = subscribe(context, "https://example.org/one");
    RSSFeed* two = subscribe(context, "https://example.org/two");
    RSSItem* moved = addItem(context, one, "a", "https://example.org/a", at(1));
    RSSItem* read = addItem(context, one, "b", "https://example.org/b", at(2));
    addItem(context, two, "c", "https://example.org/c", at(3));
    ASSERT_TRUE(stack.save());
    read->setIsRead(true);
    two->items().add(moved);
    ASSERT_TRUE(stack.save());
    RSSFeed* three = subscribe(context, "https://example.org/three");
    addItem(context, three, "d", "https://example.org/d", at(4));
    context.deleteFeed(two);
    ASSERT_TRUE(stack.save());

    EXPECT_EQ(queryInteger("SELECT count(*) FROM feed_counts c WHERE total != (SELECT count(*) FROM item i"
                           " WHERE i.channel = c.channel) OR unread != (SELECT count(*) FROM item i"
                           " WHERE i.channel = c.channel AND isRead = 0)"),
              0);
    EXPECT_EQ(queryInteger("SELECT count(*) FROM feed_counts"), 2) << "a deleted feed leaves no counts behind";
    EXPECT_EQ(one->items().count(), 1u);
    EXPECT_EQ(one->items().countOfUnread(), 0);
    EXPECT_EQ(three->items().countOfUnread(), 1);
}

TEST_F(ContextTest, UnreadCountsFollowUnsavedChanges)
{
    RSSPersistentStack stack;
    ManagedObjectContext& context = *stack.managedObjectContext();
    RSSFeed* feed = subscribe(context, "https://example.org/feed");
    RSSItem* a = addItem(context, feed, "a", "https://example.org/a", at(1));
    RSSItem* b = addItem(context, feed, "b", "https://example.org/b", at(2));
    EXPECT_EQ(feed->items().countOfUnread(), 2);
    b->setIsRead(true);
    EXPECT_EQ(feed->items().countOfUnread(), 1);
    ASSERT_TRUE(stack.save());
    EXPECT_EQ(feed->items().countOfUnread(), 1);

    a->setIsRead(true);
    EXPECT_EQ(feed->items().countOfUnread(), 0);
    b->setIsRead(false);
    addItem(context, feed, "c", "https://example.org/c", at(3));
    EXPECT_EQ(feed->items().countOfUnread(), 2);
    EXPECT_EQ(feed->items().count(), 3u);
    ASSERT_TRUE(stack.save());
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item WHERE isRead = 0"), 2);
}

TEST_F(ContextTest, DetachedRecordsLiveOutsideAnyStore)
{
    std::unique_ptr<RSSFeed> feed = RSSFeed::makeDetached("https://example.org/feed");
    EXPECT_TRUE(feed->isDetached());
    EXPECT_EQ(feed->feedURL(), "https://example.org/feed");
    RSSItem* item = feed->items().makeDetachedItemRecord();
    EXPECT_FALSE(feed->items().contains(item)) << "made, not yet added";
    item->setTitle("t");
    item->setLink("l");
    item->setDate(at(5));
    feed->items().add(item);
    EXPECT_EQ(item->channel(), feed.get());
    EXPECT_EQ(feed->items().count(), 1u);
    EXPECT_TRUE(feed->items().containsItemWithTitleLinkOrDate("t", "-", at(0)));
    EXPECT_FALSE(item->hasIsRead());
    EXPECT_EQ(feed->items().countOfUnread(), 0) << "records without a read state are not counted";
}

TEST_F(ContextTest, DeletingAFeedDeletesItsArticles)
{
    RSSPersistentStack stack;
    ManagedObjectContext& context = *stack.managedObjectContext();
    RSSFeed* gone = subscribe(context, "https://example.org/gone");
    RSSFeed* kept = subscribe(context, "https://example.org/kept");
    addItem(context, gone, "a", "https://example.org/a", at(1));
    addItem(context, kept, "b", "https://example.org/b", at(2));
    ASSERT_TRUE(stack.save());
    addItem(context, gone, "c", "https://example.org/c", at(3));

    context.deleteFeed(gone);
    EXPECT_EQ(context.fetchFeeds(), std::vector<RSSFeed*>{kept});
    ASSERT_TRUE(stack.save());
    EXPECT_EQ(queryInteger("SELECT count(*) FROM feed"), 1);
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), 1);
    EXPECT_TRUE(gone->isDeleted()) << "a caller's pointer stays valid";

    RSSFeed* again = subscribe(context, "https://example.org/gone");
    ASSERT_TRUE(stack.save());
    EXPECT_GT(again->rowID(), gone->rowID()) << "rows are never reused";
}

} // namespace

namespace {

TEST_F(ContextTest, StagedArticlesLeaveMemoryButCountUntilTheSaveWritesThem)
{
    RSSPersistentStack stack;
    ManagedObjectContext& context = *stack.managedObjectContext();
    RSSFeed* feed = subscribe(context, "https://example.org/feed");
    RSSFeed* gone = subscribe(context, "https://example.org/gone");
    addItem(context, feed, "stored", "https://example.org/stored", at(1));
    ASSERT_TRUE(stack.save());

    addItem(context, feed, "staged", "https://example.org/staged", at(2));
    addItem(context, gone, "discarded", "https://example.org/discarded", at(3));
    ASSERT_TRUE(context.stageInsertedItems());
    EXPECT_EQ(feed->items().allObjects().size(), 1u) << "staged articles are no longer in memory";
    EXPECT_EQ(feed->items().count(), 2u);
    EXPECT_EQ(feed->items().countOfUnread(), 2);
    EXPECT_TRUE(feed->items().containsItemWithTitleLinkOrDate("staged", "-", at(0)));
    EXPECT_TRUE(feed->items().containsItemWithTitleLinkOrDate("-", "https://example.org/staged", at(0)));
    EXPECT_TRUE(feed->items().containsItemWithTitleLinkOrDate("-", "-", at(2)));
    EXPECT_FALSE(gone->items().containsItemWithTitleLinkOrDate("staged", "-", at(0)));
    EXPECT_TRUE(context.hasChanges());
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), 1) << "nothing reaches the file before the save";

    context.deleteFeed(gone);
    ASSERT_TRUE(stack.save());
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), 2);
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item WHERE title = 'discarded'"), 0);
    EXPECT_EQ(feed->items().count(), 2u) << "counted once, from the file, after the save";
}

TEST_F(ContextTest, TheUnreadCountIsWrittenAsTheFileHoldsItAtTheSave)
{
    RSSPersistentStack agent;
    ManagedObjectContext& context = *agent.managedObjectContext();
    RSSFeed* feed = subscribe(context, "https://example.org/feed");
    addItem(context, feed, "old", "https://example.org/old", at(1));
    feed->setNumberOfUnreadArticles(feed->items().countOfUnread());
    ASSERT_TRUE(agent.save());

    // A refresh counts two unread articles...
    addItem(context, feed, "new", "https://example.org/new", at(2));
    ASSERT_TRUE(context.stageInsertedItems());
    feed->setNumberOfUnreadArticles(feed->items().countOfUnread());
    ASSERT_EQ(feed->numberOfUnreadArticles(), 2);

    // ...then a person reads the old one in the shelf before the run saves.
    {
        RSSPersistentStack shelf;
        shelf.managedObjectContext()->fetchFeeds().at(0)->items().allObjects().at(0)->setIsRead(true);
        ASSERT_TRUE(shelf.save());
    }
    ASSERT_TRUE(agent.save());
    EXPECT_EQ(queryInteger("SELECT numberOfUnreadArticles FROM feed"), 1);
    EXPECT_EQ(feed->numberOfUnreadArticles(), 1);
    EXPECT_EQ(queryInteger("SELECT isRead FROM item WHERE title = 'old'"), 1);
}

} // namespace
