/*
 * Runs the real refresh program against a local test server and checks its three visible results:
 * the notices on the bus, the load on the server and the contents of the store. Feeds are usually
 * subscribed first and then refreshed by a run without arguments, while addresses given as
 * arguments are fetched without being subscribed. Delayed answers keep a run going long enough for
 * a progress notice, or for the test to kill it or change the store meanwhile. Those timings
 * depend on each other, so a delay should not be changed alone.
 */
#include "refreshfixture.h"

#include <csignal>
#include <fstream>
#include <set>

namespace {

// Has to be registered before the tests start, hence a static; GoogleTest takes ownership of it.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

TEST_F(RefreshTest, TenFeedsFourAtATimeWithCoalescedProgress)
{
    setLimit("4");
    std::vector<std::string> feedURLs;
    for (int i = 0; i < 10; ++i) {
        serve("feed" + std::to_string(i) + ".xml", rss("Feed" + std::to_string(i)));
        // With four slots and 1.5 seconds per answer, downloads end at about 1.5, 3 and 4.5
        // seconds.
        feedURLs.push_back(server.url("/delay/1500/feed" + std::to_string(i) + ".xml"));
    }
    subscribe(feedURLs);
    ASSERT_EQ(refresh({}), 0);

    expectWholeRun(10);
    EXPECT_EQ(server.maxConnections(), 4);
    EXPECT_EQ(server.statistics().requests, 10u);
    const std::vector<Notice> progress = named(RSSDFeedProgressRefresh);
    ASSERT_GE(progress.size(), 1u) << "the run lasts longer than the first download plus two seconds";
    // The first notice comes two seconds after the first download, at about 3.5 seconds, when two
    // rounds of four are done. Five or more proves that the slots were filled again before the
    // notice.
    EXPECT_GE(progress.front().userInfo.value(RSSDProgressKey).toInt(), 5) << "a freed slot is refilled at once";
    std::set<QString> titles;
    int lastProgress = 0;
    for (std::size_t i = 0; i < progress.size(); ++i) {
        const int value = progress[i].userInfo.value(RSSDProgressKey).toInt();
        EXPECT_GE(value, lastProgress);
        EXPECT_LE(value, 10);
        lastProgress = value;
        // Progress is a running total, but each notice carries only titles not sent before.
        for (const QString& title : progress[i].userInfo.value(RSSDRefreshedTitlesKey).toStringList())
            EXPECT_TRUE(titles.insert(title).second) << "sent twice: " << title.toStdString();
        if (i > 0) {
            // The notices are two seconds apart; the 100 milliseconds of slack allow for delays on
            // the way here.
            EXPECT_GE(progress[i].at - progress[i - 1].at, std::chrono::milliseconds(1900));
        }
    }
    // The last two downloads end at about 4.5 seconds and the run with them, before another notice
    // is due.
    EXPECT_LT(titles.size(), 10u) << "titles of the last downloads are never sent";
    // Ten feeds with two articles each, all of them unread.
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), 20);
    EXPECT_EQ(queryInteger("SELECT sum(numberOfUnreadArticles) FROM feed"), 20);
    EXPECT_TRUE(temporaryFolderIsEmpty());
}

// A progress notice is due only two seconds after the first download, and this run is over before
// that.
TEST_F(RefreshTest, RunsWithOneOrNoFeedEndWithoutProgress)
{
    serve("one.xml", rss("One"));
    ASSERT_EQ(refresh({QString::fromStdString(server.url("/one.xml"))}), 0);
    expectWholeRun(1);
    EXPECT_TRUE(named(RSSDFeedProgressRefresh).empty());

    notices.clear();
    // The run above fetched an address nobody had subscribed to. That the store is still empty
    // shows that naming a feed does not add it.
    ASSERT_EQ(refresh({}), 0) << "an empty store: nothing to refresh";
    expectWholeRun(0);
    // The start and the end, nothing between them.
    EXPECT_EQ(notices.size(), 2u);
}

// Texts that are no address are left out of the run (arguments_test.cpp).
TEST_F(RefreshTest, EqualAddressesCollapse)
{
    // Three arguments with two different addresses make a run of two. The missing document is
    // requested too, so the server also counts two.
    serve("one.xml", rss("One"));
    const QString address = QString::fromStdString(server.url("/one.xml"));
    const QString other = QString::fromStdString(server.url("/missing.xml"));
    ASSERT_EQ(refresh({address, other, address}), 0);
    expectWholeRun(2);
    EXPECT_EQ(server.statistics().requests, 2u);
}

