/*
 * Passes small, odd and very large pieces of markup to sanitizeHTML and checks the html, the
 * remoteImages list and the shortened flag it returns. The first tests look for text that must
 * stay or go, or compare the output exactly. The later ones build deep or huge input with
 * repeated() and measure the result with depth() or by counting characters. Each call stands
 * alone, and most pass article as the address that relative links resolve against. Limits are read
 * from a default HTMLSanitizerLimits, while the input sizes are fixed here and have to stay large
 * enough to reach them.
 */
#include "platform/html/htmlsanitizer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using platform::sanitizeHTML;

const std::string article = "https://example.org/news/today.html";
// Used both in the input and in the expected output, so an embedded image has to come through
// unchanged. The two literals join into one string.
const std::string pixel = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYPj/HwADAgH/"
                          "eLIyzgAAAABJRU5ErkJggg==";

// The full size is reserved first, since results reach ten million bytes: "x<br>" repeated
// 2,000,000 times is exactly that.
std::string repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text.append(piece);
    return text;
}

// How deep the elements of sanitised markup stand at most.
std::size_t depth(const std::string& html)
{
    std::size_t deepest = 0;
    // Signed, because end tags without a start tag can take it below zero. It is raised to 0
    // before the conversion to an unsigned size, which would otherwise turn -1 into a huge depth.
    long open = 0;
    // The bound keeps html[i + 1] inside the string and gives no passes at all for an empty one.
    for (std::size_t i = 0; i + 1 < html.size(); ++i) {
        if (html[i] != '<')
            continue;
        const bool closing = html[i + 1] == '/';
        const std::size_t nameEnd = html.find_first_of(" >", i + 1);
        // For "</em>" at i = 0, closing is true and nameEnd is 4, so the name starts at 2 and is 4
        // - 0 - 1 - 1 = 2 characters long: "em". Adding the bool skips the slash.
        const std::string name = html.substr(i + 1 + closing, nameEnd - i - 1 - closing);
        // These elements have no end tag, so counting them would raise open for good. In
        // "<p>a<br><b>c</b></p>" open goes 1, 2, 1, 0, and the result is 2.
        if (name == "br" || name == "hr" || name == "img")
            continue;
        open += closing ? -1 : 1;
        deepest = std::max(deepest, static_cast<std::size_t>(std::max(open, 0L)));
    }
    return deepest;
}

// Both lists hold plain, case-sensitive substrings searched for anywhere in the output. Neither
// the order nor the number of matches is checked.
struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> kept;
    std::vector<std::string> gone;
};

