/*
 * Tests an XML reader from the outside: documents are parsed from fixture files or from strings
 * built in memory, and their nodes are asked for names, text, attributes, namespaces and paths.
 * Several tests are tables of cases run by one loop, which streams the case name into each check
 * so a failure can be traced to its row. The fixture tests go through a loader that throws when a
 * file does not parse, while the tests of bad input look at the missing document or the failure
 * reason themselves. Reasons are compared as whole strings and shapes are sized to sit on either
 * side of a limit, so a reworded message or a moved limit has to be changed here too.
 */
#include "platform/xml/xmldocument.h"
#include "platform/xml/xmlshapelimits.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using platform::XMLDocument;
using platform::XMLNode;
using platform::XMLParseResult;

namespace {

const std::string dataFolder = CORVANE_TEST_DATA;
// The bad-input test searches parsed text for this string and also requires it to be present in
// secret.txt. Changing it here without changing the fixture makes that last check fail.
const std::string secret = "CORVANE-SECRET-41f7";

// Turns a fixture that does not parse into an exception, so that a test stops there instead of
// going on with an empty optional. Callers often write load(...).rootElement() and keep just the
// node; the temporary document is then gone, which works because nodes hold on to their document.
XMLDocument load(const std::string& name)
{
    std::optional<XMLDocument> document = XMLDocument::fromFile(dataFolder + "/" + name);
    if (!document)
        throw std::runtime_error("fixture does not parse: " + name);
    return *document;
}

std::string fileContents(const std::string& name)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an
    // empty string rather than an error, so a caller has to check for content it expects.
    std::ifstream in(dataFolder + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Both no match and several matches throw, so a test that uses this also asserts that the path is
// unambiguous in its fixture. Use nodesForXPath directly where repeated elements are expected.
XMLNode only(const XMLNode& context, std::string_view path)
{
    std::vector<XMLNode> nodes = context.nodesForXPath(path);
    if (nodes.size() != 1)
        throw std::runtime_error("expected one node for " + std::string(path));
    return nodes.front();
}

// Keeps the order and the number of nodes, so comparing the result with a list checks document
// order and count as well as text. Two empty elements give two empty strings, not an empty list.
std::vector<std::string> stringValues(const std::vector<XMLNode>& nodes)
{
    std::vector<std::string> values;
    for (const XMLNode& node : nodes)
        values.push_back(node.stringValue());
    return values;
}

// UTF-16 bytes of an ASCII-and-BMP text, with a byte-order mark.
std::string utf16(std::u16string_view text, bool bigEndian)
{
    // The mark is written in the same byte order as the units that follow: FE FF for big-endian,
    // FF FE for little-endian.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        // Each unit is split into two bytes and written in the chosen order. U+65E5 becomes 65 E5
        // in big-endian and E5 65 in little-endian; an ASCII letter gets a zero byte on one side.
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

TEST(XMLDocument, NamesAreQualifiedAsWritten)
{
    struct Case {
        const char* file;
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"rss2.xml", "/rss", "rss"},
        {"rss2.xml", "/rss/channel/item/dc:date", "dc:date"},
        {"rss2.xml", "/rss/channel/itunes:author", "itunes:author"}, // prefix never declared
        {"rss1.xml", "/rdf:RDF", "rdf:RDF"},
        {"rss1.xml", "/rdf:RDF/item/title", "title"},                // in the default namespace
        {"atom.xml", "/feed/entry/atom:title", "atom:title"},
        {"atom.xml", "/feed/entry/content/div", "div"},
    };
    for (const Case& c : cases) {
        std::vector<XMLNode> nodes = load(c.file).rootElement().nodesForXPath(c.path);
        // This must stop the test, not just record a failure, because front() on an empty vector
        // is undefined.
        ASSERT_FALSE(nodes.empty()) << c.file << " " << c.path;
        EXPECT_EQ(nodes.front().name(), c.name) << c.file << " " << c.path;
    }
}

TEST(XMLDocument, NamespaceForPrefixOnlyOnTheDeclaringElement)
{
    const XMLNode rdf = load("rss1.xml").rootElement();
    EXPECT_EQ(rdf.namespaceForPrefix("rdf"), "http://www.w3.org/1999/02/22-rdf-syntax-ns#");
    EXPECT_EQ(rdf.namespaceForPrefix("dc"), "http://purl.org/dc/elements/1.1/");
    EXPECT_EQ(rdf.namespaceForPrefix(""), "http://purl.org/rss/1.0/");
    // Neither of these is declared on the root. The second, "rd", is a leading part of the
    // declared "rdf", so it catches a lookup that compares only as many characters as it was
    // given.
    EXPECT_EQ(rdf.namespaceForPrefix("content"), std::nullopt);
    EXPECT_EQ(rdf.namespaceForPrefix("rd"), std::nullopt);
    const XMLNode channel = only(rdf, "channel");
    EXPECT_EQ(channel.namespaceForPrefix("rdf"), std::nullopt) << "declared on an ancestor only";
    // The default namespace follows the same rule as a named prefix: the element is in it by
    // inheritance, yet the lookup reports just what the element itself declares.
    EXPECT_EQ(channel.namespaceForPrefix(""), std::nullopt);

    const XMLNode feed = load("atom.xml").rootElement();
    EXPECT_EQ(feed.namespaceForPrefix(""), "http://www.w3.org/2005/Atom");
    EXPECT_EQ(feed.namespaceForPrefix("ext"), std::nullopt);
    // The declaration sits on the note element, so the same prefix is found here and not on the
    // feed above it.
    EXPECT_EQ(only(feed, "entry/ext:note").namespaceForPrefix("ext"), "urn:x-corvane:ext");
    // An attribute node has no declarations of its own, and even the built-in xml prefix is not
    // answered for it.
    EXPECT_EQ(feed.attributeForName("xml:lang")->namespaceForPrefix("xml"), std::nullopt);

    EXPECT_EQ(load("rss2.xml").rootElement().namespaceForPrefix(""), std::nullopt);
}

TEST(XMLDocument, ChildStepPathsFindElementsInDocumentOrder)
{
    struct Case {
        const char* file;
        const char* context; // absolute path of the node asked; empty for the root
        const char* path;
        std::vector<std::string> values;
    };
    // A path starting with a slash is resolved from the root whichever node is asked, and its
    // first step has to name the root. A relative path starts at the children of the node asked,
    // which is why "rss" finds nothing from the channel. Names are compared as written, prefix
    // included: "creator" does not find dc:creator, and "title" does not find atom:title even
    // where both are in one namespace. An empty list of values means no match, while a list of
    // empty strings means matched elements without text.
    const Case cases[] = {
        {"rss2.xml", "", "/rss/channel/title", {"Corvane News"}},
        {"rss2.xml", "", "channel/item/title", {"First & foremost", "  Second  ", ""}},
        {"rss2.xml", "", "/rss/channel/item/dc:creator", {"Ada"}},
        {"rss2.xml", "", "/rss/channel/item/content:encoded", {"<p>Hello <b>world</b></p>"}},
        {"rss2.xml", "", "/rss/channel/itunes:author", {"Undeclared prefix"}},
        {"rss2.xml", "", "/channel/item", {}},                 // the first step is the root itself
        {"rss2.xml", "", "/rss/channel/dc:creator", {}},
        {"rss2.xml", "/rss/channel", "item/dc:date", {"2026-12-01T10:00:00Z"}},
        {"rss2.xml", "/rss/channel", "/rss/channel/link", {"https://example.org/"}},
        {"rss2.xml", "/rss/channel/item/dc:creator", "/rss/channel/item/dc:date", {"2026-12-01T10:00:00Z"}},
        {"rss2.xml", "/rss/channel", "item/creator", {}},      // the prefix is part of the name
        {"rss2.xml", "/rss/channel", "item/dc:title", {}},
        {"rss2.xml", "/rss/channel", "rss", {}},
        {"rss1.xml", "", "/rdf:RDF/item/title", {"A", "B"}},
        {"rss1.xml", "", "/rdf:RDF/channel/dc:date", {"2026-12-01"}},
        {"rss1.xml", "", "item/dc:creator", {"Ann"}},
        {"rss1.xml", "", "/RDF/item", {}},
        {"rss1.xml", "", "/rdf:RDF/rdf:item", {}},
        {"atom.xml", "", "/feed/entry/title", {"Entry <one>"}}, // not <atom:title>
        {"atom.xml", "", "/feed/entry/atom:title", {"Prefixed"}},
        {"atom.xml", "", "entry/author/name", {"Bea"}},
        {"atom.xml", "", "/feed/link", {"", ""}},
        {"atom.xml", "", "/feed/entry/content/div", {"Rich text"}},
    };
    for (const Case& c : cases) {
        const XMLNode root = load(c.file).rootElement();
        // The first character is tested, so an empty string selects the root. Any other context
        // path has to match exactly one node, or only() throws.
        const XMLNode context = *c.context ? only(root, c.context) : root;
        EXPECT_EQ(stringValues(context.nodesForXPath(c.path)), c.values) << c.file << " " << c.context << " " << c.path;
    }
}

TEST(XMLDocument, PathsBeyondChildStepsMatchNothing)
{
    const XMLNode root = load("rss2.xml").rootElement();
    const XMLNode item = root.nodesForXPath("channel/item").front();
    // These are valid XPath, malformed paths and near misses such as a stray space or a trailing
    // slash, and they are treated alike: an empty result, no exception. Supporting one of them
    // later means taking it out of this list. The last entry needs its explicit length of 7, five
    // letters, a NUL and an "x"; without it the view would end at the NUL and become the valid
    // path "title".
    const std::string_view paths[] = {
        "", "/", "//item", "/rss//item", "/rss/channel/", "channel/", "channel//item",
        "channel/item[1]", "item[@id]", "@version", "/rss/@version", "*", "/rss/*", "/*/channel",
        ".", "..", "./title", "title/..", "child::title", "count(/rss)", "title/text()", "node()",
        "title | link", " title", "title ", "dc:", ":date", "dc:creator:x", "1title",
        std::string_view("title\0x", 7),
    };
    for (std::string_view path : paths) {
        // Asked from the root and from an item, since a path could be turned down at one depth and
        // still match at the other.
        EXPECT_TRUE(root.nodesForXPath(path).empty()) << path;
        EXPECT_TRUE(item.nodesForXPath(path).empty()) << path;
    }
    EXPECT_EQ(item.nodesForXPath("title").size(), 1u) << "the item does have a title";
}

TEST(XMLDocument, StringValueGathersAllTextUntrimmed)
{
    const XMLNode note = load("entities.xml").rootElement();
    EXPECT_EQ(only(note, "body").stringValue(), "Hello, Ada & Charles! nested deep tail");
    EXPECT_EQ(only(note, "mixed").stringValue(), "abc<d>") << "comments and instructions are no text";
    EXPECT_EQ(note.attributeForName("from")->stringValue(), "Ada & Charles \xC3\xA9");
    // The line breaks and indentation between child elements are part of the parent's text, so a
    // caller wanting tidy text has to trim it.
    EXPECT_EQ(note.stringValue(), "\n  Hello, Ada & Charles! nested deep tail\n  abc<d>\n");

    const XMLNode channel = load("rss2.xml").rootElement().nodesForXPath("channel").front();
    EXPECT_EQ(only(channel, "item/description").stringValue(),
              "Text with <i>CDATA</i> and \xC3\xA9 and \xE2\x82\xAC");
    // The last item holds no text of its own beyond layout, and that white space is still returned
    // rather than an empty string.
    EXPECT_EQ(channel.nodesForXPath("item").back().stringValue(), "\n      \n    ");
}

TEST(XMLDocument, AttributesByQualifiedName)
{
    const XMLNode enclosure = only(load("rss2.xml").rootElement(), "channel/item/enclosure");
    EXPECT_EQ(enclosure.attributeForName("url")->stringValue(), "https://example.org/1.mp3?a=1&b=2");
    EXPECT_EQ(enclosure.attributeForName("type")->stringValue(), "audio/mpeg");
    EXPECT_EQ(enclosure.attributeForName("length")->name(), "length");
    EXPECT_EQ(enclosure.attributeForName("href"), std::nullopt);
    // A leading part of "url" must not match, and neither must the empty name on the next line.
    EXPECT_EQ(enclosure.attributeForName("ur"), std::nullopt);
    EXPECT_EQ(enclosure.attributeForName(""), std::nullopt);

    const XMLNode item = load("rss1.xml").rootElement().nodesForXPath("item").back();
    const std::optional<XMLNode> about = item.attributeForName("rdf:about");
    ASSERT_TRUE(about);
    EXPECT_EQ(about->name(), "rdf:about");
    EXPECT_EQ(about->stringValue(), "https://example.org/b");
    // As with elements, the prefix belongs to the name, so the bare local name does not find
    // rdf:about.
    EXPECT_EQ(item.attributeForName("about"), std::nullopt);
    EXPECT_EQ(load("rss1.xml").rootElement().attributeForName("xmlns:rdf"), std::nullopt)
        << "namespace declarations are no attributes";

    // An attribute has no children but shares the document.
    EXPECT_TRUE(about->nodesForXPath("title").empty());
    // An absolute path works from an attribute because it starts at the root of the shared
    // document; the relative path above finds nothing because it would need children.
    EXPECT_EQ(stringValues(about->nodesForXPath("/rdf:RDF/channel/title")), std::vector<std::string>{"RDF Channel"});
    EXPECT_EQ(about->attributeForName("rdf:about"), std::nullopt);

    const XMLNode feed = load("atom.xml").rootElement();
    EXPECT_EQ(feed.attributeForName("xml:lang")->stringValue(), "en");
    EXPECT_EQ(feed.nodesForXPath("link").back().attributeForName("href")->stringValue(),
              "https://example.org/feed.atom");
}

TEST(XMLDocument, NodesKeepTheirDocumentAlive)
{
    std::vector<XMLNode> items;
    // Declared outside the block so that the nodes outlive the document object they were taken
    // from.
    std::optional<XMLNode> url;
    {
        const XMLDocument document = load("rss2.xml");
        items = document.rootElement().nodesForXPath("channel/item");
        url = items.front().nodesForXPath("enclosure").front().attributeForName("url");
    }
    // Stops the test before the indexing below, which reads items[1] and items[2].
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(only(items[1], "title").stringValue(), "  Second  ");
    EXPECT_EQ(url->stringValue(), "https://example.org/1.mp3?a=1&b=2");

    const XMLDocument document = url->rootDocument();
    EXPECT_EQ(document.rootElement().name(), "rss");
    // Nodes reached by different routes, from an attribute and from an element, compare equal when
    // they stand for the same node of the same document.
    EXPECT_EQ(document.rootElement(), items[2].rootDocument().rootElement());
    EXPECT_EQ(only(items[0], "/rss"), document.rootElement());

    // The optional and the document in it are temporaries that end with this statement, so the
    // root alone keeps the tree in use for the next check.
    const XMLNode root = XMLDocument::fromMemory("<a><b>kept</b></a>")->rootElement();
    EXPECT_EQ(only(root, "b").stringValue(), "kept");
}

TEST(XMLDocument, ReadsTheEncodingFromDeclarationOrByteOrderMark)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* title;
    };
    // Whatever the input encoding, text comes back as UTF-8. The single byte E9 under ISO-8859-1
    // is U+00E9 and is expected as the two bytes C3 A9. The declaration "UTF-16" does not say
    // which byte order is used, so there the mark decides; the last row has a mark and no
    // declaration at all.
    const Case cases[] = {
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t>caf\xE9</t>", "caf\xC3\xA9"},
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><t>\x80 \x93q\x94</t>",
         "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"},
        {"KOI8-R", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><t>\xC1</t>", "\xD0\xB0"},
        {"UTF-8 with BOM", "\xEF\xBB\xBF<t>\xE6\x97\xA5</t>", "\xE6\x97\xA5"},
        {"UTF-16LE with BOM", utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><t>\u00E9\u65E5</t>", false),
         "\xC3\xA9\xE6\x97\xA5"},
        {"UTF-16BE with BOM, no declaration", utf16(u"<t>\u00E9\u65E5</t>", true), "\xC3\xA9\xE6\x97\xA5"},
    };
    for (const Case& c : cases) {
        std::optional<XMLDocument> document = XMLDocument::fromMemory(c.bytes);
        ASSERT_TRUE(document) << c.name;
        EXPECT_EQ(document->rootElement().stringValue(), c.title) << c.name;
    }
    EXPECT_EQ(only(load("utf16le-bom.xml").rootElement(), "channel/title").stringValue(),
              "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC");
}

