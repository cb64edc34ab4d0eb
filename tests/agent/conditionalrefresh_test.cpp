// Runs that ask servers whether a document changed, remember why a feed
// failed, and leave alone the feeds that asked for time.
#include "refreshfixture.h"

#include "agent/fetchrules.h"

namespace {

using namespace std::chrono_literals;

// Adds readers for what a finished run stored and a counter for what it asked. The readers open a
// persistent stack of their own on every call, so they show what reached the store file and not
// objects left over from an earlier check.
class ConditionalRefreshTest : public RefreshTest {
protected:
    // Returned by value, so it outlives the stack opened here. An unknown address fails the size
    // check and gives an empty optional; so may a feed without a stored state, which is why the
    // tests assert the optional before reading through it.
    std::optional<FetchState> stateOf(const std::string& feedURL)
    {
        RSSPersistentStack stack;
        ManagedObjectContext& context = *stack.managedObjectContext();
        const std::vector<RSSFeed*> feeds = context.fetchFeedsWithFeedURL(feedURL);
        EXPECT_EQ(feeds.size(), 1u) << feedURL;
        return feeds.empty() ? std::nullopt : context.fetchStateOf(*feeds.front());
    }

    // An unknown address gives 0 without failing, the same as a feed without articles.
    std::size_t articleCount(const std::string& feedURL)
    {
        RSSPersistentStack stack;
        const std::vector<RSSFeed*> feeds = stack.managedObjectContext()->fetchFeedsWithFeedURL(feedURL);
        return feeds.empty() ? 0 : feeds.front()->items().count();
    }

    // Clears the server's counters and the recorded notices first, so the number returned, and any
    // look at the statistics or expectWholeRun afterwards, concern this one run.
    std::uint64_t requestsDuring(const QStringList& arguments)
    {
        server.reset();
        notices.clear();
        EXPECT_EQ(refresh(arguments), 0);
        return server.statistics().requests;
    }

    // Cut to whole microseconds explicitly, because chrono does not convert a finer time point to
    // a coarser one by itself.
    static Date now() { return std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now()); }
};

TEST_F(ConditionalRefreshTest, AnUnchangedDocumentIsAnsweredNotModifiedAndNotReadAgain)
{
    serve("feed.xml", rss("Kept", 3));
    const std::string feedURL = server.url("/validators/feed.xml");
    subscribe({feedURL});
    ASSERT_EQ(requestsDuring({}), 1u);
    ASSERT_EQ(articleCount(feedURL), 3u);
    const std::optional<FetchState> first = stateOf(feedURL);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->entityTag);
    EXPECT_TRUE(first->lastModified);
    EXPECT_EQ(first->httpStatus, 200);
    EXPECT_FALSE(first->unchanged);
    EXPECT_FALSE(first->error);

    // The second run sends the stored validators. The counters were reset, so one request and one
    // 304 mean that its only request was answered without a body.
    ASSERT_EQ(requestsDuring({}), 1u);
    EXPECT_EQ(server.statistics().notModified, 1u);
    expectWholeRun(1);
    const std::optional<FetchState> second = stateOf(feedURL);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->httpStatus, 304);
    EXPECT_TRUE(second->unchanged);
    EXPECT_EQ(second->entityTag, first->entityTag);
    // A 304 counts as a success, so the time moves on although nothing was read.
    EXPECT_GT(*second->lastSuccess, *first->lastSuccess);
    EXPECT_EQ(articleCount(feedURL), 3u);
    EXPECT_TRUE(temporaryFolderIsEmpty());
}

// Here the server answers 200 with the whole body each time, so "unchanged" has to be found from
// the bytes and not from the status.
TEST_F(ConditionalRefreshTest, TheSameBytesFromAServerWithoutValidatorsAreNotReadAgain)
{
    serve("feed.xml", rss("Plain", 2));
    const std::string feedURL = server.url("/feed.xml");
    subscribe({feedURL});
    ASSERT_EQ(refresh({}), 0);
    ASSERT_EQ(articleCount(feedURL), 2u);
    // Were the document read again, the article removed here would come back.
    RSSPersistentStack().managedObjectContext();
    {
        // The block ends the life of this database object before the next run starts.
        std::string error;
        sqlite::Database database = sqlite::Database::open(storePath(), error);
        ASSERT_TRUE(database.execute("DELETE FROM item WHERE title = 'Plain 0'"));
    }
    ASSERT_EQ(refresh({}), 0);
    EXPECT_EQ(articleCount(feedURL), 1u);
    EXPECT_TRUE(stateOf(feedURL)->unchanged);
    EXPECT_EQ(stateOf(feedURL)->httpStatus, 200);

    // One article was left after the deletion. Reading the new document brings back the deleted
    // one and adds another, which makes 3.
    serve("feed.xml", rss("Plain", 3));
    ASSERT_EQ(refresh({}), 0);
    EXPECT_EQ(articleCount(feedURL), 3u) << "changed bytes are read";
    EXPECT_FALSE(stateOf(feedURL)->unchanged);
}

