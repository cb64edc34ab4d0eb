/*
 * Checks that a background rssd run and a person's actions in the open shelf can change one store
 * file without losing either side's work. Both tests seed feeds whose addresses answer late, load
 * the shelf, start rssd as a separate process and wait until the server has counted its requests.
 * They then act in the shelf, assert that rssd is still running, and wait for it to exit. The
 * checks go to the file through SQL first and then to the shelf's models, which catch up later and
 * so are polled with waitUntil.
 */
#include "feedshelffixture.h"

#include "support/agentsandbox.h"

#include <QProcess>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace {

// GoogleTest owns the environment once it is added. The initialiser runs before main, so the
// registration is in place before the tests start.
[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new QtWidgetsApplicationEnvironment);

// rssd refreshes the store the open shelf shows, with its own settings and
// temporary folders, from documents served on loopback.
class ConcurrentRefreshTest : public FeedShelfTest {
protected:
    ConcurrentRefreshTest()
        : _sandbox(folder)
    {
    }

    // Writes an RSS document into the served folder with item i dated day i + 1, so later titles
    // are newer: Old, Fresh one and Fresh two get the days 01, 02 and 03. The leading 0 is fixed
    // text, which limits a document to nine titles. Titles go in unescaped and must hold no XML
    // markup.
    void serve(const std::string& name, const std::vector<std::string>& titles)
    {
        std::ofstream document(folder.path() / "served" / name);
        document << "<rss version=\"2.0\"><channel><title>Delayed</title>";
        for (std::size_t i = 0; i < titles.size(); ++i)
            document << "<item><title>" << titles[i] << "</title><link>" << linkOf(titles[i])
                     << "</link><pubDate>Wed, 0" << i + 1 << " Dec 2026 10:00:00 GMT</pubDate></item>";
        document << "</channel></rss>";
    }

    AgentSandbox _sandbox;
    // Declared after _sandbox, so that it binds to a member of an object already constructed.
    feedserver::FeedServer& server = _sandbox.server;
};