TEST_F(RefreshTest, FailedDownloadsEndTheRunAndTheStoreIsStillSaved)
{
    setLimit("1");
    std::vector<std::string> feedURLs;
    for (const char* path : {"/status/404/a.xml", "/status/500/b.xml", "/missing.xml", "/redirect/loop/c.xml"})
        feedURLs.push_back(server.url(path));
    // Nothing is expected to listen on this port, so the connection itself fails and the test
    // server never sees it. The feed still counts in the run of five.
    feedURLs.push_back("http://127.0.0.1:1/refused.xml");
    subscribe(feedURLs);
    ASSERT_EQ(refresh({}), 0);
    expectWholeRun(5);
    EXPECT_LE(server.maxConnections(), 1);
    // Whether a progress notice is sent depends on how long the failures take, so none is
    // required; one that comes must not name a failed feed.
    for (const Notice& notice : named(RSSDFeedProgressRefresh))
        EXPECT_TRUE(notice.userInfo.value(RSSDRefreshedTitlesKey).toStringList().isEmpty());
    EXPECT_TRUE(temporaryFolderIsEmpty());
}

TEST_F(RefreshTest, DocumentsWithoutAnRSSChannelTitleAreReportedUntitled)
{
    serve("atom.xml", "<feed xmlns='http://www.w3.org/2005/Atom'><title>Atom</title></feed>");
    serve("broken.xml", "<rss><channel><title>cut");
    serve("slow.xml", rss("Slow"));
    // The slow feed holds the run open past the two seconds after which the first notice is sent,
    // with the other two in it. It ends at about 3.5 seconds, before a second notice is due, so
    // there is exactly one.
    const QStringList arguments{QString::fromStdString(server.url("/atom.xml")),
                                QString::fromStdString(server.url("/broken.xml")),
                                QString::fromStdString(server.url("/delay/3500/slow.xml"))};
    subscribe({server.url("/atom.xml")});

    for (const auto& [language, untitled] : {std::pair{"C", "Untitled"}, {"de_DE.UTF-8", "Ohne Titel"}, {"ja_JP.UTF-8", "無題"}}) {
        // New bytes each time: an unchanged document is not read again, and
        // is reported under the title stored for its feed.
        serve("atom.xml", std::string("<feed xmlns='http://www.w3.org/2005/Atom'><title>Atom</title><!--") + language +
                              "--></feed>");
        notices.clear();
        // LC_ALL takes precedence over LANG, so both are set and the caller's own locale cannot
        // decide the language.
        ASSERT_EQ(refresh(arguments, {QString("LANG=") + language, QString("LC_ALL=") + language}), 0);
        const std::vector<Notice> progress = named(RSSDFeedProgressRefresh);
        ASSERT_EQ(progress.size(), 1u) << language;
        // One for the Atom document and one for the broken one. Both read the same, so the order
        // of the downloads does not matter.
        EXPECT_EQ(progress[0].userInfo.value(RSSDRefreshedTitlesKey).toStringList(),
                  (QStringList{QString::fromUtf8(untitled), QString::fromUtf8(untitled)}))
            << language;
    }
    EXPECT_EQ(queryInteger("SELECT count(*) FROM feed WHERE title = 'Atom'"), 1) << "the store keeps the feed's own title";
}