TEST(HTMLSanitizerTest, KeepsTheArticleAndDropsWhatRunsOrLoads)
{
    // In the images case photo.jpg takes number 0 and local.png number 1. The one-pixel image gets
    // none, which is why remote-image:2 must be absent. In the last case the literals are split
    // after \xFF and \xBD because a hex escape would swallow a following b as another digit, and
    // the NUL is added as a std::string because a plain literal would end there.
    const Case cases[] = {
        {"plain structure", "<h2>Title</h2><p>One <b>bold</b> <em>word</em></p><ul><li>a</li></ul><ol><li>b</li></ol>",
         {"<h2>Title</h2>", "<p>One <b>bold</b> <em>word</em></p>", "<ul><li>a</li></ul>", "<ol><li>b</li></ol>"}, {}},
        {"quotes and code", "<blockquote>said</blockquote><pre>a &lt; b\n  c</pre><code>x()</code>",
         {"<blockquote>said</blockquote>", "<pre>a &lt; b\n  c</pre>", "<code>x()</code>"}, {}},
        {"a table, simply", "<table width=900 style=\"x\"><tr><th colspan=2>h</th></tr><tr><td>1</td><td>2</td></tr></table>",
         {"<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">", "<th colspan=\"2\">h</th>", "<td>1</td><td>2</td>"},
         {"width", "style"}},
        {"scripts and styles", "<p>a<script>alert('x')</script><style>p{color:red}</style>b</p><script src=//evil.js></script>",
         {"<p>ab</p>"}, {"script", "alert", "style", "color", "evil"}},
        {"event and style attributes", "<p onclick=\"steal()\" style=\"background:url(http://t.example/x)\">t</p>"
                                       "<img src=\"" + pixel + "\" onerror=\"steal()\"><b onmouseover=x>b</b>",
         {"<p>t</p>", "<b>b</b>"}, {"onclick", "onerror", "onmouseover", "steal", "t.example", "style"}},
        {"forms, frames, objects and media",
         "<form action=\"https://t.example/\"><input value=secret><button>Go</button>text</form>"
         "<iframe src=\"https://t.example/\">inside</iframe><object data=x.swf>o</object><embed src=x>"
         "<video poster=\"https://t.example/p.png\"><source src=v.mp4></video><svg><image href=\"https://t.example\"/></svg>",
         {"text"}, {"form", "input", "secret", "button", "Go", "iframe", "inside", "object", "embed", "video", "svg",
                    "t.example"}},
        {"head, meta and base", "<head><title>T</title><base href=\"https://t.example/\"><meta http-equiv=refresh "
                                "content=\"0;url=https://t.example/\"><link rel=stylesheet href=x.css></head><p>body</p>",
         {"<p>body</p>"}, {"T<", "base", "meta", "refresh", "t.example", "link", "css"}},
        {"links of every kind",
         "<a href=\"javascript:alert(1)\">j</a><a href=\" JaVa\nScRiPt:alert(1)\">k</a><a href=\"&#106;avascript:x\">e</a>"
         "<a href=\"file:///etc/passwd\">f</a><a href=\"data:text/html,<script>x</script>\">d</a>"
         "<a href=\"vbscript:x\">v</a><a href=\"https://example.com/a?b=1&amp;c=2\">h</a>"
         "<a href=\"mailto:editor@example.org\">m</a><a href=\"../about\">r</a><a href=\"#part\">p</a>",
         {"j", "k", "e", "f", "d", "v", "<a href=\"https://example.com/a?b=1&amp;c=2\">h</a>",
          "<a href=\"mailto:editor@example.org\">m</a>", "<a href=\"https://example.org/about\">r</a>",
          "<a href=\"https://example.org/news/today.html#part\">p</a>"},
         {"javascript", "JaVa", "file:", "passwd", "data:", "vbscript", "alert"}},
        {"images", "<img src=\"" + pixel + "\" alt=\"a &quot;dot&quot;\" width=\"20\" height=\"10%\">"
                   "<img src=\"https://cdn.example/photo.jpg\"><img src=\"/local.png\" width=30>"
                   "<img src=\"https://t.example/track.gif\" width=1 height=1><img src=\"file:///etc/x.png\">"
                   "<img src=\"data:image/svg+xml;base64,PHN2Zz48L3N2Zz4=\"><img src=\"javascript:x\">",
         {"<img src=\"" + pixel + "\" alt=\"a &quot;dot&quot;\" width=\"20\">", "<img src=\"remote-image:0\">",
          "<img src=\"remote-image:1\" width=\"30\">"},
         {"cdn.example", "local.png", "track", "t.example", "file:", "svg", "javascript", "remote-image:2"}},
        {"malformed", "<p>open <b>bold <i>both</p><td>cell<tr></x><<>>&bogus; <!-- note --><![CDATA[x]]>end",
         {"open", "bold", "both", "cell", "end"}, {"note", "</x>"}},
        {"markup in text stays text", "&lt;script&gt;alert(1)&lt;/script&gt;", {"&lt;script&gt;alert(1)&lt;/script&gt;"},
         {"<script"}},
        {"a declared encoding is not believed", "<meta charset=\"iso-8859-1\"><p>caf\xC3\xA9</p>", {"caf\xC3\xA9"}, {}},
        {"malformed UTF-8 and NULs", std::string("<p>a\xFF" "b\xC3") + std::string(1, '\0') + "c</p>",
         {"a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c"}, {std::string(1, '\0')}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const platform::SanitizedHTML result = sanitizeHTML(test.input, article);
        // Attaches the whole output to each failure below, since a missing substring says little
        // without it.
        SCOPED_TRACE(result.html);
        for (const std::string& kept : test.kept)
            EXPECT_NE(result.html.find(kept), std::string::npos) << "missing: " << kept;
        for (const std::string& gone : test.gone)
            EXPECT_EQ(result.html.find(gone), std::string::npos) << "left in: " << gone;
        // This and the next three checks apply to every case. A new case must therefore not have
        // ordinary text such as " one" in its output, as this search would take it for an event
        // attribute.
        EXPECT_EQ(result.html.find(" on"), std::string::npos);
        EXPECT_EQ(result.html.find("style="), std::string::npos);
        EXPECT_EQ(result.html.find("src=\"http"), std::string::npos);
        EXPECT_FALSE(result.shortened);
    }
}

TEST(HTMLSanitizerTest, ListsTheRemoteImagesOnceEachWithoutLoadingThem)
{
    // Numbers follow first appearance: a.png is 0, b.jpg is 1, the second a.png is 0 again, and
    // the first candidate of srcset is 2. The image of width 1 appears neither in the list nor in
    // the html.
    const platform::SanitizedHTML result = sanitizeHTML(
        "<img src=\"a.png\"><img src=\"https://cdn.example/b.jpg\"><img src=\"a.png\"><img srcset=\"c.webp 2x, d.webp\">"
        "<img src=\"http://cdn.example/e.gif\" width=1>",
        article);
    EXPECT_EQ(result.remoteImages, (std::vector<std::string>{"https://example.org/news/a.png",
                                                              "https://cdn.example/b.jpg",
                                                              "https://example.org/news/c.webp"}));
    EXPECT_EQ(result.html, "<div><img src=\"remote-image:0\"></div><div><img src=\"remote-image:1\"></div>"
                           "<div><img src=\"remote-image:0\"></div><div><img src=\"remote-image:2\"></div>");
    // The number in a placeholder is the index into remoteImages, so a caller can build the name
    // for an entry with this function.
    EXPECT_EQ(platform::remoteImagePlaceholder(7), "remote-image:7");
}

TEST(HTMLSanitizerTest, RelativeAddressesNeedAWebAddressToResolveAgainst)
{
    // None of these is a web address. The relative link then loses its tag but keeps its text, the
    // relative image goes entirely, and the absolute link is unaffected.
    for (const std::string base : {"", "javascript:alert(1)", "file:///home/me/feed.html"}) {
        SCOPED_TRACE(base);
        const platform::SanitizedHTML result
            = sanitizeHTML("<a href=\"about\">r</a><img src=\"x.png\"><a href=\"https://example.com/\">h</a>", base);
        EXPECT_EQ(result.html, "r<a href=\"https://example.com/\">h</a>");
        EXPECT_TRUE(result.remoteImages.empty());
    }
}

// Past the depth limit the containers go and their text stays, however
// deep the article and whether or not its end tags match.
TEST(HTMLSanitizerTest, DeepNestingIsFlattenedAndKeepsItsText)
{
    for (const std::string element : {"div", "em", "ul", "b", "table"}) {
        SCOPED_TRACE(element);
        const std::string open = "<" + element + ">";
        const std::string close = "</" + element + ">";
        // The three inputs differ in how they close: with end tags that match nothing, with one
        // for each start tag, and with only 3, which leaves 9,997 elements open.
        const std::string inputs[] = {
            repeated(open, 5'000) + "innermost" + repeated("</x>", 20'000) + "after",
            repeated(open, 10'000) + "innermost" + repeated(close, 10'000) + "after",
            "<p>before</p>" + repeated(open, 10'000) + "innermost" + repeated(close, 3) + "after",
        };
        for (const std::string& deep : inputs) {
            const platform::SanitizedHTML result = sanitizeHTML(deep, article);
            EXPECT_LE(depth(result.html), platform::HTMLSanitizerLimits().maximumDepth);
            EXPECT_NE(result.html.find("innermost"), std::string::npos);
            EXPECT_NE(result.html.find("after"), std::string::npos);
            // Flattening loses no text, so it must not be reported as shortening.
            EXPECT_FALSE(result.shortened);
        }

        // Here text stands at every level and nothing is ever closed. Counting x works only
        // because no element name in the list and no markup written for them contains that letter.
        const platform::SanitizedHTML deeper = sanitizeHTML(repeated(open + "x", 100'000), article);
        EXPECT_LE(depth(deeper.html), platform::HTMLSanitizerLimits().maximumDepth);
        EXPECT_EQ(std::count(deeper.html.begin(), deeper.html.end(), 'x'), 100'000);
        EXPECT_FALSE(deeper.shortened);
    }
}

TEST(HTMLSanitizerTest, HugeArticlesAreShortenedWithinTheLimits)
{
    const platform::HTMLSanitizerLimits limits;
    struct Huge {
        const char* what;
        std::string input;
    };
    // Each input has to reach the ten million bytes asserted below. Line breaks come to exactly 5
    // times 2,000,000, so a smaller repeat count there would stop the test.
    const Huge inputs[] = {
        {"paragraphs", repeated("<p>Lorem ipsum dolor sit amet, <b>consectetur</b> adipiscing elit.</p>", 150'000)},
        {"scripts", repeated("<script>var x = '<p>';</script>", 350'000) + "<p>end</p>"},
        {"table cells", "<table>" + repeated("<tr><td>a</td><td>b</td></tr>", 350'000) + "</table>"},
        {"line breaks", repeated("x<br>", 2'000'000)},
        {"attributes", "<p " + repeated("a=1 ", 2'500'000) + ">text</p>"},
        {"tracking pixels", repeated("<img src=\"https://t.example/p.gif?id=1\" width=1 height=1>", 200'000)},
    };
    for (const Huge& huge : inputs) {
        SCOPED_TRACE(huge.what);
        ASSERT_GE(huge.input.size(), 10'000'000u);
        const platform::SanitizedHTML result = sanitizeHTML(huge.input, article);
        EXPECT_TRUE(result.shortened);
        // The test allows the output to run past maximumOutput by up to 4,096 bytes, so the limit
        // is not checked to the byte.
        EXPECT_LE(result.html.size(), limits.maximumOutput + 4096);
        EXPECT_EQ(result.html.find("<script"), std::string::npos);
        // Start and end tags both count, so "<p>x</p>" adds 2. A < in the text does not, since it
        // is written as an entity.
        EXPECT_LE(std::count(result.html.begin(), result.html.end(), '<'), 200'000);
    }
    // Picks the table input by its position, so reordering the list above would change what is
    // checked here.
    const platform::SanitizedHTML cells = sanitizeHTML(inputs[2].input, article);
    std::size_t cellCount = 0;
    // Only start tags match, since an end tag begins with "</". Searching on from at + 1 keeps the
    // loop from finding the same cell again.
    for (std::size_t at = cells.html.find("<td"); at != std::string::npos; at = cells.html.find("<td", at + 1))
        ++cellCount;
    EXPECT_EQ(cellCount, limits.maximumTableCells);
    // Once the cells are used up the table is closed and later rows go on as text, with a space
    // before each cell and a line break after each row. The text begins with a whole row of a and
    // b, so the table has to end between rows.
    EXPECT_NE(cells.html.find("</table> a b<br> a b<br>"), std::string::npos) << "the rest as text";
}

TEST(HTMLSanitizerTest, AnArticleWithinTheLimitsIsWholeAndEmbeddedImagesDoNotCountAsText)
{
    // The same article is tried with a short and a long embedded image. Both sizes are multiples
    // of four and four more characters follow, so the base64 data keeps a valid length.
    for (const std::size_t size : {3'000, 600'000}) {
        const std::string image = "data:image/png;base64," + std::string(size, 'A') + "+/==";
        // Already written the way the sanitizer writes it, with the image in a div of its own, so
        // the output can be compared for equality. Only the script put in front of it may
        // disappear.
        const std::string kept = "<h1>Notes: 2.0</h1><p>See <a href=\"https://example.org/changes\">changes</a></p>"
                                 "<p>Chart:</p><div><img src=\"" + image + "\" alt=\"chart\"></div><p>after</p>";
        const platform::SanitizedHTML result = sanitizeHTML("<script>x</script>" + kept, article);
        EXPECT_FALSE(result.shortened);
        EXPECT_EQ(result.html, kept);
    }
}

} // namespace
