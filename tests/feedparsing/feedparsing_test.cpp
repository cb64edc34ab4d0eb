/*
 * Runs XML text and sample files through the feed parser and checks the channel fields, articles,
 * skipped entries and failure reasons that result. The usual path is subscribe, which stores a
 * feed for an address, and then a merge helper, which parses a document and hands it to the parser
 * with the same address. The parser finds the feed by that address, so the order matters: without
 * a stored match it answers null. Merged articles stay in the context until the stack is saved,
 * which the SQL checks and the tests with a second stack need.
 */
#include "feedparsing/rssfeedparser.h"
#include "feedparsing/rssitemparser.h"
#include "utility/dateparsing.h"

#include "support/storefixture.h"

#include <algorithm>
#include <map>

namespace {

class FeedParsingTest : public StoreTest {
protected:
    static constexpr const char* address = "https://example.org/feed";

    // Saving at once leaves the context without pending changes, which later checks of hasChanges
    // count on. The save is an EXPECT because the ASSERT macros need a function that returns void.
    RSSFeed* subscribe(const std::string& feedURL = address)
    {
        RSSFeed* feed = context().insertNewFeed();
        feed->setFeedURL(feedURL);
        EXPECT_TRUE(stack.save());
        return feed;
    }

    // Parses text as a downloaded document and merges it, as the agent does.
    RSSFeed* merge(std::string_view document, const std::string& feedURL = address)
    {
        // A document that does not parse reaches the parser as a missing root element, so tests
        // can pass broken input and expect a null feed.
        std::optional<platform::XMLDocument> parsed = platform::XMLDocument::fromMemory(document);
        RSSFeedParser parser(parsed ? std::optional(parsed->rootElement()) : std::nullopt, feedURL);
        return parser.parseWithManagedObjectContext(&context());
    }

    RSSFeed* mergeFile(const std::string& name, const std::string& feedURL = address)
    {
        std::optional<platform::XMLDocument> parsed =
            platform::XMLDocument::fromFile(std::string(CORVANE_TEST_DATA) + "/" + name);
        EXPECT_TRUE(parsed) << name;
        RSSFeedParser parser(parsed ? std::optional(parsed->rootElement()) : std::nullopt, feedURL);
        return parser.parseWithManagedObjectContext(&context());
    }

    // Merges a document into a feed of its own, as the agent does, and
    // answers the links of the articles it added and what it skipped.
    std::pair<std::vector<std::string>, SkippedEntries> mergeIntoNewFeed(std::string_view document,
                                                                         const std::string& feedURL)
    {
        RSSFeed* feed = subscribe(feedURL);
        RSSFeedParser parser(platform::XMLDocument::parseMemory(document), feedURL);
        EXPECT_EQ(parser.parseWithManagedObjectContext(&context()), feed) << document;
        std::vector<std::string> links;
        for (RSSItem* item : feed->items().allObjects())
            links.push_back(item->link().value_or("(none)"));
        // Sorted so that the expected lists do not depend on the order in which the articles are
        // walked.
        std::sort(links.begin(), links.end());
        return {links, parser.skippedEntries()};
    }

    // The feed's articles by title.
    std::map<std::string, RSSItem*> articles(RSSFeed* feed)
    {
        // Articles with equal titles fall together, the last one visited staying, so the map's
        // size is the number of distinct titles. An absent title gets the key "(none)", an empty
        // one the key "".
        std::map<std::string, RSSItem*> byTitle;
        for (RSSItem* item : feed->items().allObjects())
            byTitle[item->title().value_or("(none)")] = item;
        return byTitle;
    }

    ManagedObjectContext& context() { return *stack.managedObjectContext(); }
    static std::optional<Date> date(const char* text) { return dateWithFormattedString(text); }

