// A document's merge lands all together or not at all.
#include "support/storefixture.h"

namespace {

using StagingScopeTest = StoreTest;

TEST_F(StagingScopeTest, WhatAScopeStagedLandsOnlyWhenKept)
{
    enum class End { Kept, GivenUp, Left };
    struct Case {
        const char* name;
        End end;
    };
    const Case cases[] = {{"kept", End::Kept}, {"given up", End::GivenUp}, {"left without keeping", End::Left}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder home;
        ScopedEnvironment dataHome("XDG_DATA_HOME", home.path().string());
        RSSPersistentStack stack;
        ManagedObjectContext& context = *stack.managedObjectContext();
        RSSFeed* feed = context.insertNewFeed();
        feed->setFeedURL("https://example.org/feed");
        feed->setTitle("Stored");
        feed->setNumberOfUnreadArticles(0);
        ASSERT_TRUE(stack.save());

        {
            ManagedObjectContext::StagingScope staging(context);
            feed->setTitle("Merged");
            const auto add = [&](int i) {
                RSSItem* item = context.insertNewItem();
                item->setTitle("Article " + std::to_string(i));
                feed->items().add(item);
            };
            add(1);
            add(2);
            FetchState state;
            state.digest = "new";
            context.setFetchState(*feed, state);
            ASSERT_TRUE(context.stageInsertedItems());
            add(3);
            feed->setNumberOfUnreadArticles(3);
            if (c.end == End::Kept) {
                ASSERT_TRUE(context.stageInsertedItems());
                platform::Error error;
                EXPECT_TRUE(staging.keep(error)) << error.description;
            } else if (c.end == End::GivenUp)
                staging.giveUp();
        }
        if (c.end != End::Kept)
            context.discardChangesOf(*feed);
        const bool kept = c.end == End::Kept;
        EXPECT_EQ(feed->items().count(), kept ? 3u : 0u);
        EXPECT_EQ(feed->title(), kept ? "Merged" : "Stored");
        EXPECT_EQ(context.fetchStateOf(*feed)->digest, "new") << "a state given up waits in memory again";
        ASSERT_TRUE(stack.save());
        const std::string store = home / "Corvane/RSS.sql";
        std::string error;
        sqlite::Database database = sqlite::Database::open(store, error);
        sqlite::Statement query(database, "SELECT (SELECT count(*) FROM item), title, numberOfUnreadArticles,"
                                          " (SELECT digest FROM feed_state) FROM feed");
        ASSERT_EQ(query.step(), sqlite::Statement::Step::Row);
        EXPECT_EQ(query.integer(0), kept ? 3 : 0);
        EXPECT_EQ(query.optionalText(1), kept ? "Merged" : "Stored");
        EXPECT_EQ(query.integer(2), kept ? 3 : 0);
        EXPECT_EQ(query.optionalText(3), "new");
    }
}

} // namespace
