// Articles by the id that rssctl articles lists: show, open, read, unread.
#include "rssctlfixture.h"

#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "feedstore/rsspersistentstack.h"

#include <QJsonObject>

#include <filesystem>
#include <sys/stat.h>

namespace {

// One feed with three unread articles: 1 in markup, 2 with a link that is
// no web page, 3 without text or link.
class RssctlArticlesTest : public RssctlTest {
protected:
    void SetUp() override
    {
        RSSPersistentStack stack;
        ManagedObjectContext* context = stack.managedObjectContext();
        RSSFeed* feed = context->insertNewFeed();
        feed->setFeedURL("https://news.example/feed");
        feed->setTitle("News");
        const auto article = [&](const char* title, std::optional<std::string> link, std::optional<std::string> content) {
            RSSItem* item = context->insertNewItem();
            item->setChannel(feed);
            item->setTitle(title);
            item->setLink(std::move(link));
            item->setContent(std::move(content));
            item->setDate(at(2026, 12, 15, 9, 30, 0));
        };
        article("Markup", "https://news.example/markup", markup);
        article("Script link", "javascript:alert(1)", "plain");
        article("Bare", std::nullopt, std::nullopt);
        feed->setNumberOfUnreadArticles(3);
        ASSERT_TRUE(stack.save());
    }

    std::int64_t unreadCount() const { return count("SELECT numberOfUnreadArticles FROM feed"); }
    std::int64_t isRead(int id) const
    {
        return count(("SELECT isRead FROM item WHERE id = " + std::to_string(id)).c_str());
    }