    RSSPersistentStack stack;
};

// The declarations go straight after the version attribute, so a caller has to begin them with a
// space.
std::string rss(const std::string& channel, const std::string& declarations = "")
{
    return "<rss version=\"2.0\"" + declarations + "><channel>" + channel + "</channel></rss>";
}

std::string item(const std::string& children)
{
    return "<item>" + children + "</item>";
}

TEST_F(FeedParsingTest, AnRSS2DocumentFillsTheChannelAndAddsItsArticles)
{
    RSSFeed* feed = subscribe();
    ASSERT_EQ(mergeFile("rss2.xml"), feed);
    EXPECT_EQ(feed->title(), "Tom & Jerry\u2019s News");
    EXPECT_EQ(feed->link(), "https://news.example.org/");
    EXPECT_EQ(feed->content(), "All the news <b>fit</b> to print") << "the description is stored as found";
    EXPECT_EQ(feed->pubDate(), date("2003-06-10T04:00:00Z"));
    EXPECT_EQ(feed->lastBuildDate(), date("2003-06-10T09:41:01Z"));
    EXPECT_EQ(feed->author(), "The Editors") << "dc:creator comes before author";
    EXPECT_EQ(feed->numberOfUnreadArticles(), 3);

    auto byTitle = articles(feed);
    ASSERT_EQ(byTitle.size(), 3u) << "the item without a title has an empty one";
    // The key is the empty string, not "(none)": a missing title element is stored as an empty
    // title, not as an absent one.
    EXPECT_EQ(byTitle.at("")->link(), "https://news.example.org/untitled");
    RSSItem* star = byTitle.at("Star City launches");
    EXPECT_EQ(star->link(), "https://news.example.org/2003/06/03/star-city");
    EXPECT_EQ(star->content(), "<p>Full <em>story</em></p>");
    EXPECT_EQ(star->date(), date("2003-06-03T09:39:21Z"));
    EXPECT_EQ(star->author(), "ann@example.org (Ann)");
    EXPECT_EQ(star->channel(), feed);
    EXPECT_FALSE(star->isRead());
    RSSItem* sky = byTitle.at("Sky watchers");
    EXPECT_EQ(sky->content(), "Only a description");
    EXPECT_EQ(sky->date(), date("2003-05-30T09:06:42Z"));
    EXPECT_EQ(sky->author(), "Bob");

    ASSERT_TRUE(stack.save());
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), 3);
}

TEST_F(FeedParsingTest, AnRSS1DocumentIsReadThroughItsDefaultNamespace)
{
    RSSFeed* feed = subscribe();
    ASSERT_EQ(mergeFile("rss1.xml"), feed);
    EXPECT_EQ(feed->title(), "Caf\u00e9 Nachrichten");
    EXPECT_EQ(feed->link(), "https://rdf.example.org/");
    EXPECT_EQ(feed->content(), "Neuigkeiten aus M\u00fcnchen");
    EXPECT_EQ(feed->pubDate(), date("2024-03-01T08:00:00Z")) << "its only date is dc:date";
    EXPECT_EQ(feed->author(), "Redaktion");
    auto byTitle = articles(feed);
    ASSERT_EQ(byTitle.size(), 2u);
    EXPECT_EQ(byTitle.at("Erster Artikel")->date(), date("2024-02-29T22:30:00Z"));
    EXPECT_EQ(byTitle.at("Erster Artikel")->content(), "Gr\u00fc\u00dfe");
    EXPECT_EQ(byTitle.at("Zweiter Artikel")->date(), feed->pubDate()) << "undated items take the channel's date";
}

TEST_F(FeedParsingTest, AnAtomDocumentFollowsTheLinkRules)
{
    RSSFeed* feed = subscribe();
    ASSERT_EQ(mergeFile("atom.xml"), feed);
    EXPECT_EQ(feed->title(), "日本のニュース");
    EXPECT_EQ(feed->link(), "https://atom.example.org/") << "the first link element has only attributes: its href";
    EXPECT_EQ(feed->pubDate(), date("2025-01-02T03:04:05.678Z"));
    EXPECT_EQ(feed->author(), std::nullopt) << "no Atom lookup feeds the author";
    EXPECT_EQ(feed->content(), std::nullopt);

    auto byTitle = articles(feed);
    ASSERT_EQ(byTitle.size(), 2u);
    EXPECT_EQ(byTitle.at("Untyped link")->link(), "https://atom.example.org/2") << "an untyped link is the page";
    RSSItem* first = byTitle.at("最初の記事");
    EXPECT_EQ(first->link(), "https://atom.example.org/1");
    EXPECT_EQ(first->date(), date("2025-01-01T01:00:00Z"));
    EXPECT_EQ(first->content(), "<p>本文</p>");
    EXPECT_EQ(first->author(), "\n      山田\n      yamada@example.org\n    ") << "all the text inside, as it stands";
}

