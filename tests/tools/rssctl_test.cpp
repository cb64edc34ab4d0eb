#include "rssctlfixture.h"

#include "agent/rssdprogram.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "feedstore/rsspersistentstack.h"
#include "platform/system/filelock.h"
#include "platform/xml/xmldocument.h"
#include "feedserver/feedserver.h"
#include "utility/dateparsing.h"

#include <QJsonObject>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

// A JSON value as text, so that failures read well: strings bare, the rest
// as JSON writes them.
std::string shown(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString().toStdString();
    case QJsonValue::Null: return "null";
    case QJsonValue::Bool: return value.toBool() ? "true" : "false";
    case QJsonValue::Double: return std::to_string(value.toInteger());
    default: return "(other)";
    }
}

std::string shown(const QJsonArray& array, qsizetype index, const char* key)
{
    return shown(array[index].toObject()[key]);
}

std::set<QString> keysOf(const QJsonObject& object)
{
    const QStringList keys = object.keys();
    return {keys.begin(), keys.end()};
}

TEST_F(RssctlTest, AddListAndRemoveRoundTrip)
{
    const Outcome add = rssctl({"add", "--no-fetch", "https://b.example/feed", "HTTP://A.example:8080/rss?x=1", "https://b.example/feed"});
    EXPECT_EQ(add.status, 0);
    EXPECT_EQ(add.out, "subscribed to 2 feeds\n");
    // The repeat is reported and skipped.
    EXPECT_EQ(add.err, "rssctl: already subscribed, skipped: https://b.example/feed\n");

    const Outcome again = rssctl({"add", "--no-fetch", "https://b.example/feed", "https://c.example/"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "subscribed to https://c.example/\n");
    EXPECT_EQ(again.err, "rssctl: already subscribed, skipped: https://b.example/feed\n");

    QJsonArray feeds = jsonOutput({"list", "--json"});
    ASSERT_EQ(feeds.size(), 3);
    EXPECT_EQ(shown(feeds, 0, "feedURL"), "http://a.example:8080/rss?x=1");
    EXPECT_EQ(shown(feeds, 1, "feedURL"), "https://b.example/feed");
    EXPECT_EQ(shown(feeds, 2, "feedURL"), "https://c.example/");

    const Outcome remove = rssctl({"remove", "https://b.example/feed", "https://unknown.example/"});
    EXPECT_EQ(remove.status, 1);
    EXPECT_EQ(remove.out, "unsubscribed from https://b.example/feed, 0 articles removed\n");
    EXPECT_EQ(remove.err, "rssctl: not subscribed: https://unknown.example/\n");
    feeds = jsonOutput({"list", "--json"});
    ASSERT_EQ(feeds.size(), 2);
    EXPECT_EQ(shown(feeds, 0, "feedURL"), "http://a.example:8080/rss?x=1");
    EXPECT_EQ(shown(feeds, 1, "feedURL"), "https://c.example/");

    const Outcome both = rssctl({"remove", "HTTP://A.example:8080/rss?x=1", "https://c.example/"});
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.out, "unsubscribed from 2 feeds, 0 articles removed\n");
    EXPECT_EQ(rssctl({"list", "--json"}).out, "[]\n");
}

