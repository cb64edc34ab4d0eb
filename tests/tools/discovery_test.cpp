#include "subscriptions/feeddiscovery.h"

#include "platform/html/htmldocument.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace subscriptions {

void PrintTo(const AnnouncedFeed& feed, std::ostream* out)
{
    *out << feed.address << " \"" << feed.title.value_or("(no title)") << "\"";
}

} // namespace subscriptions

namespace {

using subscriptions::AnnouncedFeed;
using subscriptions::Discovery;

const std::string pageAddress = "https://example.org/blog/post.html";

// A page with these elements in its head.
std::string page(const std::string& head)
{
    return "<!DOCTYPE html>\n<html><head><title>Page</title>" + head + "</head><body><p>Text</p></body></html>";
}

std::string alternate(const std::string& type, const std::string& href, const std::string& more = "")
{
    return "<link rel=\"alternate\" type=\"" + type + "\" href=\"" + href + "\"" + more + ">";
}

std::string rss(const std::string& href, const std::string& more = "")
{
    return alternate("application/rss+xml", href, more);
}

std::vector<AnnouncedFeed> feedsOn(const std::string& document)
{
    const Discovery found = subscriptions::discoverFeeds(document, pageAddress);
    EXPECT_EQ(found.kind, Discovery::Kind::WebPage);
    return found.feeds;
}

TEST(FeedDiscoveryTest, AlternatesResolveAgainstThePageOrItsBase)
{
    struct Case {
        const char* name;
        std::string document;
        std::vector<AnnouncedFeed> feeds;
    };
    const Case cases[] = {
        {"relative, with a title", page(rss("feed.xml", " title=\"Posts &amp; notes\"")),
         {{"https://example.org/blog/feed.xml", "Posts & notes"}}},
        {"from the root", page(rss("/feed.xml")), {{"https://example.org/feed.xml", {}}}},
        {"parent folder", page(rss("../all.rss")), {{"https://example.org/all.rss", {}}}},
        {"scheme-relative", page(rss("//feeds.example/blog")), {{"https://feeds.example/blog", {}}}},
        {"absolute elsewhere", page(rss("http://other.example/rss?x=1&amp;y=2")),
         {{"http://other.example/rss?x=1&y=2", {}}}},
        {"base href, relative to the page", page("<base href=\"/news/\">" + rss("atom.xml")),
         {{"https://example.org/news/atom.xml", {}}}},
        {"base href on another host", page("<base href=\"https://cdn.example/a/b\">" + rss("c.xml")),
         {{"https://cdn.example/a/c.xml", {}}}},
        {"the first base with an href counts",
         page("<base target=\"_blank\"><base href=\"/first/\"><base href=\"/second/\">" + rss("f.xml")),
         {{"https://example.org/first/f.xml", {}}}},
        {"a base that is no web address is ignored", page("<base href=\"javascript:void(0)/\">" + rss("f.xml")),
         {{"https://example.org/blog/f.xml", {}}}},
        {"spaces and line breaks around and inside", page(rss(" \n/feeds/\n\tmain.xml  ", " title=\"  Main \"")),
         {{"https://example.org/feeds/main.xml", "Main"}}},
        {"non-ASCII path and host", page(rss("https://b\xc3\xbc" "cher.example/\xc3\xbc")),
         {{"https://xn--bcher-kva.example/%C3%BC", {}}}},
        {"upper-case names and unquoted values",
         "<!DOCTYPE html><HTML><HEAD><LINK REL=Alternate TYPE=application/rss+xml HREF=/upper.xml></HEAD></HTML>",
         {{"https://example.org/upper.xml", {}}}},
        {"in the body too", "<html><body><p>x</p>" + rss("/body.xml") + "</body></html>",
         {{"https://example.org/body.xml", {}}}},
        {"XHTML", "<?xml version='1.0'?><html xmlns='http://www.w3.org/1999/xhtml'><head>"
                  "<link rel='alternate' type='application/atom+xml' href='x.atom'/></head></html>",
         {{"https://example.org/blog/x.atom", {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(feedsOn(c.document), c.feeds);
    }
}

TEST(FeedDiscoveryTest, OnlyAlternatesOfFeedTypesWithWebAddressesCount)
{
    struct Case {
        const char* name;
        std::string link;
        bool announced;
    };
    const Case cases[] = {
        {"rel Alternate", "<link rel=\"Alternate\" type=\"application/rss+xml\" href=\"/f\">", true},
        {"rel token list", "<link rel=\"home  ALTERNATE\tfeed\" type=\"application/rss+xml\" href=\"/f\">", true},
        {"rel alternates", "<link rel=\"alternates\" type=\"application/rss+xml\" href=\"/f\">", false},
        {"rel alternate-feed", "<link rel=\"alternate-feed\" type=\"application/rss+xml\" href=\"/f\">", false},
        {"rel feed only", "<link rel=\"feed\" type=\"application/rss+xml\" href=\"/f\">", false},
        {"no rel", "<link type=\"application/rss+xml\" href=\"/f\">", false},
        {"Atom in capitals", alternate("Application/Atom+XML", "/f"), true},
        {"RDF with a charset", alternate("application/rdf+xml; charset=utf-8", "/f"), true},
        {"type with spaces", alternate(" application/rss+xml ", "/f"), true},
        {"JSON Feed", alternate("application/feed+json", "/f"), false},
        {"JSON", alternate("application/json", "/f"), false},
        {"text/xml", alternate("text/xml", "/f"), false},
        {"a translation", alternate("text/html", "/fr/"), false},
        {"alternate stylesheet", "<link rel=\"alternate stylesheet\" type=\"text/css\" href=\"/dark.css\">", false},
        {"no type", "<link rel=\"alternate\" href=\"/f\">", false},
        {"no href", "<link rel=\"alternate\" type=\"application/rss+xml\">", false},
        {"empty href", rss(""), false},
        {"blank href", rss(" \t "), false},
        {"javascript:", rss("javascript:alert(1)"), false},
        {"JavaScript: with spaces", rss("  JavaScript:alert(1)"), false},
        {"data:", rss("data:application/rss+xml,%3Crss%2F%3E"), false},
        {"file:", rss("file:///etc/passwd"), false},
        {"ftp:", rss("ftp://example.org/feed.xml"), false},
        {"mailto:", rss("mailto:feeds@example.org"), false},
        {"no host", rss("https:///feed.xml"), false},
        {"not a URL", rss("http://exa mple.org/"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(feedsOn(page(c.link)).size(), c.announced ? 1u : 0u);
    }
}

TEST(FeedDiscoveryTest, FeedsKeepDocumentOrderWithoutRepeats)
{
    const std::string document = page("<link rel=\"stylesheet\" href=\"/s.css\">" + rss("feed.xml", " title=\"First\"")
                                      + alternate("application/atom+xml", "/comments.atom", " title=\"Comments\"")
                                      + rss("https://example.org/blog/feed.xml", " title=\"Again\"")
                                      + rss("./feed.xml#top") + alternate("application/rdf+xml", "/index.rdf"));
    const std::vector<AnnouncedFeed> expected{
        {"https://example.org/blog/feed.xml", "First"},
        {"https://example.org/comments.atom", "Comments"},
        {"https://example.org/blog/feed.xml#top", {}},
        {"https://example.org/index.rdf", {}},
    };
    EXPECT_EQ(feedsOn(document), expected);
}

TEST(FeedDiscoveryTest, OnlyTheFirstFiftyLinkElementsAreLookedAt)
{
    std::string many;
    for (int i = 0; i < 3000; ++i)
        many += rss("/feed" + std::to_string(i) + ".xml");
    const std::vector<AnnouncedFeed> feeds = feedsOn(page(many));
    ASSERT_EQ(feeds.size(), subscriptions::linkElementsConsidered);
    EXPECT_EQ(feeds.front().address, "https://example.org/feed0.xml");
    EXPECT_EQ(feeds.back().address, "https://example.org/feed49.xml");

    // Every link counts towards the bound, not just the alternates.
    std::string stylesheets;
    for (int i = 0; i < 49; ++i)
        stylesheets += "<link rel=\"stylesheet\" href=\"/s" + std::to_string(i) + ".css\">";
    EXPECT_EQ(feedsOn(page(stylesheets + rss("/fiftieth.xml") + rss("/fifty-first.xml"))),
              (std::vector<AnnouncedFeed>{{"https://example.org/fiftieth.xml", {}}}));

    // The rules themselves hold to the bound, whatever they are given.
    std::vector<platform::HTMLAttributes> links(60, {{"rel", "alternate"}, {"type", "application/rss+xml"}});
    for (std::size_t i = 0; i < links.size(); ++i)
        links[i]["href"] = "/f" + std::to_string(i);
    EXPECT_EQ(subscriptions::announcedFeeds(links, std::nullopt, pageAddress).size(), subscriptions::linkElementsConsidered);
}

TEST(FeedDiscoveryTest, TellsFeedsAndPagesFromOtherDocuments)
{
    struct Case {
        const char* name;
        std::string document;
        Discovery::Kind kind;
    };
    const Case cases[] = {
        {"RSS 2.0", "<?xml version='1.0'?><rss version='2.0'><channel><title>t</title></channel></rss>",
         Discovery::Kind::Feed},
        {"RSS 1.0", "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' xmlns='http://purl.org/rss/1.0/'>"
                    "<channel><title>t</title></channel></rdf:RDF>",
         Discovery::Kind::Feed},
        {"Atom", "<feed xmlns='http://www.w3.org/2005/Atom'><title>t</title></feed>", Discovery::Kind::Feed},
        // As the agent reads it: a prefixed root is no feed to it.
        {"prefixed Atom", "<a:feed xmlns:a='http://www.w3.org/2005/Atom'><a:title>t</a:title></a:feed>",
         Discovery::Kind::Neither},
        {"RSS that is not well-formed", "<rss version='2.0'><channel><title>A & B</title></channel></rss>",
         Discovery::Kind::Neither},
        {"OPML", "<opml version='2.0'><body><outline xmlUrl='https://example.org/f'/></body></opml>",
         Discovery::Kind::Neither},
        {"HTML", "<html><head><title>t</title></head></html>", Discovery::Kind::WebPage},
        {"HTML with comments first", "<!-- generated -->\n<html lang='en'><body>hi</body></html>",
         Discovery::Kind::WebPage},
        {"a doctype without <html>", "<!doctype HTML>\n<title>t</title><p>text", Discovery::Kind::WebPage},
        {"XHTML", "<html xmlns='http://www.w3.org/1999/xhtml'><body/></html>", Discovery::Kind::WebPage},
        {"plain text", "Just some text, no markup.\n", Discovery::Kind::Neither},
        {"JSON Feed", "{\"version\": \"https://jsonfeed.org/version/1.1\", \"items\": []}", Discovery::Kind::Neither},
        {"a fragment of markup", "<p>Hello <b>there</b></p>", Discovery::Kind::Neither},
        {"an image", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), Discovery::Kind::Neither},
        {"a page that breaks its own encoding", "<html><head><meta charset='shift_jis'>\xff\xff\x80\x80</head></html>",
         Discovery::Kind::WebPage},
        {"nothing", "", Discovery::Kind::Neither},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // However broken the document, libxml2 keeps quiet about it.
        testing::internal::CaptureStderr();
        const Discovery found = subscriptions::discoverFeeds(c.document, pageAddress);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(found.kind, c.kind);
        EXPECT_TRUE(found.feeds.empty());
    }
}

TEST(FeedDiscoveryTest, TitlesAreReadInThePagesEncoding)
{
    const std::string title = " title=\"Caf\xc3\xa9\"";
    struct Case {
        const char* name;
        std::string document;
    };
    const Case cases[] = {
        {"UTF-8, declared", "<html><head><meta charset=\"utf-8\">" + rss("/f", title) + "</head></html>"},
        {"UTF-8, undeclared", "<html><head>" + rss("/f", title) + "</head></html>"},
        {"ISO-8859-1, declared", "<html><head><meta charset=\"iso-8859-1\">" + rss("/f", " title=\"Caf\xe9\"")
                                     + "</head></html>"},
        {"a character reference", "<html><head>" + rss("/f", " title=\"Caf&eacute;\"") + "</head></html>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(feedsOn(c.document), (std::vector<AnnouncedFeed>{{"https://example.org/f", "Caf\xc3\xa9"}}));
    }
}

TEST(HTMLDocumentTest, GivesTheLinksInOrderAndTheFirstBase)
{
    const auto document = platform::HTMLDocument::fromMemory(
        "<html><head><link REL=a href='1'><base href=' /b/ '><link rel=b rel=again><base href='/c/'></head>"
        "<body><div><link rel=c></div><link rel=d></body></html>");
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->isWebPage());
    EXPECT_EQ(document->baseHref(), " /b/ ");
    const std::vector<platform::HTMLAttributes> expected{
        {{"rel", "a"}, {"href", "1"}},
        {{"rel", "b"}},
        {{"rel", "c"}},
    };
    EXPECT_EQ(document->linkElements(3), expected);
    EXPECT_EQ(document->linkElements(10).size(), 4u);
    EXPECT_TRUE(document->linkElements(0).empty());

    const auto bare = platform::HTMLDocument::fromMemory("<html></html>");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->baseHref(), std::nullopt);
    EXPECT_TRUE(bare->linkElements(10).empty());
    EXPECT_FALSE(platform::HTMLDocument::fromMemory(""));
}

} // namespace