// Entries that can never be shown are counted with the document that held
// them: the same bytes again keep the count, a new document brings its own.
TEST_F(ConditionalRefreshTest, EntriesWithoutALinkOrTitleAreCountedWithTheirDocument)
{
    // Only the first entry can be shown. The second has nothing but a self link and the third no
    // link at all, the fourth lacks a title: two without a link and one without a title, hence {2,
    // 1}.
    const std::string entries = "<entry><title>kept</title><link href='https://example.org/kept'/></entry>"
                                "<entry><title>self</title><link rel='self' href='https://example.org/self'/></entry>"
                                "<entry><title>bare</title></entry>"
                                "<entry><link href='https://example.org/untitled'/></entry>";
    serve("feed.xml", "<feed xmlns='http://www.w3.org/2005/Atom'>" + entries + "</feed>");
    const std::string feedURL = server.url("/feed.xml");
    subscribe({feedURL});
    ASSERT_EQ(refresh({}), 0);
    EXPECT_EQ(articleCount(feedURL), 1u);
    EXPECT_EQ(stateOf(feedURL)->skipped, (SkippedEntries{2, 1}));

    ASSERT_EQ(refresh({}), 0);
    EXPECT_TRUE(stateOf(feedURL)->unchanged);
    EXPECT_EQ(stateOf(feedURL)->skipped, (SkippedEntries{2, 1}));

    // A document with nothing to skip must reset the counts instead of adding to the old ones.
    serve("feed.xml", rss("Whole"));
    ASSERT_EQ(refresh({}), 0);
    EXPECT_EQ(stateOf(feedURL)->skipped, SkippedEntries{});
}

TEST_F(ConditionalRefreshTest, FailuresAreKeptAndFeedsThatWaitAreSkippedOnlyInRunsOfEveryFeed)
{
    serve("a.xml", rss("A"));
    serve("b.xml", rss("B"));
    serve("c.xml", rss("C"));
    serve("page.html", "<html><body>not a feed</body></html>");
    // The path tells the test server what to answer: status 503 with a wish for 120 seconds of
    // rest.
    const std::string asksForTime = server.url("/retry-after/120/503/a.xml");
    const std::string missing = server.url("/status/404/b.xml");
    const std::string good = server.url("/c.xml");
    // Answered like any other file; the failure comes only when the document is read.
    const std::string notAFeed = server.url("/page.html");
    subscribe({asksForTime, missing, good, notAFeed});

    // No feed has a fetch state yet, so all four are asked.
    ASSERT_EQ(requestsDuring({}), 4u);
    expectWholeRun(4);
    // Taken after the run, so the distance to notBefore is 120 seconds less the time since the
    // answer; the tolerance of 10 covers that.
    const Date first = now();
    std::optional<FetchState> state = stateOf(asksForTime);
    ASSERT_TRUE(state && state->notBefore);
    EXPECT_EQ(state->error, "503 Service Unavailable");
    EXPECT_EQ(state->httpStatus, 503);
    EXPECT_EQ(state->failureCount, 1);
    EXPECT_NEAR(std::chrono::duration<double>(*state->notBefore - first).count(), 120, 10);
    state = stateOf(missing);
    EXPECT_EQ(state->error, "404 Not Found");
    EXPECT_FALSE(state->notBefore) << "one failure is no reason to wait";
    EXPECT_EQ(stateOf(notAFeed)->error, "not a feed document");
    EXPECT_FALSE(stateOf(good)->error);
    EXPECT_TRUE(stateOf(good)->lastSuccess);

    // The server that asked for time is left alone; the others are asked
    // again, and a second failure in a row starts the back-off.
    ASSERT_EQ(requestsDuring({}), 3u);
    expectWholeRun(4);
    EXPECT_EQ(stateOf(missing)->failureCount, 2);
    EXPECT_TRUE(stateOf(missing)->notBefore);
    // Three feeds wait now: one at its server's wish, and the missing one and the page that is no
    // feed after two failures each.
    EXPECT_EQ(requestsDuring({}), 1u) << "only the good feed is asked now";
    expectWholeRun(4);

    EXPECT_EQ(requestsDuring({QString::fromStdString(asksForTime)}), 1u) << "a feed named is always fetched";
    // The option overrides the waits too, so the count of requests is back at four.
    EXPECT_EQ(requestsDuring({"--force"}), 4u);
    expectWholeRun(4);
    // Failed in the first, second and forced runs. The run that skipped the feed and the one that
    // named another left its count alone.
    EXPECT_EQ(stateOf(missing)->failureCount, 3);
}

// The feed must still be found under the address it was subscribed with; the target of the
// redirects is only noted beside it.
TEST_F(ConditionalRefreshTest, APermanentRedirectIsRecordedAndTheAddressStays)
{
    serve("moved.xml", rss("Moved"));
    const std::string feedURL = server.url("/permanent/2/moved.xml");
    subscribe({feedURL});
    ASSERT_EQ(refresh({}), 0);
    EXPECT_EQ(articleCount(feedURL), 2u) << "articles land in the feed under its own address";
    const std::optional<FetchState> state = stateOf(feedURL);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->permanentLocation, server.url("/moved.xml"));
}

} // namespace