TEST_F(FeedParsingTest, ItemLinksFollowTheirOwnRule)
{
    struct Case {
        const char* links;
        std::optional<std::string> expected;
    };
    // An href counts here when the type is exactly text/html: it wins over link text, and the
    // first such link wins over later ones. Without one the element's text is taken, spaces
    // included, and an untyped href gives nothing. The alternate link comes in at the merge, which
    // the next test covers.
    const Case cases[] = {
        {"<link> https://a.example/1 </link>", " https://a.example/1 "},
        {"<link href='https://a.example/2' type='text/html'/>", "https://a.example/2"},
        {"<link href='https://a.example/3'/>", std::nullopt},
        {"<link>https://a.example/text</link><link type='text/html' href='https://a.example/4'/>", "https://a.example/4"},
        {"<link type='application/pdf' href='x'/><link type='text/html' href='https://a.example/5'/>"
         "<link type='text/html' href='https://a.example/later'/>",
         "https://a.example/5"},
        {"<link type='text/html'/>", std::nullopt},
        {"<link type='TEXT/HTML' href='https://a.example/6'/>", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string document = "<feed><entry><title>t</title>" + std::string(c.links) + "</entry></feed>";
        auto parsed = platform::XMLDocument::fromMemory(document);
        ASSERT_TRUE(parsed) << document;
        // Builds the item parser straight from the entry node, so no stored feed takes part. The
        // path can use plain names because this document declares no namespace.
        RSSItemParser parser(parsed->rootElement().nodesForXPath("/feed/entry").at(0));
        EXPECT_EQ(parser.link(), c.expected) << c.links;
    }
}

// Video channels and forums name an entry's page by an untyped alternate
// link alone. The typed rule comes first; an entry left without any link is
// skipped, and counted.
TEST_F(FeedParsingTest, AnAtomEntryWithoutATypedLinkTakesItsAlternateLink)
{
    struct Case {
        const char* links;
        std::optional<std::string> link; // nothing: skipped for want of a link
    };
    // A link without a rel counts as alternate, and its type may be something else, as the PDF row
    // shows. The rel is compared with its letter case, so ALTERNATE is no match, and links with an
    // empty or missing href are passed over for a later one. A typed link wins even when it comes
    // second.
    const Case cases[] = {
        {"<link rel='alternate' href='https://a.example/alt'/>", "https://a.example/alt"},
        {"<link href='https://a.example/plain'/>", "https://a.example/plain"},
        {"<link rel='alternate' type='application/pdf' href='https://a.example/pdf'/>", "https://a.example/pdf"},
        {"<link rel='self' href='https://a.example/self'/>", std::nullopt},
        {"<link rel='enclosure' type='video/mp4' href='https://a.example/v.mp4'/>", std::nullopt},
        {"<link rel='ALTERNATE' href='https://a.example/upper'/>", std::nullopt},
        {"<link rel='self' href='https://a.example/self'/><link rel='alternate' href='https://a.example/second'/>",
         "https://a.example/second"},
        {"<link href=''/><link rel='alternate'/><link href='https://a.example/filled'/>", "https://a.example/filled"},
        {"<link rel='alternate' href='https://a.example/alt'/><link type='text/html' href='https://a.example/typed'/>",
         "https://a.example/typed"},
        // The typed rule yields the empty href: that is its result.
        {"<link type='text/html' href=''/><link href='https://a.example/plain'/>", ""},
        {"", std::nullopt},
    };
    // The index gives every case a feed address of its own, so no case meets the articles of an
    // earlier one.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The feed has a link of its own, yet an entry with none is skipped: entries do not
        // inherit it.
        const std::string document = "<feed xmlns='http://www.w3.org/2005/Atom'><link href='https://a.example/'/>"
                                     "<entry><title>e</title>" + std::string(c.links) + "</entry></feed>";
        const auto [links, skipped] = mergeIntoNewFeed(document, "https://a.example/" + std::to_string(i));
        EXPECT_EQ(links, c.link ? std::vector{*c.link} : std::vector<std::string>{}) << c.links;
        EXPECT_EQ(skipped.withoutLink, c.link ? 0 : 1) << c.links;
        EXPECT_EQ(skipped.withoutTitle, 0) << c.links;
    }
}

