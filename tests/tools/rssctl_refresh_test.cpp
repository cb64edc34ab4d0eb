// rssctl refresh: the agent run on feeds served on loopback, followed on the
// session bus when there is one and read back from the store when not.
#include "rssctlfixture.h"

#include "agent/rssdprogram.h"
#include "feedserver/feedserver.h"
#include "platform/system/filelock.h"

#include <QJsonObject>

namespace {

TEST_F(RssctlTest, RefreshRunsTheAgentAndShowsItsRun)
{
    TemporaryFolder served;
    TemporaryFolder runtime;
    writeFile(served / "news.xml", "<rss version='2.0'><channel><title>News &amp;amp; views</title>"
                                   "<item><title>One</title><link>https://example.org/1</link></item>"
                                   "<item><title>Two</title><link>https://example.org/2</link></item>"
                                   "</channel></rss>");
    writeFile(served / "atom.xml", "<feed xmlns='http://www.w3.org/2005/Atom'><title>Atom</title><entry><title>A</title>"
                                   "<link type='text/html' href='https://example.org/a'/></entry></feed>");
    feedserver::FeedServer server(served.path());
    ASSERT_TRUE(server.start());
    ASSERT_EQ(rssctl({"add", "--no-fetch", server.url("/news.xml"), server.url("/delay/4000/atom.xml")}).status, 0);

    const Outcome run = rssctl({"refresh"}, {"XDG_RUNTIME_DIR=" + runtime.path().string(), "LANG=C", "LC_ALL=C"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "started: 2 feeds\n"
                       "progress: 2 of 2: News & views\n"
                       "ended\n"
                       "3 new articles, 3 unread\n");
    EXPECT_EQ(count("SELECT count(*) FROM item"), 3);

    const Outcome named = rssctl({"refresh", server.url("/news.xml")}, {"XDG_RUNTIME_DIR=" + runtime.path().string()});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, "started: 1 feed\nended\n0 new articles, 3 unread\n");
    EXPECT_EQ(server.statistics().requests, 3u);

    EXPECT_EQ(rssctl({"refresh", "ftp://example.org/feed"}).status, 2);
}

TEST_F(RssctlTest, RefreshNamesEachFeedThatFailedAndExitsWithAStatusOfItsOwn)
{
    TemporaryFolder served;
    TemporaryFolder runtime;
    writeFile(served / "news.xml", "<rss version='2.0'><channel><title>News</title></channel></rss>");
    feedserver::FeedServer server(served.path());
    ASSERT_TRUE(server.start());
    const std::string news = server.url("/news.xml");
    const std::string gone = server.url("/status/404/gone.xml");
    const std::string busy = server.url("/retry-after/3600/503/news.xml");
    ASSERT_EQ(rssctl({"add", "--no-fetch", news, gone, busy}).status, 0);
    const std::vector<std::string> environment{"XDG_RUNTIME_DIR=" + runtime.path().string(), "LANG=C", "LC_ALL=C"};

    const Outcome run = rssctl({"refresh"}, environment);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("rssctl: failed: " + gone + ": 404 Not Found\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("rssctl: failed: " + busy + ": 503 Service Unavailable\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(news + ":"), std::string::npos) << "a feed that worked is not named";
    const Outcome list = rssctl({"list"}, {"COLUMNS=200"});
    EXPECT_NE(list.out.find("404 Not Found"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("503 Service Unavailable, waiting until "), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("ok"), std::string::npos) << list.out;

    // The server that asked for time is left alone, and only those asked
    // in this run are named.
    server.reset();
    const Outcome again = rssctl({"refresh"}, environment);
    EXPECT_EQ(again.status, 3);
    EXPECT_EQ(server.statistics().requests, 2u);
    EXPECT_EQ(again.err, "rssctl: failed: " + gone + ": 404 Not Found\n");

    server.reset();
    EXPECT_EQ(rssctl({"refresh", "--force"}, environment).status, 3);
    EXPECT_EQ(server.statistics().requests, 3u);

    writeFile(served / "gone.xml", "<rss version='2.0'><channel><title>Back</title></channel></rss>");
    ASSERT_EQ(rssctl({"add", "--no-fetch", server.url("/gone.xml")}).status, 0);
    EXPECT_EQ(rssctl({"refresh", news, server.url("/gone.xml")}, environment).status, 0);
}

TEST_F(RssctlTest, RefreshWhileAnotherRunGoesOnSaysSoAndStartsNone)
{
    ASSERT_EQ(rssctl({"add", "--no-fetch", "https://example.org/feed.xml"}).status, 0);
    platform::FileLock::Outcome outcome;
    const auto running = platform::FileLock::acquire(RSSDRunLockPath(), std::chrono::milliseconds(0), outcome);
    ASSERT_TRUE(running);
    const Outcome refresh = rssctl({"refresh"});
    EXPECT_EQ(refresh.status, 4);
    EXPECT_EQ(refresh.err, "rssctl: a refresh is already running\n");
    EXPECT_EQ(refresh.out, "");
}

} // namespace

namespace {

class RssctlRefreshTest : public RssctlTest {
protected:
    RssctlRefreshTest()
        : server(served.path())
    {
        writeFile(served / "news.xml", "<rss version='2.0'><channel><title>News</title>"
                                       "<item><title>One</title><link>https://example.org/1</link></item>"
                                       "<item><title>Two</title><link>https://example.org/2</link></item>"
                                       "</channel></rss>");
    }