    static constexpr const char* markup =
        "<script>document.write('no')</script><style>p { color: red }</style>"
        "<h2>A heading</h2>"
        "<p>The first paragraph has <a href='https://elsewhere.example/'>a link</a> &amp; enough words that it "
        "runs past the eighty columns of a pipe and wraps.</p>"
        "<ul><li>one</li><li>two<ul><li>nested</li></ul></li></ul>"
        "<p>A line<br>and the next</p>"
        "<pre>  kept\n    as written</pre>"
        "<p>\x1b[31mno escape</p>";
};

TEST_F(RssctlArticlesTest, ShowPrintsTheArticleAsWrappedTextAndLeavesItUnread)
{
    const Outcome run = rssctl({"show", "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "Title: Markup\n"
                       "Feed:  News\n"
                       "Date:  2026-12-15 09:30\n"
                       "Link:  https://news.example/markup\n"
                       "\n"
                       "A heading\n"
                       "\n"
                       "The first paragraph has a link & enough words that it runs past the eighty\n"
                       "columns of a pipe and wraps.\n"
                       "\n"
                       "- one\n"
                       "- two\n"
                       "  - nested\n"
                       "\n"
                       "A line\n"
                       "and the next\n"
                       "\n"
                       "  kept\n"
                       "    as written\n"
                       "\n"
                       "[31mno escape\n");
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(isRead(1), 0);

    // On a terminal, its width.
    const Outcome narrow = rssctl({"show", "1"}, {}, {}, ChildOutput{40});
    EXPECT_NE(narrow.out.find("The first paragraph has a link & enough\nwords that"), std::string::npos) << narrow.out;

    const Outcome bare = rssctl({"show", "3"});
    EXPECT_EQ(bare.status, 0);
    EXPECT_EQ(bare.out, "Title: Bare\nFeed:  News\nDate:  2026-12-15 09:30\n");
}

TEST_F(RssctlArticlesTest, AnUnknownIdIsAFailureNamingIt)
{
    for (const char* command : {"show", "open", "read", "unread"}) {
        SCOPED_TRACE(command);
        const Outcome run = rssctl({command, "42"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "rssctl: no article with id 42\n");
    }
    EXPECT_EQ(unreadCount(), 3);
}

TEST_F(RssctlArticlesTest, ReadAndUnreadTakeIdsAndAddressesAndKeepTheCountRight)
{
    const struct {
        std::vector<std::string> arguments;
        const char* out;
        std::int64_t unread;
    } steps[] = {
        {{"read", "1", "3"}, "marked 2 articles read\n", 1},
        {{"read", "1"}, "marked 0 articles read\n", 1},
        {{"unread", "3"}, "marked 1 article unread\n", 2},
        {{"read", "HTTPS://News.Example:443/feed"}, "marked 2 articles read\n", 0},
        {{"unread", "https://news.example/feed", "2"}, "marked 3 articles unread\n", 3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.out);
        const Outcome run = rssctl(step.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, step.out);
        EXPECT_EQ(unreadCount(), step.unread);
        EXPECT_EQ(count("SELECT count(*) FROM item WHERE isRead = 0"), step.unread);
    }
}

TEST_F(RssctlArticlesTest, OpenHandsTheLinkToXdgOpenAndMarksTheArticleRead)
{
    // A stand-in xdg-open first in the PATH tells through a pipe what it
    // was given: reading waits for it without a clock.
    TemporaryFolder bin;
    const std::string told = bin / "told";
    ASSERT_EQ(mkfifo(told.c_str(), 0600), 0);
    writeFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + told + "\"\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = "PATH=" + bin.path().string() + ":" + std::getenv("PATH");

    const Outcome run = rssctl({"open", "1"}, {path});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fileContents(told), "https://news.example/markup|");
    EXPECT_EQ(isRead(1), 1);
    EXPECT_EQ(unreadCount(), 2);

    // Only web pages are handed on.
    const Outcome script = rssctl({"open", "2"}, {path});
    EXPECT_EQ(script.status, 1);
    EXPECT_EQ(script.err, "rssctl: article 2 has no http or https link: javascript:alert(1)\n");
    const Outcome none = rssctl({"open", "3"}, {path});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "rssctl: article 3 has no http or https link\n");
    EXPECT_EQ(isRead(2), 0);
    EXPECT_EQ(isRead(3), 0);
}

// An article without a title is shown by its first words, else its address.
TEST_F(RssctlTest, UntitledArticlesShowTheirFirstWordsOrAddress)
{
    {
        RSSPersistentStack stack;
        ManagedObjectContext* context = stack.managedObjectContext();
        RSSFeed* feed = context->insertNewFeed();
        feed->setFeedURL("https://micro.example/feed");
        feed->setTitle("Micro");
        const auto article = [&](std::optional<std::string> link, std::optional<std::string> content, int day) {
            RSSItem* item = context->insertNewItem();
            item->setChannel(feed);
            item->setTitle("");
            item->setLink(std::move(link));
            item->setContent(std::move(content));
            item->setDate(at(2026, 12, day, 9, 0, 0));
        };
        article("https://micro.example/1",
                "<p>Just <b>shipped</b> the &amp; release</p><script>x()</script><p>of the thing everyone has waited for "
                "since spring, with notes</p>",
                3);
        article("https://micro.example/2", "<img src='a.png'>", 2);
        article(std::nullopt, std::nullopt, 1);
        ASSERT_TRUE(stack.save());
    }
    const Outcome articles = rssctl({"articles"});
    EXPECT_EQ(articles.out, "Micro <https://micro.example/feed>\n"
                            "1  *  2026-12-03 09:00  Just shipped the & release of the thing everyone has waited for "
                            "since spring\u2026\n"
                            "2  *  2026-12-02 09:00  https://micro.example/2\n"
                            "3  *  2026-12-01 09:00  (untitled)\n");
    const Outcome shown = rssctl({"show", "2"});
    EXPECT_EQ(shown.out.substr(0, shown.out.find('\n')), "Title: https://micro.example/2");
    EXPECT_EQ(jsonOutput({"articles", "--json"})[0].toObject()["title"].toString(), "") << "the stored title stays";
}

TEST_F(RssctlArticlesTest, ArticlesSaysSoWhenThereAreNone)
{
    EXPECT_EQ(rssctl({"read", "--all"}).status, 0);
    EXPECT_EQ(rssctl({"articles", "--unread"}).out, "no unread articles\n");
    EXPECT_EQ(rssctl({"articles", "--unread", "--json"}).out, "[]\n");
    EXPECT_EQ(rssctl({"remove", "https://news.example/feed"}).out,
              "unsubscribed from https://news.example/feed, 3 articles removed\n");
    EXPECT_EQ(rssctl({"articles"}).out, "no articles\n");
    EXPECT_EQ(rssctl({"articles", "--json"}).out, "[]\n");
}

} // namespace