TEST_F(FeedParsingTest, AnAtomFeedWithoutALinkTextTakesItsAlternateLink)
{
    struct Case {
        std::string document;
        std::optional<std::string> link;
    };
    const auto atom = [](const std::string& links) {
        return "<feed xmlns='http://www.w3.org/2005/Atom'>" + links + "</feed>";
    };
    const std::string self = "<link rel='self' href='https://a.example/feed'/>";
    // Text in a link element comes first, then a non-empty alternate href. With the self link
    // alone the result is empty rather than absent, since a link element exists but has no text;
    // absent needs a document without a link element.
    const Case cases[] = {
        {atom(self + "<link href='https://a.example/'/>"), "https://a.example/"},
        {atom(self + "<link rel='alternate' type='text/html' href='https://a.example/h'/>"), "https://a.example/h"},
        {atom("<link href=''/><link rel='alternate' href='https://a.example/second'/>"), "https://a.example/second"},
        {atom(self), ""},
        {atom("<link>https://a.example/text</link><link href='https://a.example/attr'/>"), "https://a.example/text"},
        {atom("<title>no link</title>"), std::nullopt},
        {rss("<link></link>"), ""},
    };
    for (const Case& c : cases) {
        auto parsed = platform::XMLDocument::fromMemory(c.document);
        ASSERT_TRUE(parsed) << c.document;
        RSSFeedParser parser(parsed->rootElement(), address);
        // With a null context no subscription is needed: the parser builds a detached record and
        // goes on holding it, so the record is read while the parser lives.
        RSSFeed* record = parser.parseWithManagedObjectContext(nullptr);
        ASSERT_NE(record, nullptr) << c.document;
        EXPECT_EQ(record->link(), c.link) << c.document;
    }
}

// Microblogs write RSS items without a title. They are articles, and an
// empty title never makes one a repeat of another; an Atom entry still
// needs its title.
TEST_F(FeedParsingTest, UntitledItemsAreKeptAndOnlyTheirLinksAndDatesRepeat)
{
    const auto dated = [](const char* link, const char* date) {
        return "<link>" + std::string(link) + "</link><pubDate>" + date + "</pubDate>";
    };
    // The article that other cases repeat in part: one later item shares its link, another its
    // date.
    const std::string first = dated("https://e/1", "2020-01-01");
    struct Case {
        const char* what;
        std::string document;
        std::vector<std::string> links;
        // The braced values give the entries without a link first, then those without a title.
        SkippedEntries skipped;
    };
    // In the last case the first entry lacks a title, the second lacks both and counts as
    // untitled, and the third has just a self link: 1 without a link, 2 without a title. Both
    // undated RSS 1.0 items are kept, since undated items do not share an instant.
    const Case cases[] = {
        {"an RSS item without a title", rss(item(first)), {"https://e/1"}, {}},
        {"an RSS item with a title and no link", rss(item("<title>t</title><pubDate>2020-01-01</pubDate>")), {}, {1, 0}},
        {"untitled items with different links", rss(item(first) + item(dated("https://e/2", "2020-01-02"))),
         {"https://e/1", "https://e/2"}, {}},
        {"empty titles with different links",
         rss(item("<title/>" + first) + item("<title></title>" + dated("https://e/2", "2020-01-02"))),
         {"https://e/1", "https://e/2"}, {}},
        {"untitled items with equal links", rss(item(first) + item(dated("https://e/1", "2020-01-02"))),
         {"https://e/1"}, {}},
        {"untitled items with equal dates", rss(item(first) + item(dated("https://e/2", "2020-01-01"))),
         {"https://e/1"}, {}},
        {"an RSS 1.0 item without a title",
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' xmlns='http://purl.org/rss/1.0/'>"
         "<item><link>https://e/1</link></item><item><link>https://e/2</link></item></rdf:RDF>",
         {"https://e/1", "https://e/2"}, {}},
        {"Atom entries without a title, or a link",
         "<feed xmlns='http://www.w3.org/2005/Atom'><entry><link href='https://e/1'/></entry><entry/>"
         "<entry><title>t</title><link rel='self' href='https://e/self'/></entry></feed>",
         {}, {1, 2}},
    };
    // The feed made for index 0 ends up with the first article alone, and the second run below
    // returns to it by its address.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const auto [links, skipped] = mergeIntoNewFeed(c.document, "https://e.example/" + std::to_string(i));
        EXPECT_EQ(links, c.links) << c.what;
        EXPECT_EQ(skipped, c.skipped) << c.what;
    }

    // Stored untitled articles are no repeats either; their links still are.
    ASSERT_TRUE(stack.save());
    // A second stack sees what the first one saved, as a later run would.
    RSSPersistentStack later;
    auto parsed = platform::XMLDocument::fromMemory(
        rss(item(dated("https://e/3", "2020-01-03")) + item(dated("https://e/1", "2020-01-04"))));
    RSSFeedParser parser(parsed->rootElement(), "https://e.example/0");
    RSSFeed* again = parser.parseWithManagedObjectContext(later.managedObjectContext());
    ASSERT_NE(again, nullptr);
    // The stored article and the one new link make two. The other item repeats the stored link and
    // is refused although its date, 2020-01-04, is new.
    EXPECT_EQ(again->items().count(), 2u);
}