    void SetUp() override { ASSERT_TRUE(server.start()); }

    std::vector<std::string> environment(std::vector<std::string> more = {}) const
    {
        more.push_back("XDG_RUNTIME_DIR=" + runtime.path().string());
        return more;
    }

    TemporaryFolder served;
    TemporaryFolder runtime;
    feedserver::FeedServer server;
};

TEST_F(RssctlRefreshTest, AnAddressNotSubscribedStartsNoRun)
{
    const std::string news = server.url("/news.xml");
    ASSERT_EQ(rssctl({"add", "--no-fetch", news}).status, 0);
    const std::string other = server.url("/other.xml");
    const Outcome run = rssctl({"refresh", news, other}, environment());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "rssctl: not subscribed: " + other + "\n");
    EXPECT_EQ(server.statistics().requests, 0u);

    // The stored feed is found however its scheme is written.
    const Outcome named = rssctl({"refresh", "HTTP" + news.substr(4)}, environment());
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(server.statistics().requests, 1u);
}

TEST_F(RssctlRefreshTest, WithoutASessionBusItRunsQuietlyAndSumsUpFromTheStore)
{
    const std::string news = server.url("/news.xml");
    const std::string gone = server.url("/status/404/gone.xml");
    ASSERT_EQ(rssctl({"add", "--no-fetch", news, gone}).status, 0);
    for (const char* bus : {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus", "DBUS_SESSION_BUS_ADDRESS"}) {
        SCOPED_TRACE(bus);
        const Outcome run = rssctl({"refresh"}, environment({bus}));
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err, "rssctl: failed: " + gone + ": 404 Not Found\n");
        EXPECT_EQ(run.out, std::string("refreshed 1 feed, ") +
                               (std::string(bus).find('=') != std::string::npos ? "2 new articles\n" : "0 new articles\n"));
    }
    EXPECT_EQ(count("SELECT count(*) FROM item"), 2);
}

TEST_F(RssctlRefreshTest, AnImportedTitleLastsUntilTheFirstRefresh)
{
    const std::string news = server.url("/news.xml");
    const std::string opml = "<opml version='2.0'><body><outline text='My news' xmlUrl='" + news + "'/></body></opml>";
    ASSERT_EQ(rssctl({"import", "-"}, {}, opml).status, 0);
    EXPECT_EQ(jsonOutput({"list", "--json"})[0].toObject()["title"].toString().toStdString(), "My news");
    ASSERT_EQ(rssctl({"refresh"}, environment()).status, 0);
    EXPECT_EQ(jsonOutput({"list", "--json"})[0].toObject()["title"].toString().toStdString(), "News");
}

} // namespace