// Hostile or broken input gives no document, or one that holds nothing from
// outside; either way nothing is read from disk or network and nothing is
// printed.
TEST(XMLDocument, BadInputGivesNoDocumentQuietly)
{
    // Documents parsed from memory have no folder of their own to resolve a relative name against,
    // so these cases spell out a file URL. The fixtures named further down cover names relative to
    // the file.
    const std::string secretFile = "file://" + dataFolder + "/secret.txt";
    const std::string secretDeclarations = "file://" + dataFolder + "/secret.dtd";
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol0 \"lol\">\n";
    // Each level refers ten times to the one below, so lol1 stands for 10 copies of "lol" and lol9
    // for 10 to the power 9, about 3 GB of text from a very small document.
    for (int level = 1; level <= 9; ++level) {
        laughs += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            laughs += "&lol" + std::to_string(level - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<lolz>&lol9;</lolz>\n";
    // One 100 kB entity used 30,000 times: linear to write, 3 GB to expand.
    std::string quadratic = "<!DOCTYPE r [<!ENTITY a \"" + std::string(100000, 'x') + "\">]><r>";
    for (int i = 0; i < 30000; ++i)
        quadratic += "&a;";
    quadratic += "</r>";
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    for (int i = 0; i < 5000; ++i)
        deep += "</a>";

    // Nothing expects no document at all. Harmless expects a document whose root text is exactly
    // "ab", the characters on either side of a reference that contributes nothing.
    enum Outcome { Nothing, Harmless };
    struct Case {
        const char* name;
        std::string text; // parsed from memory...
        const char* file; // ...unless a fixture is named
        Outcome outcome;
    };
    // An external entity or parameter entity leads to no document, but merely naming an external
    // DTD does not. With an external DTD named, an undeclared entity is not a well-formedness
    // error in XML, so the document can parse while the DTD stays unread and the reference to
    // marker adds no text. The NUL case passes its length of 8 because a plain literal would be
    // cut at the NUL and test a truncated document instead.
    const Case cases[] = {
        {"not well-formed", "<rss><channel></rss>", nullptr, Nothing},
        {"empty", "", nullptr, Nothing},
        {"only white space", " \n\t", nullptr, Nothing},
        {"no root element", "<?xml version=\"1.0\"?><!-- nothing -->", nullptr, Nothing},
        {"two root elements", "<a/><b/>", nullptr, Nothing},
        {"truncated", "<?xml version=\"1.0\"?><rss><channel><title>Cut", nullptr, Nothing},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-corvane-none\"?><a/>", nullptr, Nothing},
        {"invalid UTF-8", "<a>\xFF\xFE</a>", nullptr, Nothing},
        {"NUL byte", std::string("<a>\0</a>", 8), nullptr, Nothing},
        {"undeclared entity", "<a>&nbsp;</a>", nullptr, Nothing},
        {"nested past the depth limit", deep, nullptr, Nothing},
        {"billion laughs", laughs, nullptr, Nothing},
        {"quadratic blowup", quadratic, nullptr, Nothing},
        {"external entity to a local file",
         "<!DOCTYPE r [<!ENTITY s SYSTEM \"" + secretFile + "\">]><r>a&s;b</r>", nullptr, Nothing},
        {"external entity over the network",
         "<!DOCTYPE r [<!ENTITY s SYSTEM \"http://127.0.0.1:9/secret\">]><r>a&s;b</r>", nullptr, Nothing},
        {"external parameter entity",
         "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + secretDeclarations + "\"> %p;]><r>a&marker;b</r>", nullptr,
         Nothing},
        {"external DTD", "<!DOCTYPE r SYSTEM \"" + secretDeclarations + "\"><r>a&marker;b</r>", nullptr, Harmless},
        {"empty file", "", "empty.xml", Nothing},
        {"truncated file", "", "truncated.xml", Nothing},
        {"missing file", "", "missing.xml", Nothing},
        {"a folder", "", ".", Nothing},
        {"external entity, relative to the file", "", "external-entity.xml", Nothing},
        {"external parameter entity, relative to the file", "", "external-parameter-entity.xml", Nothing},
        {"external DTD, relative to the file", "", "external-dtd.xml", Harmless},
    };
    for (const Case& c : cases) {
        // Capturing has to start before the parse and be collected before the next round, as
        // googletest allows one stderr capture at a time. It catches messages that libxml2 could
        // print by itself.
        testing::internal::CaptureStderr();
        const std::optional<XMLDocument> document =
            c.file ? XMLDocument::fromFile(dataFolder + "/" + c.file) : XMLDocument::fromMemory(c.text);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed, "") << c.name;
        // A missing document counts as empty text, so the search for the secret below can run for
        // either outcome.
        const std::string text = document ? document->rootElement().stringValue() : "";
        EXPECT_EQ(text.find(secret), std::string::npos) << c.name << ": read from outside";
        EXPECT_EQ(document.has_value(), c.outcome == Harmless) << c.name;
        if (document) {
            EXPECT_EQ(text, "ab") << c.name;
        }
    }
    // Without this, a missing or changed fixture would let the searches above pass without proving
    // anything. An unreadable file gives an empty string, which fails here too.
    ASSERT_NE(fileContents("secret.txt").find(secret), std::string::npos) << "the secret is there to be read";
}

