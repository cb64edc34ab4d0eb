#include "rssctlfixture.h"

#include "support/agentsandbox.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace {

const std::string rssDocument = "<?xml version='1.0'?><rss version='2.0'><channel><title>News</title></channel></rss>";
const std::string atomDocument = "<feed xmlns='http://www.w3.org/2005/Atom'><title>Atom</title></feed>";
const std::string rdfDocument = "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
                                "xmlns='http://purl.org/rss/1.0/'><channel><title>RDF</title></channel></rdf:RDF>";

std::string pageWith(const std::string& head)
{
    return "<!DOCTYPE html>\n<html><head><title>Site</title>" + head + "</head><body><p>Hello</p></body></html>";
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// rssctl add against documents served on loopback; rssctl's temporary
// folder is the sandbox's, so what it leaves there shows.
class RssctlAddTest : public RssctlTest {
protected:
    RssctlAddTest()
        : sandbox(sandboxFolder)
    {
    }

    // The address the document is served under.
    std::string serve(const std::string& name, const std::string& document)
    {
        writeFile(sandboxFolder / ("served/" + name), document);
        return url(name);
    }

    std::string url(const std::string& path) const { return sandbox.server.url("/" + path); }

    std::uint64_t requests() const { return sandbox.server.statistics().requests; }

    bool leftNothingBehind() const { return std::filesystem::is_empty(sandboxFolder.path() / "runtime"); }

    TemporaryFolder sandboxFolder;
    AgentSandbox sandbox;
};

TEST_F(RssctlAddTest, FeedsAreSubscribedAsGiven)
{
    const std::string rss = serve("news.rss", rssDocument);
    const std::string atom = serve("atom.xml", atomDocument);
    const std::string rdf = serve("index.rdf", rdfDocument);
    const Outcome run = rssctl({"add", rss, atom, rdf});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "subscribed to 3 feeds\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(storedAddresses(), (std::vector<std::string>{atom, rdf, rss}));
    EXPECT_EQ(requests(), 3u);
    EXPECT_TRUE(leftNothingBehind());

    // A feed we have is not fetched again.
    const Outcome again = rssctl({"add", rss});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "rssctl: already subscribed, skipped: " + rss + "\n");
    EXPECT_EQ(requests(), 3u);
}

TEST_F(RssctlAddTest, APageAnnouncingOneFeedSubscribesThatFeed)
{
    const std::string feed = serve("news.rss", rssDocument);
    const std::string page = serve("index.html", pageWith("<link rel='stylesheet' href='site.css'>"
                                                          "<link rel='alternate' type='application/rss+xml' "
                                                          "title='News' href='news.rss'>"));
    const Outcome run = rssctl({"add", page});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "subscribed to " + feed + "\n");
    EXPECT_EQ(run.err, "rssctl: subscribed " + feed + " (found on " + page + ")\n");
    EXPECT_EQ(storedAddresses(), std::vector<std::string>{feed});
    EXPECT_TRUE(leftNothingBehind());

    // The feed found is what counts as already subscribed.
    const Outcome again = rssctl({"add", page});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "rssctl: already subscribed, skipped: " + feed + "\n");
    EXPECT_EQ(storedAddresses(), std::vector<std::string>{feed});
}