TEST_F(ConcurrentRefreshTest, AMarkMadeDuringARunSurvivesItAndTheRunsArticlesAppear)
{
    serve("feed.xml", {"Old", "Fresh one", "Fresh two"});
    // Old stands both in the store and in the document, so the run meets an article that it must
    // not add again.
    seed(server.url("/delay/3000/feed.xml"), "Delayed", {{"Old", 1'000'000}, {"Older", 500'000, true}});
    loadShelf();
    selectFeed("Delayed");
    ASSERT_EQ(titles(articles()), (std::vector<std::string>{"Old", "Older"}));

    QProcess rssd;
    rssd.setProgram(RSSD_PROGRAM);
    rssd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    rssd.start();
    ASSERT_TRUE(rssd.waitForStarted());
    // A started process may not have read the store yet. The request shows that the run has the
    // feed in hand, so the mark below falls in the middle of it.
    ASSERT_TRUE(waitUntil([&] { return server.statistics().requests > 0; })) << "rssd asks for the feed";

    // The person opens an article while rssd waits for the document.
    selectArticle("Old");
    QTest::keyClick(articleView, Qt::Key_Return);
    EXPECT_EQ(isReadInFile("Old"), 1) << "saved at once, not after the run";
    EXPECT_EQ(unreadCountInFile("Delayed"), 0);
    // Without this the test could pass with the mark made after rssd had finished, which would
    // prove nothing about overlap.
    ASSERT_EQ(rssd.state(), QProcess::Running) << "the mark was made during the run";

    ASSERT_TRUE(waitUntil([&] { return rssd.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
    ASSERT_EQ(rssd.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(rssd.exitCode(), 0);

    // Old and Older were seeded, and Fresh one and Fresh two come from the document, which makes
    // 4; a second Old would make 5.
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), 4) << "the run's new articles, and no repeat";
    EXPECT_EQ(isReadInFile("Old"), 1) << "the run kept the mark";
    // Opening Old took the stored count from 1 to 0, and the two fresh articles bring it to 2. The
    // next query counts the item rows themselves, so the stored total and the rows must agree.
    EXPECT_EQ(unreadCountInFile("Delayed"), 2);
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item WHERE isRead = 0"), 2);

    ASSERT_TRUE(waitUntil([&] { return articles()->rowCount() == 4; })) << "the shelf follows the file";
    EXPECT_EQ(titles(articles()), (std::vector<std::string>{"Fresh two", "Fresh one", "Old", "Older"}));
    EXPECT_TRUE(isBold(articles(), 0));
    EXPECT_FALSE(isBold(articles(), 2));
    EXPECT_EQ(cell(feeds(), feedRow("Delayed"), 1), "2");
    EXPECT_EQ(cell(articles(), articleView->currentIndex().row()), "Old") << "the selection stays";
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(browser.opened[0].urlString.toStdString(), linkOf("Old"));
}

TEST_F(ConcurrentRefreshTest, AReadMarkAndAnUnsubscribeMadeDuringARunStay)
{
    serve("feed.xml", {"Old", "Fresh one"});
    serve("other.xml", {"Other old", "Other fresh"});
    seed(server.url("/delay/3000/feed.xml"), "Delayed", {{"Old", 1'000'000}});
    seed(server.url("/delay/3000/other.xml"), "Other", {{"Other old", 1'000'000}});
    loadShelf();

    QProcess rssd;
    rssd.setProgram(RSSD_PROGRAM);
    rssd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    rssd.start();
    ASSERT_TRUE(rssd.waitForStarted());
    // Waiting for a single request would leave it open whether Other had been asked for before it
    // is unsubscribed.
    ASSERT_TRUE(waitUntil([&] { return server.statistics().requests >= 2; })) << "rssd asks for both feeds";

    // The person reads an article by selecting it, and gives up the other feed.
    click(feedView, feedRow("Delayed"));
    click(articleView, articleRow("Old"));
    ASSERT_TRUE(waitUntil([&] { return isReadInFile("Old") == 1; }));
    choose(feedView, feedRow("Other"), "Unsubscribe…");
    QMessageBox* box = shownMessageBox();
    ASSERT_TRUE(box);
    // The button is found by its role, so the test does not depend on its wording.
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::DestructiveRole)
            QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(queryInteger("SELECT count(*) FROM feed"), 1) << "saved at once";
    ASSERT_EQ(rssd.state(), QProcess::Running) << "both were done during the run";
    // The menu was opened on Other's row, so Delayed is selected again for the article checks
    // below.
    click(feedView, feedRow("Delayed"));

    ASSERT_TRUE(waitUntil([&] { return rssd.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
    ASSERT_EQ(rssd.exitStatus(), QProcess::NormalExit);

    EXPECT_EQ(queryInteger("SELECT count(*) FROM feed"), 1) << "the run brought no feed back";
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item WHERE title LIKE 'Other%'"), 0);
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), 2) << "the run's new article, and no repeat";
    EXPECT_EQ(isReadInFile("Old"), 1) << "the run kept the mark";
    // Counts rows because the feed's stored total may still be 0 here: the mark lowered it from 1,
    // and it rises again further down.
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item WHERE isRead = 0"), 1);

    ASSERT_TRUE(waitUntil([&] { return articles()->rowCount() == 2; })) << "the shelf follows the file";
    // The run counted one unread article, as many as it read at its start,
    // and so left the file's count at the mark's; the shelf puts it right.
    ASSERT_TRUE(waitUntil([&] { return unreadCountInFile("Delayed") == 1; }));
    EXPECT_EQ(titles(articles()), (std::vector<std::string>{"Fresh one", "Old"}));
    EXPECT_EQ(titles(feeds()), (std::vector<std::string>{"All Unread", "Delayed"}));
    EXPECT_EQ(cell(feeds(), 0, 1), "1");
}

} // namespace