// A long article is one text node: it is read whole, within the document.
TEST_F(FeedParsingTest, AnArticleOfTenMegabytesIsRead)
{
    RSSFeed* feed = subscribe();
    const std::string body(10'500'000, 'x');
    RSSFeedParser parser(
        platform::XMLDocument::parseMemory(rss(item("<title>long</title><link>https://example.org/long</link>"
                                                    "<description>" + body + "</description>"))),
        address);
    ASSERT_EQ(parser.parseWithManagedObjectContext(&context()), feed);
    EXPECT_EQ(parser.failureReason(), std::nullopt);
    // Comparing sizes instead of texts keeps a failure from printing ten million characters.
    EXPECT_EQ(articles(feed).at("long")->content()->size(), body.size());
}

TEST_F(FeedParsingTest, TitlesLoseLineFeedsOnlyAndKeepEverythingElse)
{
    struct Case {
        const char* written;
        const char* stored;
    };
    // Each line feed becomes one space, while carriage returns and other separators stay. Line
    // ends are written as character references because an XML parser turns a literal CR LF into a
    // single LF before the title is read. In the escaped row the entities are decoded twice, once
    // as XML and once more for the title.
    const Case cases[] = {
        {"two&#10;words", "two words"},
        {"crlf&#13;&#10;here", "crlf\r here"},
        {"double&#10;&#10;feed", "double  feed"},
        {"only&#13;returns", "only\rreturns"},
        {"  spaced  ", "  spaced  "},
        {"&amp;lt;escaped&amp;gt;", "<escaped>"},
        {"next&#x85;line&#x2028;", "next\u0085line\u2028"},
    };
    RSSFeed* feed = subscribe();
    std::string items;
    // Every item gets its own link and year, 2000 for the first and 2006 for the seventh, so none
    // is refused as a repeat.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        items += item("<title>" + std::string(cases[i].written) + "</title><link>https://example.org/" +
                      std::to_string(i) + "</link><pubDate>" + std::to_string(2000 + i) + "</pubDate>");
    ASSERT_EQ(merge(rss(items)), feed);
    auto byTitle = articles(feed);
    for (const Case& c : cases)
        EXPECT_EQ(byTitle.count(c.stored), 1u) << c.written;
}