TEST_F(RssctlAddTest, RelativeLinksResolveAgainstThePageReachedAfterRedirects)
{
    std::filesystem::create_directories(sandboxFolder.path() / "served/blog");
    const std::string feed = serve("blog/feed.xml", rssDocument);
    serve("blog/index.html", pageWith("<link rel='alternate' type='application/rss+xml' href='feed.xml'>"));
    const Outcome run = rssctl({"add", url("redirect/2/blog/index.html")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(storedAddresses(), std::vector<std::string>{feed});
}

TEST_F(RssctlAddTest, APageAnnouncingSeveralListsThemAndTakesTheFirstOrAll)
{
    const std::string news = serve("news.rss", rssDocument);
    const std::string comments = serve("comments.atom", atomDocument);
    const std::string page = serve("blog.html", pageWith("<link rel='alternate' type='application/rss+xml' "
                                                         "title='News\tand views' href='/news.rss'>"
                                                         "<link rel='alternate' type='application/atom+xml' "
                                                         "href='comments.atom'>"));
    const Outcome first = rssctl({"add", page});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "subscribed to " + news + "\n");
    EXPECT_EQ(first.err, "rssctl: " + page + " announces 2 feeds (add --all subscribes every one):\n"
                         "  " + news + "  News and views\n"
                         "  " + comments + "\n"
                         "rssctl: subscribed " + news + " (found on " + page + ")\n");
    EXPECT_EQ(storedAddresses(), std::vector<std::string>{news});

    const Outcome all = rssctl({"add", page, "--all"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, "subscribed to " + comments + "\n");
    EXPECT_EQ(all.err, "rssctl: " + page + " announces 2 feeds:\n"
                       "  " + news + "  News and views\n"
                       "  " + comments + "\n"
                       "rssctl: already subscribed, skipped: " + news + "\n"
                       "rssctl: subscribed " + comments + " (found on " + page + ")\n");
    EXPECT_EQ(storedAddresses(), (std::vector<std::string>{comments, news}));
    EXPECT_TRUE(leftNothingBehind());
}

// Status 1, one line naming the address and why, and the store as it was.
TEST_F(RssctlAddTest, WhatOffersNoFeedIsAnErrorAndStoresNothing)
{
    ASSERT_EQ(rssctl({"add", "--no-fetch", "https://kept.example/"}).status, 0);
    const std::string before = fileContents(storePath());

    serve("news.rss", rssDocument);
    const std::string plain = serve("notes.txt", "Just some notes.\n");
    const std::string json = serve("feed.json", "{\"version\": \"https://jsonfeed.org/version/1.1\", \"items\": []}");
    const std::string noFeeds = serve("about.html", pageWith("<link rel='alternate' type='application/feed+json' "
                                                             "href='feed.json'><link rel='alternate' "
                                                             "type='application/rss+xml' href='javascript:feed()'>"));
    struct Case {
        std::string address;
        // The whole line when it is ours; else what the download's reason
        // says after the address.
        std::string line;
        const char* reason;
    };
    const Case cases[] = {
        {noFeeds, "rssctl: no feed is announced on " + noFeeds + "\n", nullptr},
        {plain, "rssctl: " + plain + " is neither a feed (RSS, RDF or Atom) nor a web page\n", nullptr},
        {json, "rssctl: " + json + " is neither a feed (RSS, RDF or Atom) nor a web page\n", nullptr},
        {url("missing.html"), "", "404"},
        {url("status/500/news.rss"), "", "500"},
        {url("redirect/loop/news.rss"), "", "redirect"},
    };
    for (const Case& c : cases) {
        for (const char* all : {"--all", "--"}) {
            SCOPED_TRACE(c.address + " " + all);
            const Outcome run = rssctl({"add", all, c.address});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            if (!c.reason) {
                EXPECT_EQ(run.err, c.line);
                continue;
            }
            ASSERT_EQ(linesOf(run.err).size(), 1u) << run.err;
            EXPECT_TRUE(run.err.starts_with("rssctl: ")) << run.err;
            const std::size_t address = run.err.find(c.address);
            ASSERT_NE(address, std::string::npos) << run.err;
            EXPECT_NE(run.err.find(c.reason, address + c.address.size()), std::string::npos) << run.err;
        }
    }
    EXPECT_EQ(storedAddresses(), std::vector<std::string>{"https://kept.example/"});
    EXPECT_EQ(fileContents(storePath()), before);
    EXPECT_TRUE(leftNothingBehind());
}

TEST_F(RssctlAddTest, NoFetchStoresTheAddressesWithoutARequest)
{
    const std::string page = serve("index.html", pageWith("<link rel='alternate' type='application/rss+xml' "
                                                          "href='news.rss'>"));
    const std::string missing = url("missing.rss");
    const Outcome run = rssctl({"add", "--no-fetch", page, missing});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "subscribed to 2 feeds\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(storedAddresses(), (std::vector<std::string>{page, missing}));
    EXPECT_EQ(requests(), 0u);
}

// Each address is handled on its own, in order; one that fails makes the
// status 1 but keeps none of the others from being stored.
TEST_F(RssctlAddTest, AFailingAddressLeavesTheOthersSubscribed)
{
    const std::string feed = serve("news.rss", rssDocument);
    const std::string comments = serve("comments.atom", atomDocument);
    const std::string page = serve("index.html", pageWith("<link rel='alternate' type='application/atom+xml' "
                                                          "href='comments.atom'>"));
    const std::string missing = url("missing.rss");
    const std::string plain = serve("notes.txt", "Just some notes.\n");
    const Outcome run = rssctl({"add", missing, feed, plain, page});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "subscribed to 2 feeds\n");
    const std::vector<std::string> lines = linesOf(run.err);
    ASSERT_EQ(lines.size(), 3u) << run.err;
    const std::size_t named = lines[0].find(missing);
    EXPECT_TRUE(lines[0].starts_with("rssctl: ") && named != std::string::npos
                && lines[0].find("404", named + missing.size()) != std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[1], "rssctl: " + plain + " is neither a feed (RSS, RDF or Atom) nor a web page");
    EXPECT_EQ(lines[2], "rssctl: subscribed " + comments + " (found on " + page + ")");
    EXPECT_EQ(storedAddresses(), (std::vector<std::string>{comments, feed}));
    EXPECT_TRUE(leftNothingBehind());
}

// What `list` shows before the first refresh: the title as the refresh
// agent would store it, read from the document add fetched anyway.
TEST_F(RssctlAddTest, AFetchedFeedKeepsItsTitleFromTheStart)
{
    const struct {
        const char* name;
        std::string document;
        // "(null)" for none.
        std::string title;
    } cases[] = {
        {"rss.xml", "<rss version='2.0'><channel><title>News &amp;amp; views</title></channel></rss>",
         "News & views"},
        {"atom.xml", atomDocument, "Atom"},
        {"index.rdf", rdfDocument, "RDF"},
        {"untitled.xml", "<rss version='2.0'><channel><link>https://example.org/</link></channel></rss>", "(null)"},
        {"page.html", pageWith("<link rel='alternate' type='application/rss+xml' title='News' href='rss.xml'>"),
         "(null)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string address = serve(c.name, c.document);
        const Outcome run = rssctl({"add", address});
        ASSERT_EQ(run.status, 0) << run.err;
        std::string error;
        sqlite::Database database = sqlite::Database::open(storePath(), error);
        sqlite::Statement statement(database, "SELECT title FROM feed ORDER BY id DESC LIMIT 1");
        ASSERT_EQ(statement.step(), sqlite::Statement::Step::Row) << error;
        EXPECT_EQ(statement.optionalText(0).value_or("(null)"), c.title);
    }
}

// A password written in an address shows as *** in every line add, remove
// and refresh print; only export writes the address whole.
TEST_F(RssctlAddTest, APasswordInAnAddressNeverShows)
{
    const auto secretly = [](std::string address) { return address.insert(address.find("://") + 3, "ann:secret@"); };
    const std::string feed = secretly(serve("news.rss", rssDocument));
    serve("comments.atom", atomDocument);
    const std::string news = "<link rel='alternate' type='application/rss+xml' href='news.rss'>";
    const std::string comments = "<link rel='alternate' type='application/atom+xml' href='comments.atom'>";
    const std::string onePage = secretly(serve("one.html", pageWith(comments)));
    const std::string twoPage = secretly(serve("two.html", pageWith(news + comments)));
    const std::string noFeeds = secretly(serve("none.html", pageWith("")));
    const std::string plain = secretly(serve("notes.txt", "Just some notes.\n"));
    const std::string gone = secretly(url("status/404/gone.xml"));
    const struct {
        std::vector<std::string> arguments;
        int status;
        // export only: the password is there, as an import needs it.
        bool whole = false;
    } cases[] = {
        {{"add", feed}, 0},
        {{"add", feed}, 0},
        {{"add", onePage}, 0},
        {{"add", "--all", twoPage}, 0},
        {{"add", noFeeds}, 1},
        {{"add", plain}, 1},
        {{"add", gone}, 1},
        {{"add", "htp://ann:secret@example.org/"}, 2},
        {{"refresh", gone}, 1},
        {{"add", "--no-fetch", gone}, 0},
        {{"refresh", gone}, 3},
        {{"list"}, 0},
        {{"list", "--json"}, 0},
        {{"export"}, 0, true},
        {{"remove", gone}, 0},
        {{"remove", gone}, 1},
        {{"read", gone}, 1},
    };
    for (const auto& c : cases) {
        std::string command;
        for (const std::string& argument : c.arguments)
            command += argument + " ";
        SCOPED_TRACE(command);
        const Outcome run = rssctl(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::string said = run.out + run.err;
        EXPECT_EQ(said.find("secret") != std::string::npos, c.whole) << said;
        if (!c.whole) {
            EXPECT_NE(said.find("ann:***@"), std::string::npos) << "the address is named, password aside\n" << said;
        }
    }
}

} // namespace