std::string repeated(std::string_view piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text.append(piece);
    return text;
}

// Each attribute starts with a space, so the result can be appended straight to a tag name, and
// the running number keeps names distinct, since a repeated attribute is not well-formed.
// attributes(2) gives a0 and a1, each with the value "v"; with the name "xmlns:n" it gives the
// namespace declarations xmlns:n0 and xmlns:n1.
std::string attributes(int count, std::string_view name = "a")
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text.append(" ").append(name).append(std::to_string(i)).append("=\"v\"");
    return text;
}

// nested(2) is an a element inside an a element, so the argument equals the number of elements
// open at the deepest point.
std::string nested(int depth)
{
    return repeated("<a>", depth) + repeated("</a>", depth);
}

// Builds just the document type, with defaults d0, d1 and so on for the element r. The caller
// appends a root named r, and the d names do not clash with the a names from attributes().
std::string defaults(int count)
{
    std::string text = "<!DOCTYPE r [<!ATTLIST r";
    for (int i = 0; i < count; ++i)
        text.append(" d").append(std::to_string(i)).append(" CDATA \"v\"");
    return text.append(">]>");
}

// The value is put between double quotes, so it must not contain one itself. entity("x", 3)
// declares e as "x" and has &e; three times in the root.
std::string entity(std::string_view value, int references)
{
    return std::string("<!DOCTYPE r [<!ENTITY e \"").append(value).append("\">]><r>") + repeated("&e;", references)
        + "</r>";
}