// A run keeps its changes in memory and writes them at the end. The first half kills a run after a
// merge and expects the old file; the second lets another writer save in the middle and expects
// both changes to remain.
TEST_F(RefreshTest, AKilledRunWritesNothingAndAMarkAsReadDuringARunSurvives)
{
    serve("fast.xml", rss("Fast", 3));
    serve("slow.xml", rss("Slow"));
    subscribe({server.url("/fast.xml")});
    ASSERT_EQ(refresh({}), 0);
    ASSERT_EQ(queryInteger("SELECT count(*) FROM item"), 3);

    // More articles arrive, and one feed answers slowly.
    serve("fast.xml", rss("Fast", 5));
    // The five seconds leave time to act between the first progress notice and the end of the run.
    subscribe({server.url("/delay/5000/slow.xml")});
    {
        // Started directly, because the test has to act while the program is still running.
        QProcess rssd;
        rssd.setProgram(RSSD_PROGRAM);
        rssd.start();
        ASSERT_TRUE(waitUntil([&] { return !named(RSSDFeedProgressRefresh).empty(); }))
            << "the fast feed has been merged";
        ::kill(static_cast<pid_t>(rssd.processId()), SIGKILL);
        rssd.waitForFinished();
    }
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), 3) << "nothing of a killed run reaches the file";
    EXPECT_EQ(queryText("PRAGMA integrity_check"), "ok");

    // The progress notice of the killed run would otherwise end the next wait at once.
    notices.clear();
    QProcess rssd;
    rssd.setProgram(RSSD_PROGRAM);
    rssd.start();
    ASSERT_TRUE(waitUntil([&] { return !named(RSSDFeedProgressRefresh).empty(); }));
    {
        // A person reads an article in the shelf while the run goes on.
        RSSPersistentStack shelf;
        // The file still holds the three old articles here, as the run has not saved its merge.
        RSSFeed* feed = shelf.managedObjectContext()->fetchFeedsWithFeedURL(server.url("/fast.xml")).at(0);
        for (RSSItem* item : feed->items().allObjects()) {
            if (item->title() == "Fast 0")
                item->setIsRead(true);
        }
        ASSERT_TRUE(shelf.save());
    }
    ASSERT_TRUE(waitUntil([&] { return rssd.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
    EXPECT_EQ(rssd.exitCode(), 0);
    // Five fast articles and two slow ones; the killed run left neither gaps nor duplicates.
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), 7);
    EXPECT_EQ(queryInteger("SELECT isRead FROM item WHERE title = 'Fast 0'"), 1);
    // Five articles less the one read. The run must not write back a count of 5 from before the
    // other save.
    EXPECT_EQ(queryInteger("SELECT numberOfUnreadArticles FROM feed WHERE feedURL LIKE '%fast.xml'"), 4);
}

// The run has already merged the fast feed in memory when it vanishes from the file. Its save must
// neither fail on that nor bring the feed or its articles back.
TEST_F(RefreshTest, AFeedRemovedDuringARunTakesOnlyItsOwnArticles)
{
    serve("fast.xml", rss("Fast", 3));
    serve("slow.xml", rss("Slow"));
    subscribe({server.url("/fast.xml"), server.url("/delay/3000/slow.xml")});
    QProcess rssd;
    rssd.setProgram(RSSD_PROGRAM);
    rssd.start();
    ASSERT_TRUE(waitUntil([&] { return !named(RSSDFeedProgressRefresh).empty(); }))
        << "the fast feed has been merged";
    {
        // A person unsubscribes the fast feed while the slow one downloads.
        RSSPersistentStack other;
        ManagedObjectContext& context = *other.managedObjectContext();
        // at(0) throws if the feed is not there, so a broken setup shows up here and not in the
        // counts below.
        context.deleteFeed(context.fetchFeedsWithFeedURL(server.url("/fast.xml")).at(0));
        ASSERT_TRUE(other.save());
    }
    ASSERT_TRUE(waitUntil([&] { return rssd.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
    EXPECT_EQ(rssd.exitCode(), 0) << rssd.readAllStandardError().toStdString();
    EXPECT_EQ(queryInteger("SELECT count(*) FROM feed"), 1);
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item WHERE title LIKE 'Slow %'"), 2);
    // With the two articles of the slow feed counted above, a total of two leaves no article
    // without its feed.
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), 2);
}

TEST_F(RefreshTest, AStoreThatCannotBeOpenedFailsTheRunWithOneMessage)
{
    std::filesystem::create_directories(folder.path() / "Corvane");
    // Put in place before the run, so the program finds a file that exists but is no SQLite
    // database.
    std::ofstream(storePath()) << "not a database at all, but long enough to be taken for one..........";
    serve("one.xml", rss("One"));
    EXPECT_EQ(refresh({QString::fromStdString(server.url("/one.xml"))}), 1);
    // The exit code tells of the failure, yet the notices still form a whole run, so a listener
    // that saw the start also sees the end.
    expectWholeRun(1);
}

} // namespace