TEST_F(FeedParsingTest, OnlyTheFirstDateTextIsRead)
{
    RSSFeed* feed = subscribe();
    // The stored date is set and saved first, so the test can tell a kept date from one that was
    // never there.
    feed->setPubDate(date("2001-01-01T00:00:00Z"));
    ASSERT_TRUE(stack.save());
    const std::string declarations = " xmlns:dc='http://purl.org/dc/elements/1.1/'";
    // The first date element found decides, readable or not. The channel's "soon" and the first
    // item's "yesterday" cannot be read and still hide the dc:date beside them. The second item
    // has no pubDate, so its dc:date is used, ahead of updated.
    const std::string document =
        rss("<pubDate>soon</pubDate><dc:date>2020-01-01</dc:date>" +
                item("<title>a</title><link>https://example.org/a</link>"
                     "<pubDate>yesterday</pubDate><dc:date>2019-05-05</dc:date>") +
                item("<title>b</title><link>https://example.org/b</link><dc:date>2019-06-06</dc:date>"
                     "<updated>2018-01-01</updated>"),
            declarations);
    ASSERT_EQ(merge(document), feed);
    EXPECT_EQ(feed->pubDate(), date("2001-01-01T00:00:00Z")) << "an unreadable channel date keeps the stored one";
    auto byTitle = articles(feed);
    EXPECT_EQ(byTitle.at("a")->date(), date("2001-01-01T00:00:00Z")) << "falls back to the feed's date";
    EXPECT_EQ(byTitle.at("b")->date(), date("2019-06-06T00:00:00Z"));
}

TEST_F(FeedParsingTest, PrefixedElementsCountOnlyWhenTheRootDeclaresThePrefix)
{
    RSSFeed* feed = subscribe();
    // The prefixes are declared on the children themselves, which is proper XML but does not count
    // for the parser: it goes by the declarations on the root.
    const std::string children = "<title>t</title><link>https://example.org/t</link><pubDate>2010-01-01</pubDate>"
                                 "<content:encoded xmlns:content='urn:c'>encoded</content:encoded>"
                                 "<description>described</description>"
                                 "<dc:creator xmlns:dc='urn:dc'>creator</dc:creator>"
                                 "<author:name xmlns:author='urn:a'>named</author:name>";
    ASSERT_EQ(merge(rss(item(children))), feed);
    RSSItem* undeclared = articles(feed).at("t");
    EXPECT_EQ(undeclared->content(), "described");
    EXPECT_EQ(undeclared->author(), std::nullopt);

    // A second subscription, because in the first feed the same title, link and date would be
    // refused as a repeat.
    RSSFeed* other = subscribe("https://example.org/declared");
    // The namespace names are made up, and the elements are still found, so it is the prefix that
    // has to match.
    const std::string declarations = " xmlns:content='urn:c' xmlns:dc='urn:dc' xmlns:author='urn:a'";
    ASSERT_EQ(merge(rss(item(children), declarations), "https://example.org/declared"), other);
    RSSItem* declared = articles(other).at("t");
    EXPECT_EQ(declared->content(), "encoded");
    EXPECT_EQ(declared->author(), "creator");

    RSSFeed* rdf = subscribe("https://example.org/rdf");
    // The rdf prefix is not declared anywhere. The root is still accepted, so the feed comes back
    // instead of null, but its title and item are not read.
    const std::string undeclaredRDF = "<rdf:RDF xmlns='http://purl.org/rss/1.0/'><channel><title>x</title></channel>"
                                      "<item><title>i</title><link>https://example.org/i</link></item></rdf:RDF>";
    ASSERT_EQ(merge(undeclaredRDF, "https://example.org/rdf"), rdf) << "the root is named rdf:RDF all the same";
    EXPECT_EQ(rdf->title(), std::nullopt);
    EXPECT_EQ(rdf->items().count(), 0u);
}

TEST_F(FeedParsingTest, AChainEndsAtAnEmptyResult)
{
    RSSFeed* feed = subscribe();
    feed->setTitle("old");
    ASSERT_TRUE(stack.save());
    // An empty title element is a result like any other: it replaces the stored "old" rather than
    // counting as missing.
    ASSERT_EQ(merge(rss("<title></title><description/>")), feed);
    EXPECT_EQ(feed->title(), "");
    EXPECT_EQ(feed->content(), "");
    EXPECT_EQ(feed->hasNumberOfUnreadArticles(), false) << "no items: no recount";
}

