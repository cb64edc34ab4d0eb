/*
 * Runs XMLDocument and XMLNode over feed fixtures and in-memory strings, checking names,
 * namespaces, path lookup, text, attributes, lifetime, encodings and the refusal of bad input.
 * Most tests load a fixture, take its root element and walk down from there with nodesForXPath,
 * comparing names or string values with a table of expected results. The helpers throw when a
 * fixture or a single expected node is absent, so a broken precondition ends the test before
 * anything empty is dereferenced. Nodes are routinely kept after the document they came from has
 * gone, which the lifetime test checks on its own.
 */
#include "platform/xmldocument.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using platform::XMLDocument;
using platform::XMLNode;

namespace {

// CORVANE_TEST_DATA has to be defined by the build as a string literal naming the fixture folder.
// File names are appended after a slash.
const std::string dataFolder = CORVANE_TEST_DATA;
// Text that secret.txt must contain. The bad-input test searches parsed text for it, so finding it
// there means content from outside the document got in.
const std::string secret = "CORVANE-SECRET-41f7";

// Throws instead of returning an empty optional, so callers can chain load(...).rootElement()
// directly. GoogleTest reports the exception as a failure of the running test.
XMLDocument load(const std::string& name)
{
    std::optional<XMLDocument> document = XMLDocument::fromFile(dataFolder + "/" + name);
    if (!document)
        throw std::runtime_error("fixture does not parse: " + name);
    return *document;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an empty
// string, not an error, so callers must check the content they expect.
std::string fileContents(const std::string& name)
{
    std::ifstream in(dataFolder + "/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Insists on exactly one match. Zero matches and two matches both throw, so a test using it also
// proves that the path is unambiguous in the fixture.
XMLNode only(const XMLNode& context, std::string_view path)
{
    std::vector<XMLNode> nodes = context.nodesForXPath(path);
    if (nodes.size() != 1)
        throw std::runtime_error("expected one node for " + std::string(path));
    return nodes.front();
}

// Keeps the order of the nodes, so comparing the result with an expected vector checks the count,
// the order and the text at once. An element without text still contributes an empty string.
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
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        // Each 16-bit unit is split into two bytes and written in the chosen order. For U+65E5,
        // high is 0x65 and low is 0xE5, so little-endian output is E5 65 and big-endian output is
        // 65 E5. ASCII characters get a zero high byte, so the result contains NUL bytes and has
        // to travel as a std::string with its length.
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// name() is expected to return the prefix and local part exactly as the source spells them. A
// prefix that was never declared stays in the name, and an element in a default namespace gets no
// prefix.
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
        // The loaded document is a temporary that is destroyed at the end of this statement. The
        // nodes are used after that, so they must share ownership of the tree.
        std::vector<XMLNode> nodes = load(c.file).rootElement().nodesForXPath(c.path);
        // Has to be fatal, because front() on an empty vector in the next check would be undefined
        // behaviour.
        ASSERT_FALSE(nodes.empty()) << c.file << " " << c.path;
        EXPECT_EQ(nodes.front().name(), c.name) << c.file << " " << c.path;
    }
}

// A lookup answers only from the declarations written on that very element, and the empty prefix
// asks for the default namespace. No answer is std::nullopt, which differs from an empty string.
TEST(XMLDocument, NamespaceForPrefixOnlyOnTheDeclaringElement)
{
    const XMLNode rdf = load("rss1.xml").rootElement();
    EXPECT_EQ(rdf.namespaceForPrefix("rdf"), "http://www.w3.org/1999/02/22-rdf-syntax-ns#");
    EXPECT_EQ(rdf.namespaceForPrefix("dc"), "http://purl.org/dc/elements/1.1/");
    EXPECT_EQ(rdf.namespaceForPrefix(""), "http://purl.org/rss/1.0/");
    EXPECT_EQ(rdf.namespaceForPrefix("content"), std::nullopt);
    // A leading part of a declared prefix must not match: "rd" is not "rdf".
    EXPECT_EQ(rdf.namespaceForPrefix("rd"), std::nullopt);
    const XMLNode channel = only(rdf, "channel");
    EXPECT_EQ(channel.namespaceForPrefix("rdf"), std::nullopt) << "declared on an ancestor only";
    EXPECT_EQ(channel.namespaceForPrefix(""), std::nullopt);

    const XMLNode feed = load("atom.xml").rootElement();
    EXPECT_EQ(feed.namespaceForPrefix(""), "http://www.w3.org/2005/Atom");
    EXPECT_EQ(feed.namespaceForPrefix("ext"), std::nullopt);
    EXPECT_EQ(only(feed, "entry/ext:note").namespaceForPrefix("ext"), "urn:x-corvane:ext");
    // An attribute node carries no declarations, so even the built-in xml prefix gives nothing
    // here.
    EXPECT_EQ(feed.attributeForName("xml:lang")->namespaceForPrefix("xml"), std::nullopt);

    EXPECT_EQ(load("rss2.xml").rootElement().namespaceForPrefix(""), std::nullopt);
}

// Covers the supported path form: element names separated by slashes, with an optional leading
// slash. A relative path starts at the children of the node asked, while an absolute one starts at
// the root element whichever node is asked.
TEST(XMLDocument, ChildStepPathsFindElementsInDocumentOrder)
{
    struct Case {
        const char* file;
        const char* context; // absolute path of the node asked; empty for the root
        const char* path;
        std::vector<std::string> values;
    };
    // Names are compared as written, prefix included, so "item/creator" does not find a dc:creator
    // element and "/RDF/item" does not find rdf:RDF. An empty list means no match, whereas {"",
    // ""} for "/feed/link" means two matching elements without text.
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
        // The dereference tests the first character of the context string, so "" selects the root.
        // A non-empty context must match exactly one element, or only() throws.
        const XMLNode context = *c.context ? only(root, c.context) : root;
        EXPECT_EQ(stringValues(context.nodesForXPath(c.path)), c.values) << c.file << " " << c.context << " " << c.path;
    }
}

// Full XPath syntax, malformed paths and names with stray characters are all expected to return an
// empty list, not an approximate match.
TEST(XMLDocument, PathsBeyondChildStepsMatchNothing)
{
    const XMLNode root = load("rss2.xml").rootElement();
    // The first item serves as a second starting point because it has a title child. A parser that
    // trimmed " title" or accepted "./title" would find something from here, yet nothing from the
    // root, where title is not a direct child.
    const XMLNode item = root.nodesForXPath("channel/item").front();
    // The last entry is built with an explicit length of 7 to keep its embedded NUL. Code that
    // treated it as a C string would see just "title" and match on the item.
    const std::string_view paths[] = {
        "", "/", "//item", "/rss//item", "/rss/channel/", "channel/", "channel//item",
        "channel/item[1]", "item[@id]", "@version", "/rss/@version", "*", "/rss/*", "/*/channel",
        ".", "..", "./title", "title/..", "child::title", "count(/rss)", "title/text()", "node()",
        "title | link", " title", "title ", "dc:", ":date", "dc:creator:x", "1title",
        std::string_view("title\0x", 7),
    };
    for (std::string_view path : paths) {
        EXPECT_TRUE(root.nodesForXPath(path).empty()) << path;
        EXPECT_TRUE(item.nodesForXPath(path).empty()) << path;
    }
    // Control check: without a title child, the near-miss paths above would match nothing for the
    // wrong reason.
    EXPECT_EQ(item.nodesForXPath("title").size(), 1u) << "the item does have a title";
}

// Text is collected from the element and its descendants in document order. Entities are resolved,
// CDATA content is taken literally and white space is kept.
TEST(XMLDocument, StringValueGathersAllTextUntrimmed)
{
    const XMLNode note = load("entities.xml").rootElement();
    EXPECT_EQ(only(note, "body").stringValue(), "Hello, Ada & Charles! nested deep tail");
    EXPECT_EQ(only(note, "mixed").stringValue(), "abc<d>") << "comments and instructions are no text";
    EXPECT_EQ(note.attributeForName("from")->stringValue(), "Ada & Charles \xC3\xA9");
    // The line breaks and indentation between the child elements belong to the parent's text, so
    // they show up here.
    EXPECT_EQ(note.stringValue(), "\n  Hello, Ada & Charles! nested deep tail\n  abc<d>\n");

    const XMLNode channel = load("rss2.xml").rootElement().nodesForXPath("channel").front();
    EXPECT_EQ(only(channel, "item/description").stringValue(),
              "Text with <i>CDATA</i> and \xC3\xA9 and \xE2\x82\xAC");
    // The last item holds no visible text. The white space around its children is still returned,
    // not an empty string.
    EXPECT_EQ(channel.nodesForXPath("item").back().stringValue(), "\n      \n    ");
}

// Attributes are found by their full qualified name and come back as nodes with a name and a
// string value. An absent attribute, a partial name and an empty name each give std::nullopt.
TEST(XMLDocument, AttributesByQualifiedName)
{
    const XMLNode enclosure = only(load("rss2.xml").rootElement(), "channel/item/enclosure");
    EXPECT_EQ(enclosure.attributeForName("url")->stringValue(), "https://example.org/1.mp3?a=1&b=2");
    EXPECT_EQ(enclosure.attributeForName("type")->stringValue(), "audio/mpeg");
    EXPECT_EQ(enclosure.attributeForName("length")->name(), "length");
    EXPECT_EQ(enclosure.attributeForName("href"), std::nullopt);
    EXPECT_EQ(enclosure.attributeForName("ur"), std::nullopt);
    EXPECT_EQ(enclosure.attributeForName(""), std::nullopt);

    const XMLNode item = load("rss1.xml").rootElement().nodesForXPath("item").back();
    // Checked with ASSERT_TRUE before use, since later lines dereference it several times.
    const std::optional<XMLNode> about = item.attributeForName("rdf:about");
    ASSERT_TRUE(about);
    EXPECT_EQ(about->name(), "rdf:about");
    EXPECT_EQ(about->stringValue(), "https://example.org/b");
    EXPECT_EQ(item.attributeForName("about"), std::nullopt);
    EXPECT_EQ(load("rss1.xml").rootElement().attributeForName("xmlns:rdf"), std::nullopt)
        << "namespace declarations are no attributes";

    // An attribute has no children but shares the document.
    EXPECT_TRUE(about->nodesForXPath("title").empty());
    // A relative path finds nothing from an attribute, but an absolute one still works, because it
    // starts from the root of the shared document.
    EXPECT_EQ(stringValues(about->nodesForXPath("/rdf:RDF/channel/title")), std::vector<std::string>{"RDF Channel"});
    EXPECT_EQ(about->attributeForName("rdf:about"), std::nullopt);

    const XMLNode feed = load("atom.xml").rootElement();
    EXPECT_EQ(feed.attributeForName("xml:lang")->stringValue(), "en");
    EXPECT_EQ(feed.nodesForXPath("link").back().attributeForName("href")->stringValue(),
              "https://example.org/feed.atom");
}

// Nodes and attributes taken from a document must stay usable once every XMLDocument object has
// been destroyed.
TEST(XMLDocument, NodesKeepTheirDocumentAlive)
{
    std::vector<XMLNode> items;
    std::optional<XMLNode> url;
    {
        // Lives only inside this block. After the closing brace, the items and the attribute are
        // the sole holders of the parsed tree.
        const XMLDocument document = load("rss2.xml");
        items = document.rootElement().nodesForXPath("channel/item");
        url = items.front().nodesForXPath("enclosure").front().attributeForName("url");
    }
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(only(items[1], "title").stringValue(), "  Second  ");
    EXPECT_EQ(url->stringValue(), "https://example.org/1.mp3?a=1&b=2");

    const XMLDocument document = url->rootDocument();
    EXPECT_EQ(document.rootElement().name(), "rss");
    // Two routes to the root, one from an attribute and one from another item, must compare equal.
    // Equality therefore means the same node in the same tree, reached through different handles.
    EXPECT_EQ(document.rootElement(), items[2].rootDocument().rootElement());
    EXPECT_EQ(only(items[0], "/rss"), document.rootElement());

    // Same rule for memory input: the optional and its document are temporaries that end with this
    // statement.
    const XMLNode root = XMLDocument::fromMemory("<a><b>kept</b></a>")->rootElement();
    EXPECT_EQ(only(root, "b").stringValue(), "kept");
}

// Whatever the input encoding, stringValue() is expected to return UTF-8. In KOI8-R, for instance,
// byte C1 is the Cyrillic letter U+0430, which comes back as D0 B0.
TEST(XMLDocument, ReadsTheEncodingFromDeclarationOrByteOrderMark)
{
    struct Case {
        const char* name;
        // A std::string and not a character pointer, because the UTF-16 cases contain NUL bytes
        // that would cut a C string short.
        std::string bytes;
        const char* title;
    };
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
    const std::string secretFile = "file://" + dataFolder + "/secret.txt";
    const std::string secretDeclarations = "file://" + dataFolder + "/secret.dtd";
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol0 \"lol\">\n";
    // Each level refers ten times to the one below it. With lol0 as 3 characters, lol1 expands to
    // 30 and lol9 to 3 billion, all from less than a kilobyte of input.
    for (int level = 1; level <= 9; ++level) {
        laughs += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            laughs += "&lol" + std::to_string(level - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<lolz>&lol9;</lolz>\n";
    // One 100 kB entity used 30,000 times: linear to write, 3 GB to expand.
    std::string quadratic = "<!DOCTYPE r [<!ENTITY a \"" + std::string(100000, 'x') + "\">]><r>";
    // The text stays small, about 190 kB: 100,000 bytes for the entity and 3 bytes for each
    // reference. A limit on input size alone would let it through.
    for (int i = 0; i < 30000; ++i)
        quadratic += "&a;";
    quadratic += "</r>";
    // Tags are balanced, so the text is well-formed and only its depth of 5000 can be the reason
    // for refusing it.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    for (int i = 0; i < 5000; ++i)
        deep += "</a>";

    // Nothing means that no document is returned. Harmless means that a document is returned whose
    // text is exactly "ab", with the reference between the letters contributing nothing.
    enum Outcome { Nothing, Harmless };
    struct Case {
        const char* name;
        std::string text; // parsed from memory...
        const char* file; // ...unless a fixture is named
        Outcome outcome;
    };
    // The NUL case passes a length of 8, since the literal would otherwise end at the NUL. An
    // unresolved &marker; is tolerated when an external DTD is named but not read, because the
    // entity might be declared there; &nbsp; without any DTD is an error.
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
        // Only one stderr capture may be active at a time in GoogleTest, so it must be ended by
        // GetCapturedStderr before the next round. Nothing between the two calls may leave the
        // loop early.
        testing::internal::CaptureStderr();
        const std::optional<XMLDocument> document =
            c.file ? XMLDocument::fromFile(dataFolder + "/" + c.file) : XMLDocument::fromMemory(c.text);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed, "") << c.name;
        // Without a document the text is empty, which lets the search for the secret run the same
        // way for both outcomes.
        const std::string text = document ? document->rootElement().stringValue() : "";
        EXPECT_EQ(text.find(secret), std::string::npos) << c.name << ": read from outside";
        EXPECT_EQ(document.has_value(), c.outcome == Harmless) << c.name;
        if (document) {
            EXPECT_EQ(text, "ab") << c.name;
        }
    }
    // Control check: if the fixture did not contain the secret, the searches above would pass
    // without proving anything.
    ASSERT_NE(fileContents("secret.txt").find(secret), std::string::npos) << "the secret is there to be read";
}

} // namespace