TEST_F(RssctlTest, RemoveDeletesTheFeedsArticlesToo)
{
    {
        RSSPersistentStack stack;
        ManagedObjectContext* context = stack.managedObjectContext();
        for (const char* address : {"https://gone.example/", "https://kept.example/"}) {
            RSSFeed* feed = context->insertNewFeed();
            feed->setFeedURL(address);
            for (int i = 0; i < 3; ++i)
                context->insertNewItem()->setChannel(feed);
        }
        ASSERT_TRUE(stack.save());
    }
    const Outcome remove = rssctl({"remove", "https://gone.example/"});
    EXPECT_EQ(remove.status, 0);
    EXPECT_EQ(remove.out, "unsubscribed from https://gone.example/, 3 articles removed\n");
    EXPECT_EQ(storedAddresses(), std::vector<std::string>{"https://kept.example/"});
    EXPECT_EQ(count("SELECT count(*) FROM item"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM item WHERE channel NOT IN (SELECT id FROM feed)"), 0);
}

TEST_F(RssctlTest, ImportsNestedOPMLAndExportsTheSameFeeds)
{
    ASSERT_EQ(rssctl({"add", "--no-fetch", "https://top.example/feed.xml"}).status, 0);
    const Outcome run = rssctl({"import", CORVANE_TEST_DATA "/nested.opml"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The address stored before and the one the file repeats are skipped.
    EXPECT_EQ(run.err, "rssctl: skipped: https://top.example/feed.xml: already subscribed\n"
                       "rssctl: skipped: http://news.example/world.rss: already subscribed\n");
    EXPECT_EQ(run.out, "imported 3 feeds, skipped 2\n");
    const std::vector<std::string> expected{
        "http://news.example/world.rss",
        "https://deep.example/atom",
        "https://tech.example/gadgets?format=rss&lang=en",
        "https://top.example/feed.xml",
    };
    EXPECT_EQ(storedAddresses(), expected);

    const Outcome exported = rssctl({"export"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const auto document = platform::XMLDocument::fromMemory(exported.out);
    ASSERT_TRUE(document) << exported.out;
    const platform::XMLNode root = document->rootElement();
    EXPECT_EQ(root.name(), "opml");
    EXPECT_EQ(root.attributeForName("version")->stringValue(), "2.0");
    ASSERT_EQ(root.nodesForXPath("head/title").size(), 1u);
    const auto created = root.nodesForXPath("head/dateCreated");
    ASSERT_EQ(created.size(), 1u);
    const std::optional<Date> date = dateWithFormattedString(created[0].stringValue());
    ASSERT_TRUE(date) << created[0].stringValue();
    EXPECT_LT(std::chrono::abs(std::chrono::system_clock::now() - *date), std::chrono::hours(1));
    std::vector<std::string> exportedAddresses, exportedTitles;
    for (const platform::XMLNode& outline : root.nodesForXPath("body/outline")) {
        EXPECT_EQ(outline.attributeForName("type")->stringValue(), "rss");
        exportedAddresses.push_back(outline.attributeForName("xmlUrl")->stringValue());
        exportedTitles.push_back(outline.attributeForName("text")->stringValue());
    }
    EXPECT_EQ(exportedAddresses, expected);
    // Imported feeds keep their outlines' titles until a refresh; the one
    // added by hand, never refreshed, is named by its address.
    EXPECT_EQ(exportedTitles,
              (std::vector<std::string>{"World", "Deep", "Gadgets", "https://top.example/feed.xml"}));

    // The export, imported into an empty store, gives the same feeds.
    const std::string file = scratch / "exported.opml";
    writeFile(file, exported.out);
    TemporaryFolder otherHome;
    const Outcome reimport = rssctl({"import", "-"}, {"XDG_DATA_HOME=" + otherHome.path().string()}, exported.out);
    EXPECT_EQ(reimport.status, 0) << reimport.err;
    EXPECT_EQ(reimport.err, "");
    EXPECT_EQ(reimport.out, "imported 4 feeds, skipped 0\n");
    EXPECT_EQ(rssctl({"export", file}, {"XDG_DATA_HOME=" + otherHome.path().string()}).status, 0);
    const std::string written = fileContents(file);
    EXPECT_EQ(written.substr(written.find("<body>")), exported.out.substr(exported.out.find("<body>")));
    // Written whole beside the file and renamed: nothing else is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);
}

TEST_F(RssctlTest, ExportEscapesTitlesAndAddresses)
{
    const std::string title = "Q&A <\"quoted\"> 'single'\n\tnext line ünï";
    const std::string link = "https://site.example/?a=1&b=<2>";
    {
        RSSPersistentStack stack;
        RSSFeed* feed = stack.managedObjectContext()->insertNewFeed();
        feed->setFeedURL("https://site.example/feed?x=1&y=2");
        feed->setTitle(title);
        feed->setLink(link);
        ASSERT_TRUE(stack.save());
    }
    const Outcome exported = rssctl({"export"});
    ASSERT_EQ(exported.status, 0);
    const auto document = platform::XMLDocument::fromMemory(exported.out);
    ASSERT_TRUE(document) << exported.out;
    const auto outlines = document->rootElement().nodesForXPath("body/outline");
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_EQ(outlines[0].attributeForName("text")->stringValue(), title);
    EXPECT_EQ(outlines[0].attributeForName("title")->stringValue(), title);
    EXPECT_EQ(outlines[0].attributeForName("xmlUrl")->stringValue(), "https://site.example/feed?x=1&y=2");
    EXPECT_EQ(outlines[0].attributeForName("htmlUrl")->stringValue(), link);
}

TEST_F(RssctlTest, ListingsHidePasswordsAndExportKeepsThem)
{
    struct Case {
        const char* stored;
        const char* listed;
    };
    const Case cases[] = {
        // In the order list shows them: by address.
        {"https://ann:p%40ss:w@b.example:8443/f?at=x@y", "https://ann:***@b.example:8443/f?at=x@y"},
        {"https://ann:s3cr3t@a.example/feed", "https://ann:***@a.example/feed"},
        {"https://ann@c.example/feed", "https://ann@c.example/feed"},
        {"https://d.example/feed?u=me:pw@x", "https://d.example/feed?u=me:pw@x"},
    };
    {
        RSSPersistentStack stack;
        for (const Case& c : cases) {
            RSSFeed* feed = stack.managedObjectContext()->insertNewFeed();
            feed->setFeedURL(c.stored);
            stack.managedObjectContext()->insertNewItem()->setChannel(feed);
        }
        ASSERT_TRUE(stack.save());
    }
    const Outcome table = rssctl({"list"});
    const Outcome articles = rssctl({"articles"});
    const QJsonArray listed = jsonOutput({"list", "--json"});
    const QJsonArray articlesListed = jsonOutput({"articles", "--json"});
    const Outcome exported = rssctl({"export"});
    ASSERT_EQ(listed.size(), 4);
    ASSERT_EQ(articlesListed.size(), 4);
    for (qsizetype i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(shown(listed, i, "feedURL"), c.listed);
        EXPECT_EQ(shown(articlesListed, i, "feedURL"), c.listed);
        EXPECT_NE(table.out.find(c.listed), std::string::npos) << table.out;
        EXPECT_NE(exported.out.find(c.stored), std::string::npos) << exported.out;
    }
    for (const std::string& text : {table.out, articles.out, table.err, articles.err})
        EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
    EXPECT_NE(rssctl({"help"}).out.find("export writes addresses in full"), std::string::npos);
}

// Seeds two feeds: one with every attribute and dated articles (with and
// without fractions of a second, and one undated), one with nothing.
class RssctlContentTest : public RssctlTest {
protected:
    void SetUp() override
    {
        RSSPersistentStack stack;
        ManagedObjectContext* context = stack.managedObjectContext();
        RSSFeed* full = context->insertNewFeed();
        full->setFeedURL("https://full.example/feed");
        full->setTitle("Full \"Feed\"");
        full->setLink("https://full.example/");
        full->setAuthor("Ann");
        full->setContent("About\nthings");
        full->setPubDate(at(2026, 12, 15, 10, 0, 0));
        full->setLastBuildDate(at(2026, 12, 15, 10, 30, 5, 250000));
        full->setNumberOfUnreadArticles(2);
        const auto article = [&](RSSFeed* feed, const char* title, std::optional<Date> date, bool read) {
            RSSItem* item = context->insertNewItem();
            item->setChannel(feed);
            item->setTitle(title);
            item->setLink(std::string("https://full.example/") + title);
            item->setDate(date);
            item->setAuthor("Bob");
            item->setContent("<p>text</p>");
            item->setIsRead(read);
            return item;
        };
        article(full, "older", at(2026, 12, 14, 8, 0, 0), true);
        article(full, "newest", at(2026, 12, 15, 9, 59, 59, 123456), false);
        article(full, "undated", std::nullopt, false);
        article(full, "middle", at(2026, 12, 15, 0, 0, 0, 500000), true);

        RSSFeed* bare = context->insertNewFeed();
        bare->setFeedURL("https://bare.example/feed");
        context->insertNewItem()->setChannel(bare);
        ASSERT_TRUE(stack.save());
        context->setFetchState(*full, failedState());
        ASSERT_TRUE(stack.save());
    }

    static FetchState failedState()
    {
        FetchState state;
        state.error = "404 Not Found";
        state.httpStatus = 404;
        state.failureCount = 2;
        state.lastAttempt = at(2026, 12, 15, 11, 0, 0);
        state.lastSuccess = at(2026, 12, 15, 10, 0, 0);
        state.permanentLocation = "https://full.example/moved";
        return state;
    }
};

TEST_F(RssctlContentTest, ListJSONHasEveryKeyWithNullsAndRFC3339Dates)
{
    const QJsonArray feeds = jsonOutput({"list", "--json"});
    ASSERT_EQ(feeds.size(), 2);
    const std::set<QString> keys{"feedURL",      "title",        "link",        "author",
                                 "content",      "pubDate",      "lastBuildDate", "numberOfUnreadArticles",
                                 "articles",     "status",       "lastAttempt", "lastSuccess",
                                 "httpStatus",   "error",        "unchanged",   "failureCount",
                                 "notBefore",    "permanentLocation", "entityTag", "lastModified",
                                 "skipped",      "skippedWithoutLink", "skippedWithoutTitle"};
    for (const QJsonValue& feed : feeds) {
        EXPECT_EQ(keysOf(feed.toObject()), keys);
        EXPECT_TRUE(feed.toObject()["numberOfUnreadArticles"].isDouble());
        EXPECT_TRUE(feed.toObject()["articles"].isDouble());
    }

    const QJsonObject bare = feeds[0].toObject();
    EXPECT_EQ(shown(bare["feedURL"]), "https://bare.example/feed");
    for (const char* key : {"title", "link", "author", "content", "pubDate", "lastBuildDate"})
        EXPECT_EQ(shown(bare[key]), "null") << key;
    EXPECT_EQ(shown(bare["numberOfUnreadArticles"]), "0");
    EXPECT_EQ(shown(bare["articles"]), "1");
    EXPECT_EQ(shown(bare["status"]), "not fetched yet");
    for (const char* key : {"lastAttempt", "lastSuccess", "httpStatus", "error", "notBefore", "permanentLocation"})
        EXPECT_EQ(shown(bare[key]), "null") << key;
    EXPECT_EQ(shown(bare["failureCount"]), "0");

    const QJsonObject full = feeds[1].toObject();
    EXPECT_EQ(shown(full["title"]), "Full \"Feed\"");
    EXPECT_EQ(shown(full["link"]), "https://full.example/");
    EXPECT_EQ(shown(full["author"]), "Ann");
    EXPECT_EQ(shown(full["content"]), "About\nthings");
    EXPECT_EQ(shown(full["pubDate"]), "2026-12-15T10:00:00Z");
    EXPECT_EQ(shown(full["lastBuildDate"]), "2026-12-15T10:30:05.25Z");
    EXPECT_EQ(shown(full["numberOfUnreadArticles"]), "2");
    EXPECT_EQ(shown(full["articles"]), "4");
    EXPECT_EQ(shown(full["status"]), "404 Not Found");
    EXPECT_EQ(shown(full["error"]), "404 Not Found");
    EXPECT_EQ(shown(full["httpStatus"]), "404");
    EXPECT_EQ(shown(full["failureCount"]), "2");
    EXPECT_EQ(shown(full["lastAttempt"]), "2026-12-15T11:00:00Z");
    EXPECT_EQ(shown(full["permanentLocation"]), "https://full.example/moved");

    // A feed left alone for now says until when.
    {
        RSSPersistentStack stack;
        ManagedObjectContext& context = *stack.managedObjectContext();
        FetchState waiting = failedState();
        waiting.notBefore = std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now()) +
                            std::chrono::hours(1);
        context.setFetchState(*context.fetchFeedsWithFeedURL("https://full.example/feed").at(0), waiting);
        ASSERT_TRUE(stack.save());
    }
    const QJsonObject waiting = jsonOutput({"list", "--json"})[1].toObject();
    EXPECT_TRUE(shown(waiting["status"]).starts_with("404 Not Found, waiting until 20")) << shown(waiting["status"]);
}

TEST_F(RssctlContentTest, ListSaysWhatTheLastDocumentSkipped)
{
    {
        RSSPersistentStack stack;
        ManagedObjectContext& context = *stack.managedObjectContext();
        FetchState state;
        state.lastSuccess = at(2026, 12, 15, 10, 0, 0);
        state.skipped = {3, 0};
        context.setFetchState(*context.fetchFeedsWithFeedURL("https://bare.example/feed").at(0), state);
        ASSERT_TRUE(stack.save());
    }
    const Outcome list = rssctl({"list"});
    EXPECT_NE(list.out.find("  ok; 3 entries without a link were skipped  https://bare.example/feed\n"),
              std::string::npos)
        << list.out;
    const QJsonArray feeds = jsonOutput({"list", "--json"});
    EXPECT_EQ(shown(feeds, 0, "status"), "ok");
    EXPECT_EQ(shown(feeds, 0, "skipped"), "3 entries without a link were skipped");
    EXPECT_EQ(shown(feeds, 0, "skippedWithoutLink"), "3");
    EXPECT_EQ(shown(feeds, 0, "skippedWithoutTitle"), "0");
    EXPECT_EQ(shown(feeds, 1, "skipped"), "null");
}

TEST_F(RssctlContentTest, ArticlesJSONByFeedNewestFirst)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<const char*> titles; // null: the bare feed's untitled article
    };
    const Case cases[] = {
        {"every feed", {"articles", "--json"}, {nullptr, "newest", "middle", "older", "undated"}},
        {"named feed", {"articles", "https://full.example/feed", "--json"}, {"newest", "middle", "older", "undated"}},
        {"unread only", {"articles", "--unread", "--json"}, {nullptr, "newest", "undated"}},
        {"named, unread", {"articles", "--json", "https://full.example/feed", "--unread"}, {"newest", "undated"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonArray articles = jsonOutput(c.arguments);
        ASSERT_EQ(static_cast<std::size_t>(articles.size()), c.titles.size());
        for (qsizetype i = 0; i < articles.size(); ++i) {
            const QJsonObject article = articles[i].toObject();
            EXPECT_EQ(keysOf(article),
                      (std::set<QString>{"id", "feedURL", "title", "link", "date", "author", "content", "isRead"}));
            EXPECT_EQ(shown(article["title"]), c.titles[i] ? c.titles[i] : "null");
            EXPECT_TRUE(article["isRead"].isBool());
        }
    }

    const QJsonArray articles = jsonOutput({"articles", "--json"});
    const QJsonObject bare = articles[0].toObject();
    EXPECT_EQ(shown(bare["feedURL"]), "https://bare.example/feed");
    for (const char* key : {"title", "link", "date", "author", "content"})
        EXPECT_EQ(shown(bare[key]), "null") << key;
    EXPECT_EQ(shown(bare["isRead"]), "false");
    EXPECT_EQ(shown(bare["id"]), "5");

    const QJsonObject newest = articles[1].toObject();
    EXPECT_EQ(shown(newest["feedURL"]), "https://full.example/feed");
    EXPECT_EQ(shown(newest["link"]), "https://full.example/newest");
    EXPECT_EQ(shown(newest["date"]), "2026-12-15T09:59:59.123456Z");
    EXPECT_EQ(shown(newest["author"]), "Bob");
    EXPECT_EQ(shown(newest["content"]), "<p>text</p>");
    EXPECT_EQ(shown(newest["isRead"]), "false");
    EXPECT_EQ(shown(newest["id"]), "2");
    EXPECT_EQ(shown(articles, 2, "date"), "2026-12-15T00:00:00.5Z");
    EXPECT_EQ(shown(articles, 3, "date"), "2026-12-14T08:00:00Z");
    EXPECT_EQ(shown(articles, 3, "isRead"), "true");
    EXPECT_EQ(shown(articles, 4, "date"), "null");

    const Outcome unknown = rssctl({"articles", "https://full.example/feed", "https://none.example/", "--json"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "rssctl: not subscribed: https://none.example/\n");
}

TEST_F(RssctlContentTest, TablesAlignMarkUnreadAndFitTheTerminal)
{
    const Outcome list = rssctl({"list"}, {}, {}, ChildOutput{72});
    ASSERT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "UNREAD  ARTICLES  STATUS           FEED                       TITLE\n"
                        "     0         1  not fetched yet  https://bare.example/feed\n"
                        "     2         4  404 Not Found    https://full.example/feed  Full \"Fee…\n");

    const Outcome articles = rssctl({"articles"}, {}, {}, ChildOutput{40});
    ASSERT_EQ(articles.status, 0);
    EXPECT_EQ(articles.out, "https://bare.example/feed\n"
                            "5  *                    (untitled)\n"
                            "\n"
                            "Full \"Feed\" <https://full.example/feed>\n"
                            "2  *  2026-12-15 09:59  newest\n"
                            "4     2026-12-15 00:00  middle\n"
                            "1     2026-12-14 08:00  older\n"
                            "3  *                    undated\n");

    // A file or a pipe gets every column whole, whatever $COLUMNS says, the
    // status too; a terminal cuts a long status before the address.
    const std::string reason = "Could not resolve host: full.example (no name server answered in time)";
    {
        std::string error;
        sqlite::Database database = sqlite::Database::open(storePath(), error);
        ASSERT_TRUE(database.execute(("UPDATE feed_state SET error = '" + reason + "'").c_str())) << error;
    }
    const Outcome piped = rssctl({"list"}, {"COLUMNS=20"});
    EXPECT_NE(piped.out.find(reason + "  https://full.example/feed  Full \"Feed\"\n"), std::string::npos) << piped.out;
    EXPECT_EQ(piped.out.find("…"), std::string::npos) << piped.out;
    const Outcome shown = rssctl({"list"}, {}, {}, ChildOutput{200});
    EXPECT_NE(shown.out.find(reason.substr(0, 39) + "…  https://full.example/feed"), std::string::npos) << shown.out;
}

TEST_F(RssctlContentTest, ReadMarksArticlesAndRecountsTheFeeds)
{
    // Stale counts, as a process that died before its save could leave them:
    // the next save puts every feed's right, named or not.
    {
        std::string error;
        sqlite::Database database = sqlite::Database::open(storePath(), error);
        ASSERT_TRUE(database.execute("UPDATE feed SET numberOfUnreadArticles = 9")) << error;
    }
    const Outcome one = rssctl({"read", "https://full.example/feed"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, "marked 2 articles read\n");
    EXPECT_EQ(count("SELECT count(*) FROM item WHERE isRead = 0"), 1);
    EXPECT_EQ(count("SELECT numberOfUnreadArticles FROM feed WHERE feedURL = 'https://full.example/feed'"), 0);
    EXPECT_EQ(count("SELECT numberOfUnreadArticles FROM feed WHERE feedURL = 'https://bare.example/feed'"), 1);

    const Outcome unknown = rssctl({"read", "https://none.example/"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "rssctl: not subscribed: https://none.example/\n");

    const Outcome all = rssctl({"read", "--all"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, "marked 1 article read\n");
    EXPECT_EQ(count("SELECT count(*) FROM item WHERE isRead = 0"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM feed WHERE numberOfUnreadArticles = 0"), 2);
    EXPECT_EQ(jsonOutput({"articles", "--unread", "--json"}).size(), 0);
    EXPECT_EQ(rssctl({"articles", "--unread"}).out, "no unread articles\n");
}

TEST_F(RssctlTest, HelpPrintsTheUsage)
{
    for (const char* help : {"help", "--help", "-h"}) {
        SCOPED_TRACE(help);
        const Outcome run = rssctl({help});
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.starts_with("usage: rssctl COMMAND")) << run.out;
        for (const char* command : {"add", "remove", "import", "export", "list", "articles", "show", "open", "read",
                                    "unread", "refresh", "schedule", "help"})
            EXPECT_NE(run.out.find("  rssctl " + std::string(command) + " "), std::string::npos) << command;
        EXPECT_EQ(run.err, "");
    }
    // A command's own usage: its synopsis, then what its options and
    // operands mean, asked either way.
    const struct {
        std::vector<std::string> arguments;
        const char* synopsis;
        const char* detail;
    } commands[] = {
        {{"help", "add"}, "usage: rssctl add [--all] [--no-fetch] URL...\n", "  --no-fetch  "},
        {{"add", "--help"}, "usage: rssctl add [--all] [--no-fetch] URL...\n", "  --all  "},
        {{"articles", "https://a.example/", "-h"}, "usage: rssctl articles [URL...] [--unread] [--json]\n", "  --unread  "},
        {{"help", "show"}, "usage: rssctl show ID\n", "wrapped"},
        {{"unread", "--help"}, "usage: rssctl unread (ID... | URL...)\n", "unread"},
        {{"help", "schedule"}, "usage: rssctl schedule on [INTERVAL] | off | status\n", "  status  "},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.synopsis);
        const Outcome run = rssctl(command.arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(run.out.starts_with(command.synopsis)) << run.out;
        EXPECT_NE(run.out.find(command.detail), std::string::npos) << run.out;
        EXPECT_GE(std::count(run.out.begin(), run.out.end(), '\n'), 4) << run.out;
    }
    EXPECT_FALSE(std::filesystem::exists(storePath()));
}

// Everything refused before the store is opened: status 2, one line on
// standard error, and the store as it was (or still no store at all).
TEST_F(RssctlTest, BadInputIsRefusedAndLeavesTheStoreAlone)
{
    const std::string notOPML = scratch / "feed.rss";
    writeFile(notOPML, "<rss version=\"2.0\"><channel><title>x</title></channel></rss>");

    struct Case {
        std::vector<std::string> arguments;
        std::string message; // the start of the line on standard error
    };
    const Case cases[] = {
        {{}, "usage: rssctl COMMAND"},
        {{"subscribe", "https://a.example/"}, "rssctl: unknown command \"subscribe\""},
        {{"add"}, "usage: rssctl add [--all] [--no-fetch] URL..."},
        {{"add", "--all", "--no-fetch", "https://a.example/"}, "usage: rssctl add"},
        {{"add", "--bogus", "https://a.example/"}, "usage: rssctl add"},
        {{"remove"}, "usage: rssctl remove URL..."},
        {{"import"}, "usage: rssctl import (FILE.opml | -)"},
        {{"import", notOPML, notOPML}, "usage: rssctl import (FILE.opml | -)"},
        {{"export", "one", "two"}, "usage: rssctl export [FILE]"},
        {{"list", "--bogus"}, "usage: rssctl list [--json]"},
        {{"list", "https://a.example/"}, "usage: rssctl list [--json]"},
        {{"articles", "--all"}, "usage: rssctl articles"},
        {{"read"}, "usage: rssctl read"},
        {{"read", "--all", "https://a.example/"}, "usage: rssctl read"},
        {{"add", "https://a.example/", "ftp://a.example/feed"}, "rssctl: not an http or https address: \"ftp://"},
        {{"add", "https://"}, "rssctl: not an http or https address"},
        {{"add", "http:///path"}, "rssctl: not an http or https address"},
        {{"add", "http:a.example/feed"}, "rssctl: not an http or https address"},
        {{"add", "https://exa mple.com/"}, "rssctl: not an http or https address"},
        {{"add", "a.example/feed"}, "rssctl: not an http or https address"},
        {{"add", "https://a.example/\xff"}, "rssctl: not an http or https address"},
        {{"remove", "file:///etc/passwd"}, "rssctl: not an http or https address"},
        {{"read", "mailto:a@example.com"}, "rssctl: not an http or https address"},
        {{"articles", "news.example"}, "rssctl: not an http or https address"},
        {{"help", "nosuch"}, "rssctl: unknown command \"nosuch\""},
        {{"help", "add", "remove"}, "usage: rssctl help [COMMAND]"},
        {{"show"}, "usage: rssctl show ID"},
        {{"show", "https://a.example/"}, "usage: rssctl show ID"},
        {{"open", "1", "2"}, "usage: rssctl open ID"},
        {{"unread"}, "usage: rssctl unread"},
        {{"unread", "--all"}, "usage: rssctl unread"},
        {{"unread", "1", "ftp://a.example/"}, "rssctl: not an http or https address"},
    };

    const auto check = [&](const Case& c) {
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += argument + " ";
        SCOPED_TRACE(shown);
        const Outcome run = rssctl(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with(c.message)) << run.err;
        // One line, except the whole usage text when no command is given.
        if (!c.arguments.empty()) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
    };

    // Without a store, none is made.
    for (const Case& c : cases)
        check(c);
    EXPECT_FALSE(std::filesystem::exists(storePath()));

    // With one, nothing in it changes.
    ASSERT_EQ(rssctl({"add", "--no-fetch", "https://kept.example/"}).status, 0);
    const std::string before = fileContents(storePath());
    for (const Case& c : cases)
        check(c);
    EXPECT_EQ(storedAddresses(), std::vector<std::string>{"https://kept.example/"});
    EXPECT_EQ(fileContents(storePath()), before);
}

TEST_F(RssctlTest, AStoreThatCannotBeOpenedGivesItsOneMessageAndStatus1)
{
    std::filesystem::create_directories(dataHome.path() / "Corvane");
    const std::string notAStore = "this is no SQLite file, and it must stay as it is\n";
    writeFile(storePath(), notAStore);
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"list"}, {"add", "https://a.example/"}, {"export"}, {"read", "--all"}}) {
        SCOPED_TRACE(arguments.front());
        const Outcome run = rssctl(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("rssctl: ")) << run.err;
        EXPECT_NE(run.err.find(storePath()), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_EQ(fileContents(storePath()), notAStore);
}

TEST_F(RssctlTest, OutputThatCannotBeWrittenIsAFailure)
{
    ASSERT_EQ(rssctl({"add", "--no-fetch", "https://a.example/"}).status, 0);
    // /dev/full takes the open and fails every write.
    const std::string script = std::string("exec \"") + RSSCTL + "\" export > /dev/full";
    const int status = std::system(script.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

} // namespace