TEST_F(FeedParsingTest, RepeatsAreRefusedWithinADocumentAndAcrossRuns)
{
    RSSFeed* feed = subscribe();
    // One and four stay. The second item repeats the title of the first, the third its link and
    // the fourth its date, and a single match is enough for refusal.
    const std::string document = rss(
        item("<title>one</title><link>https://example.org/1</link><pubDate>2020-01-01</pubDate>") +
        item("<title>one</title><link>https://example.org/other</link><pubDate>2020-01-02</pubDate>") +
        item("<title>two</title><link>https://example.org/1</link><pubDate>2020-01-03</pubDate>") +
        item("<title>three</title><link>https://example.org/3</link><pubDate>2020-01-01</pubDate>") +
        item("<title>four</title><link>https://example.org/4</link><pubDate>2020-01-04</pubDate>"));
    ASSERT_EQ(merge(document), feed);
    EXPECT_EQ(feed->items().count(), 2u);
    ASSERT_TRUE(stack.save());

    // Another process, a later run: the same document adds nothing and the
    // unread count, unchanged, is not rewritten.
    RSSPersistentStack later;
    auto parsed = platform::XMLDocument::fromMemory(document);
    RSSFeedParser parser(parsed->rootElement(), address);
    RSSFeed* again = parser.parseWithManagedObjectContext(later.managedObjectContext());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->items().count(), 2u);
    EXPECT_FALSE(again->hasChangedAttribute(RSSFeed::NumberOfUnreadArticles));
    EXPECT_FALSE(later.managedObjectContext()->hasChanges());
}

TEST_F(FeedParsingTest, UndatedItemsEachGetAnInstantOfTheirOwn)
{
    RSSFeed* feed = subscribe();
    std::string items;
    // Titles and links all differ, so equal dates would be the one reason to refuse an item.
    for (int i = 0; i < 50; ++i)
        items += item("<title>t" + std::to_string(i) + "</title><link>https://example.org/" + std::to_string(i) + "</link>");
    ASSERT_EQ(merge(rss(items)), feed);
    EXPECT_EQ(feed->items().count(), 50u) << "parsed within one tick, yet none repeats another's date";
    ASSERT_TRUE(stack.save());
    // Counts distinct dates in the store itself, so the instants must still differ after being
    // written.
    EXPECT_EQ(queryInteger("SELECT count(DISTINCT date) FROM item"), 50);

    // With a channel date, undated items all take it: only the first stays.
    RSSFeed* dated = subscribe("https://example.org/dated");
    // All fifty share 2020-02-02, so the first is kept and forty-nine are refused for their date.
    ASSERT_EQ(merge(rss("<pubDate>2020-02-02</pubDate>" + items), "https://example.org/dated"), dated);
    EXPECT_EQ(dated->items().count(), 1u);
}