// Each limit's shape just within it parses and just past it is refused,
// with the reason; libxml2 never sees a refused document.
TEST(XMLDocument, ShapesPastTheLimitsAreRefusedWithTheReason)
{
    // These three reasons are shared by several rows. The numbers in them are the limits, so they
    // have to move together with the counts used in the rows.
    const std::string attributesReason = "refused: an element has more than 256 attributes";
    const std::string namespacesReason = "refused: more than 128 namespace declarations are in scope";
    const std::string entityReason = "refused: the document type declares an entity holding markup";
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason; // empty: parses
    };
    // Rows mostly come in pairs at a limit and one past it. Sums matter where counts combine: 200
    // defaults and 57 written attributes make 257, and 64 namespaces with 65 on a child make 129
    // in scope. With 64 and 64 the limit of 128 is just met, and once that child closes its 64 go
    // out of scope, so a sibling may declare another. For expansion, 200 characters times 5000
    // references is exactly 1,000,000. The row with e made of two a references passes with 5000
    // uses, so the references inside e are not multiplied into the limit of 10,000.
    const Case cases[] = {
        {"256 attributes", "<r" + attributes(256) + "/>", ""},
        {"257 attributes", "<r" + attributes(257) + "/>", attributesReason},
        {"257 attributes on a child", "<r><i" + attributes(257) + ">t</i></r>", attributesReason},
        {"128 namespaces on the root", "<r" + attributes(128, "xmlns:n") + "/>", ""},
        {"129 namespaces on the root", "<r" + attributes(129, "xmlns:n") + "/>", namespacesReason},
        {"129 namespaces over two elements",
         "<r" + attributes(64, "xmlns:n") + "><i" + attributes(65, "xmlns:m") + "/></r>", namespacesReason},
        {"128 namespaces over two elements, then one beside",
         "<r" + attributes(64, "xmlns:n") + "><i" + attributes(64, "xmlns:m") + "/><i xmlns='urn:d'/></r>", ""},
        {"nested 256 deep", nested(256), ""},
        {"nested 257 deep", nested(257), "refused: elements nest deeper than 256"},
        {"256 attribute defaults", defaults(256) + "<r/>", ""},
        {"257 attribute defaults", defaults(257) + "<r/>",
         "refused: the document type declares more than 256 attribute defaults"},
        {"defaults count on each element", defaults(200) + "<r" + attributes(57) + "/>", attributesReason},
        {"a namespace by default counts", "<!DOCTYPE r [<!ATTLIST r xmlns:d CDATA 'urn:d'>]><r" +
             attributes(128, "xmlns:n") + "/>", namespacesReason},
        {"10,000 entity references", entity("x", 10000), ""},
        {"10,001 entity references", entity("x", 10001), "refused: more than 10000 entity references"},
        {"expanding to 1,000,000 characters", entity(std::string(200, 'x'), 5000), ""},
        {"expanding past 1,000,000 characters", entity(std::string(200, 'x'), 5001),
         "refused: entity references would expand to more than 1000000 characters"},
        {"references in attribute values count", "<!DOCTYPE r [<!ENTITY e 'x'>]><r a=\"" +
             repeated("&e;", 10001) + "\"/>", "refused: more than 10000 entity references"},
        {"references to undeclared entities count as nodes, for libxml2 to refuse",
         "<!DOCTYPE r SYSTEM 'r.dtd'><r>" + repeated("&nbsp;", 20000) + "</r>", "not well-formed XML"},
        {"character and predefined references are free", "<r>" + repeated("&amp;&#60;&#x3C;&quot;", 20000) + "</r>",
         ""},
        {"an entity holding markup", entity("<b/>", 1), entityReason},
        {"an entity holding markup by reference", entity("&#60;b/>", 1), entityReason},
        {"an entity holding markup by hex reference", entity("&#x3c;b/>", 1), entityReason},
        {"an entity using others, expanding to 1,000,000", "<!DOCTYPE r [<!ENTITY a '" + std::string(100, 'x') +
             "'><!ENTITY e '&a;&a;'>]><r>" + repeated("&e;", 5000) + "</r>", ""},
        {"an entity using others, expanding past 1,000,000", "<!DOCTYPE r [<!ENTITY a '" + std::string(100, 'x') +
             "'><!ENTITY e '&a;&a;'>]><r>" + repeated("&e;", 5001) + "</r>",
         "refused: entity references would expand to more than 1000000 characters"},
        {"an entity of a character", entity("&#160;", 3), ""},
        {"a parameter entity used", "<!DOCTYPE r [<!ENTITY % p \"<!ATTLIST r d CDATA 'v'>\"> %p;]><r/>",
         "refused: the document type uses parameter entities"},
        {"UTF-7", "<?xml version='1.0' encoding='UTF-7'?>+ADw-r/+AD4-", "refused: the encoding \"UTF-7\" is not supported"},
        {"UCS-4", std::string("<\0\0\0r\0\0\0/\0\0\0>\0\0\0", 16), "refused: UCS-4 documents are not supported"},
        {"EBCDIC", "\x4C\x6F\xA7\x94\x93@", "refused: EBCDIC documents are not supported"},
        {"UTF-16LE, 257 attributes", utf16(u"<r" + [] {
             // Widens the ASCII attribute text to UTF-16 units one by one. The row shows that
             // attributes are counted on decoded characters, not on raw bytes.
             std::u16string text;
             for (char c : attributes(257))
                 text += static_cast<char16_t>(c);
             return text;
         }() + u"/>", false), attributesReason},
        {"UTF-16BE without a mark, 257 attributes", utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r" + [] {
             // The same widening for big-endian text. The substr(2) after it drops the two-byte
             // mark that utf16() puts in front, which leaves the reader to find the byte order
             // from the first bytes of the declaration.
             std::u16string text;
             for (char c : attributes(257))
                 text += static_cast<char16_t>(c);
             return text;
         }() + u"/>", true).substr(2), attributesReason},
        // Markup inside comments, CDATA, instructions, quoted values and an
        // entity's value is no markup.
        {"markup in comments, CDATA and values",
         "<!DOCTYPE r [<!ENTITY e \"a > b\"><!-- <!ATTLIST r" + attributes(300) + "> -->]><r>"
             "<!-- <a" + attributes(300) + "> --><![CDATA[<a" + attributes(300) + ">]]><?p <a" + attributes(300) +
             ">?><i t='>" + attributes(300) + "' u=\"'--> ]]>\"/>&e;</r>",
         ""},
        {"a \"<\" in a value is not well-formed, not refused", "<r t='<a" + attributes(300) + ">'/>",
         "not well-formed XML"},
        // In Shift_JIS, 0x83 0x5D is one character, not the "]" that would
        // end the CDATA section early and hide the element in a comment.
        {"Shift_JIS trail bytes", "<?xml version='1.0' encoding='Shift_JIS'?><r><![CDATA[\x83\x5D]> <!-- ]]><i" +
             attributes(257) + "/> --></r>", attributesReason},
    };
    for (const Case& c : cases) {
        const XMLParseResult parsed = XMLDocument::parseMemory(c.bytes);
        // An empty expected reason stands for success, so the two checks together require a
        // document without a reason or a reason without a document.
        EXPECT_EQ(parsed.document.has_value(), c.reason.empty()) << c.name;
        EXPECT_EQ(parsed.failureReason, c.reason) << c.name;
    }
}