TEST_F(FeedParsingTest, DocumentsThatAreNoFeedOfASubscriberChangeNothing)
{
    // Subscribing first means that the refusals for this address come from the document, not from
    // a missing feed.
    subscribe();
    const std::string valid = rss("<title>t</title>" + item("<title>a</title><link>https://example.org/a</link>"));
    struct Case {
        const char* what;
        std::string document;
        std::string feedURL;
    };
    // The root element decides, by its exact name: an rss element inside html does not count, nor
    // do RSS, rdf:rdf or a prefixed atom:feed. The last two rows pass a valid feed with an address
    // that differs by a slash or by letter case, which is enough to find no subscriber.
    const Case cases[] = {
        {"an HTML page", "<html><body><rss/></body></html>", address},
        {"upper-case RSS", "<RSS><channel><title>t</title></channel></RSS>", address},
        {"lower-case rdf:rdf", "<rdf:rdf xmlns:rdf='urn:r'><channel><title>t</title></channel></rdf:rdf>", address},
        {"a prefixed Atom root", "<atom:feed xmlns:atom='http://www.w3.org/2005/Atom'><atom:title>t</atom:title></atom:feed>",
         address},
        {"not well-formed", "<rss><channel><title>t</channel></rss>", address},
        {"empty", "", address},
        {"a trailing slash", valid, std::string(address) + "/"},
        {"another case", valid, "https://EXAMPLE.org/feed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(merge(c.document, c.feedURL), nullptr) << c.what;
        // The subscription was saved, so a change found here would have been made by the refused
        // document.
        EXPECT_FALSE(context().hasChanges()) << c.what;
    }
}

// What the agent records for a document that is no feed: why it did not
// parse, a refusal of its shape among them, or that it is no feed.
TEST_F(FeedParsingTest, ADocumentThatIsNoFeedSaysWhy)
{
    subscribe();
    std::string attributes;
    // Makes 257 attributes, a0 to a256, one above the limit of 256. The names differ because
    // repeating one would make the document not well-formed and give another reason.
    for (int i = 0; i < 257; ++i)
        attributes += " a" + std::to_string(i) + "=''";
    struct Case {
        const char* what;
        std::string document;
        std::optional<std::string> reason;
    };
    const Case cases[] = {
        {"a feed", rss("<title>t</title>"), std::nullopt},
        {"too many attributes", rss("<title>t</title><item" + attributes + "/>"),
         "refused: an element has more than 256 attributes"},
        {"not well-formed", "<rss><channel></rss>", "not well-formed XML"},
        {"an HTML page", "<html><body/></html>", "not a feed document"},
    };
    for (const Case& c : cases) {
        // Here the parser gets the parse result itself, not a root element, so it can pass on why
        // parsing failed.
        RSSFeedParser parser(platform::XMLDocument::parseMemory(c.document), address);
        EXPECT_EQ(parser.parseWithManagedObjectContext(&context()) != nullptr, !c.reason) << c.what;
        EXPECT_EQ(parser.failureReason(), c.reason) << c.what;
    }
    RSSFeedParser missing(platform::XMLDocument::parseFile(std::string(CORVANE_TEST_DATA) + "/missing.xml"), address);
    // The reason is there without a parse call, since reading the file has already failed.
    EXPECT_EQ(missing.failureReason(), "could not be read");
}

TEST_F(FeedParsingTest, WithoutAContextTheParserBuildsADetachedRecord)
{
    auto parsed = platform::XMLDocument::fromFile(std::string(CORVANE_TEST_DATA) + "/rss2.xml");
    ASSERT_TRUE(parsed);
    // This test subscribes to nothing; with a null context the parser makes a record for the
    // address instead of looking one up.
    RSSFeedParser parser(parsed->rootElement(), "https://anywhere.example/feed");
    RSSFeed* record = parser.parseWithManagedObjectContext(nullptr);
    ASSERT_NE(record, nullptr);
    // Ownership passes to the test here, and the record stays the same object, so the earlier
    // pointer remains valid as long as feed lives.
    std::unique_ptr<RSSFeed> feed = parser.takeDetachedFeed();
    ASSERT_EQ(feed.get(), record);
    EXPECT_TRUE(feed->isDetached());
    EXPECT_EQ(feed->feedURL(), "https://anywhere.example/feed");
    EXPECT_EQ(feed->title(), "Tom & Jerry\u2019s News");
    EXPECT_FALSE(feed->hasNumberOfUnreadArticles()) << "records hold no read state, so nothing is counted";
    std::vector<RSSItem*> items = feed->items().allObjects();
    ASSERT_EQ(items.size(), 3u);
    for (RSSItem* record : items) {
        EXPECT_EQ(record->channel(), feed.get());
        EXPECT_TRUE(record->isDetached());
    }
    // The fixture's stack was constructed, but this test did not ask it for a context, so no store
    // file may have appeared.
    EXPECT_FALSE(std::filesystem::exists(storePath())) << "no store is even opened";
}

TEST_F(FeedParsingTest, TheTitleForProgressIsTheRawRSS2ChannelTitle)
{
    struct Case {
        std::string document;
        std::optional<std::string> title;
    };
    // Entities are decoded once, by the XML parser, so a doubly escaped ampersand keeps one level
    // here, while a merged title is decoded further. An Atom title gives nothing even though the
    // document has one.
    const Case cases[] = {
        {rss("<title>A &amp;amp; B</title>"), "A &amp; B"},
        {rss("<title/>"), ""},
        {"<feed xmlns='http://www.w3.org/2005/Atom'><title>Atom</title></feed>", std::nullopt},
    };
    for (const Case& c : cases) {
        auto parsed = platform::XMLDocument::fromMemory(c.document);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(RSSFeedParser(parsed->rootElement(), address).title(), c.title) << c.document;
    }
    // A missing root element is allowed here too and gives no title.
    EXPECT_EQ(RSSFeedParser(std::nullopt, address).title(), std::nullopt);
}

} // namespace