// A long article is one text of any length the document can hold; a
// document with a document type keeps libxml2's cap on it.
TEST(XMLDocument, OneTextRunsAsLongAsTheDocument)
{
    // 10,500,000 bytes, half a million past the 10,000,000 that applies once a document has a
    // document type. The size has to stay above that cap, or the last two rows would parse.
    const std::string article(10'500'000, 'w');
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason; // empty: parses, the root's text (or its attribute a) holding the article
    };
    const Case cases[] = {
        {"text", "<r><i>" + article + "</i></r>", ""},
        {"CDATA", "<r><![CDATA[" + article + "]]></r>", ""},
        {"text with references", "<r>&lt;p&gt;" + article + "&#233;</r>", ""},
        {"an attribute value", "<r a='" + article + "'/>", ""},
        {"beside declared entities", "<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;" + article + "</r>",
         "refused: a text of more than 10000000 bytes in a document with a document type"},
        {"CDATA under a document type", "<!DOCTYPE r><r><![CDATA[" + article + "]]></r>",
         "refused: a text of more than 10000000 bytes in a document with a document type"},
    };
    for (const Case& c : cases) {
        const XMLParseResult parsed = XMLDocument::parseMemory(c.bytes);
        EXPECT_EQ(parsed.failureReason, c.reason) << c.name;
        // Has to end the test on a mismatch: a document missing from a row that should parse would
        // otherwise slip through the continue below.
        ASSERT_EQ(parsed.document.has_value(), c.reason.empty()) << c.name;
        if (!parsed.document)
            continue;
        const XMLNode root = parsed.document->rootElement();
        const auto attribute = root.attributeForName("a");
        // The row with an attribute is measured on its value, the others on the root's text. The
        // comparison is "at least" because references add to the text: "<p>" and a two-byte
        // character bring that row to 10,500,005 bytes.
        EXPECT_GE((attribute ? *attribute : root).stringValue().size(), article.size()) << c.name;
    }
}

TEST(XMLDocument, TheNodeBudgetCountsElementsAttributesAndComments)
{
    platform::XMLShapeLimits limits;
    // Just the node budget is lowered, so the other limits keep their defaults and cannot be what
    // refuses these small documents.
    limits.nodes = 10;
    // Exactly ten: r, its attribute, b, the comment, the instruction, the CDATA section and four i
    // elements. The fifth i in the next check makes eleven. Instructions and CDATA sections
    // therefore use up the budget as well, though the reason does not mention them.
    EXPECT_EQ(platform::shapeRefusal("<r a='1'><b/><!-- c --><?p?><![CDATA[x]]>" + repeated("<i/>", 4) + "</r>", limits),
              std::nullopt);
    EXPECT_EQ(platform::shapeRefusal("<r a='1'><b/><!-- c --><?p?><![CDATA[x]]>" + repeated("<i/>", 5) + "</r>", limits),
              "refused: more than 10 nodes (elements, attributes, comments)");
    EXPECT_EQ(platform::shapeRefusal(repeated("<a/>", 10)), std::nullopt) << "the default budget is larger";
}

TEST(XMLDocument, FilesAnswerWhyThereIsNoDocument)
{
    EXPECT_EQ(XMLDocument::parseFile(dataFolder + "/missing.xml").failureReason, "could not be read");
    // A folder gives the same reason as a missing file. The truncated file on the next line can be
    // read, so it gets as far as parsing and fails there with a different reason.
    EXPECT_EQ(XMLDocument::parseFile(dataFolder).failureReason, "could not be read");
    EXPECT_EQ(XMLDocument::parseFile(dataFolder + "/truncated.xml").failureReason, "not well-formed XML");
    const XMLParseResult parsed = XMLDocument::parseFile(dataFolder + "/rss2.xml");
    ASSERT_TRUE(parsed.document);
    EXPECT_EQ(parsed.failureReason, "");

    // The root is found past any comments and instructions, and its
    // namespaces by prefix however many there are.
    const std::string prologue = repeated("<!-- c --><?p?>", 1000);
    const XMLNode root =
        XMLDocument::fromMemory(prologue + "<r" + attributes(120, "xmlns:n") + "><x/></r><!-- after -->")->rootElement();
    EXPECT_EQ(root.name(), "r");
    // The 120 declarations run from n0 to n119, all with the value "v" and within the limit of
    // 128. The last one is found, and n120, one past it, is not.
    EXPECT_EQ(root.namespaceForPrefix("n119"), "v");
    EXPECT_EQ(root.namespaceForPrefix("n120"), std::nullopt);
    EXPECT_EQ(root.nodesForXPath("/r/x").size(), 1u);
    EXPECT_EQ(root.nodesForXPath("/x").size(), 0u);
}
} // namespace
