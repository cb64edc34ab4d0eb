// Hostile document shapes up to the agent's 32 MiB size limit: each must be
// parsed, or refused, in under 2 s.
//   hostile_bench            every shape: the shape check alone, then the
//                            whole parse (check, tree, feed parser) and what
//                            came of it
//   hostile_bench --libxml2  also libxml2 alone on each, without the check
//                            (slow: some shapes take it many seconds)
#include "feedparsing/rssfeedparser.h"
#include "feedstore/rssfeed.h"
#include "platform/xml/xmldocument.h"
#include "platform/xml/xmlshapelimits.h"

#include <libxml/parser.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t sizeLimit = 32 * 1024 * 1024;
constexpr double goalSeconds = 2.0;
// Read from the check's own default limits, so that the shapes built "at the node budget" follow
// when that limit changes.
const std::int64_t budget = platform::XMLShapeLimits{}.nodes;

// Appends piece until the document would outgrow the size limit less the
// room its end needs.
void fill(std::string& document, std::string_view piece, std::size_t room)
{
    // Appends whole pieces only, so the result may end a little short of the limit. The piece must
    // not be empty, or the loop would never end.
    while (document.size() + piece.size() + room <= sizeLimit)
        document.append(piece);
}

// The extra markup goes into every item as it stands. A prefix used in it must be declared by the
// root, through the attributes given to rss().
std::string items(int count, std::string_view extra = {})
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text.append("<item><title>Article ").append(n).append("</title><link>https://example.org/").append(n);
        text.append("</link>").append(extra).append("</item>");
    }
    return text;
}

// Both arguments are inserted as raw markup. The root attributes must begin with a space, as they
// follow the version attribute directly; the helpers below supply it.
std::string rss(std::string_view rootAttributes, std::string_view channel)
{
    return std::string("<rss version=\"2.0\"").append(rootAttributes).append("><channel><title>Hostile</title>")
        .append(channel).append("</channel></rss>");
}

// Each declaration brings its own leading space: a count of 2 gives n0 and n1. A document that
// uses n1:x therefore needs at least 2.
std::string namespaceDeclarations(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text.append(" xmlns:n").append(std::to_string(i)).append("=\"urn:n").append(std::to_string(i)).append("\"");
    return text;
}

// The names are numbered because a repeated attribute would make the element ill-formed, and the
// document would fail for that instead of its size.
std::string attributes(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text.append(" a").append(std::to_string(i)).append("=\"\"");
    return text;
}

// Declares the defaults in the internal subset, where a parser must apply them to every item. A
// 7-byte empty item then stands for an element with count attributes, so the work grows far faster
// than the bytes.
std::string attributeDefaults(int count)
{
    std::string text = "<!DOCTYPE rss [<!ATTLIST item";
    for (int i = 0; i < count; ++i)
        text.append(" d").append(std::to_string(i)).append(" CDATA \"v\"");
    return text.append(">]>");
}

// Repeats body inside one root element up to the size limit.
std::string filledRoot(std::string_view prologue, std::string_view body)
{
    // The room of 4 is the closing tag. With a body of "<a/>" that leaves 8,388,606 elements and a
    // document of 33,554,431 bytes, one under the limit. The body must be well-formed by itself,
    // as it is repeated whole.
    std::string document(prologue);
    document.append("<r>");
    fill(document, body, 4);
    return document.append("</r>");
}

// A feed whose channel is filled with the piece up to the size limit.
std::string filledFeed(std::string_view prologue, std::string_view piece)
{
    std::string document(prologue);
    document.append("<rss version=\"2.0\"><channel><title>Hostile</title>");
    const std::string end = "</channel></rss>";
    fill(document, piece, end.size());
    return document.append(end);
}

// Takes ASCII only: each character becomes itself and a zero byte, so "<" is 3C 00 in little
// endian and 00 3C in big endian. The result is twice as long, which a caller must allow for in
// the size limit.
std::string utf16(std::string_view ascii, bool bigEndian, bool byteOrderMark)
{
    std::string bytes;
    if (byteOrderMark)
        bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    bytes.reserve(bytes.size() + 2 * ascii.size());
    for (char c : ascii) {
        bytes += bigEndian ? '\0' : c;
        bytes += bigEndian ? c : '\0';
    }
    return bytes;
}

// The depth excludes any element around the chain: filledRoot() adds one, so 255 here makes a
// nesting of 256.
std::string deepChains(int depth)
{
    std::string chain;
    for (int i = 0; i < depth; ++i)
        chain.append("<a>");
    for (int i = 0; i < depth; ++i)
        chain.append("</a>");
    return chain;
}

std::string elementsWithAttributes(int count)
{
    return "<e" + attributes(count) + "/>";
}

// Holds a function rather than the document, so that main() has one document in memory at a time
// and not the whole list, many of them 32 MiB each.
struct Shape {
    std::string name;
    std::function<std::string()> make;
};

std::vector<Shape> shapes()
{
    return {
        {"a real big feed: 10,000 articles", [] {
             return rss(" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"",
                        items(10000, "<description>Some words of the article, a sentence or two long.</description>"
                                     "<dc:creator>Writer</dc:creator>"
                                     "<guid isPermaLink=\"false\">g</guid><category>c</category><category>d</category>"
                                     "<enclosure url=\"https://example.org/a.mp3\" length=\"1\" type=\"audio/mpeg\"/>"
                                     "<comments>https://example.org/c</comments><source url=\"u\">s</source>"));
         }},
        {"100,000 namespace declarations, 20,000 articles",
         [] { return rss(namespaceDeclarations(100000), items(20000, "<n1:x>y</n1:x>")); }},
        {"128 namespace declarations, 20,000 articles",
         [] { return rss(namespaceDeclarations(128), items(20000, "<n1:x>y</n1:x>")); }},
        {"100,000 attributes on one element",
         [] { return rss("", "<item" + attributes(100000) + "><title>t</title><link>l</link></item>"); }},
        {"200 namespace declarations on the root", [] { return rss(namespaceDeclarations(200), items(10)); }},
        {"a namespace declared on each of 200 nested", [] {
             // Every level binds a new prefix, so the innermost element has 200 of them in scope
             // although each tag declares one.
             std::string document;
             for (int i = 0; i < 200; ++i)
                 document.append("<a xmlns:n").append(std::to_string(i)).append("=\"urn:n\">");
             for (int i = 0; i < 200; ++i)
                 document.append("</a>");
             return document;
         }},
        {"256 attributes on every element", [] { return filledRoot("", elementsWithAttributes(256)); }},
        {"256 attributes on elements, at the node budget", [] {
             // An element costs 257 nodes here, itself and its 256 attributes, and one element
             // fewer leaves room for the root. A budget of 2,570 would give 9 elements, or 2,313
             // nodes.
             std::string document = "<r>";
             for (std::int64_t i = 0; i < budget / 257 - 1; ++i)
                 document.append(elementsWithAttributes(256));
             return document.append("</r>");
         }},
        {"100,000 attribute defaults, 10,000 articles",
         [] { return attributeDefaults(100000) + rss("", items(10000)); }},
        {"256 attribute defaults, tiny elements", [] { return filledFeed(attributeDefaults(256), "<item/>"); }},
        {"nesting 8 million deep", [] {
             // Nothing is ever closed, so no room is kept: 11,184,810 open tags, each nested in
             // the one before.
             std::string document;
             fill(document, "<a>", 0);
             return document;
         }},
        {"chains 256 deep, repeated", [] { return filledRoot("", deepChains(255)); }},
        {"millions of tiny elements", [] { return filledRoot("", "<a/>"); }},
        {"many articles of two fields", [] {
             // Cuts the closing tags off an empty feed and puts them back at the end. The number
             // makes each item's length vary, so fill() does not fit. The 100 spare bytes cover
             // the longest case: 54 for an item with six-digit numbers and 16 for the closing
             // tags.
             std::string document = rss("", "");
             document.resize(document.size() - std::strlen("</channel></rss>"));
             for (int i = 0; document.size() + 100 < sizeLimit; ++i) {
                 const std::string n = std::to_string(i);
                 document.append("<item><title>").append(n).append("</title><link>h").append(n).append("</link></item>");
             }
             return document.append("</channel></rss>");
         }},
        {"articles of two fields, at the node budget", [] {
             // Counts three nodes an article, for item, title and link. Ten articles fewer leave
             // 30 nodes for the elements around them.
             std::string channel;
             for (std::int64_t i = 0; i < budget / 3 - 10; ++i) {
                 const std::string n = std::to_string(i);
                 channel.append("<item><title>").append(n).append("</title><link>h").append(n).append("</link></item>");
             }
             return rss("", channel);
         }},
        {"tiny elements, at the node budget", [] {
             std::string document = "<r>";
             for (std::int64_t i = 0; i < budget - 10; ++i)
                 document.append("<a/>");
             return document.append("</r>");
         }},
        {"many short text nodes", [] { return filledRoot("", "x<b/>"); }},
        {"one 32 MiB text", [] { return filledRoot("", "text "); }},
        {"three 9 MB titles", [] {
             // Each title stays under the 10,000,000 bytes libxml2 allows a text without its
             // option for huge documents, and the three together stay under the size limit.
             const std::string text(9000000, 't');
             return rss("", "<item><title>" + text + "</title><link>l</link></item>"
                            "<item><title>" + text + "</title><link>l</link></item>"
                            "<item><title>" + text + "</title><link>l</link></item>");
         }},
        {"a 32 MiB name", [] {
             // One name of 33,554,427 bytes, closed as an empty element.
             std::string document = "<r";
             fill(document, "n", 3);
             return document.append("/>");
         }},
        {"many character references", [] { return filledRoot("", "&amp;&#60;&#x3e;"); }},
        {"many references to an entity",
         [] { return filledRoot("<!DOCTYPE r [<!ENTITY e \"" + std::string(100, 'x') + "\">]>", "&e;"); }},
        {"10,000 references to an entity of 100",
         [] { return "<!DOCTYPE r [<!ENTITY e \"" + std::string(100, 'x') + "\">]><r>" + [] {
             // About 30 KB of references expand to 999,000 characters, since each stands for 100.
             std::string refs;
             for (int i = 0; i < 9990; ++i)
                 refs.append("&e;");
             return refs;
         }() + "</r>"; }},
        {"an entity of markup", [] { return filledRoot("<!DOCTYPE r [<!ENTITY e \"<a x='1'/>\">]>", "&e;"); }},
        {"parameter entities", [] {
             // The attribute default appears only once the parameter entity is expanded; the text
             // of the subset holds it as a quoted value.
             return filledRoot("<!DOCTYPE r [<!ENTITY % d \"<!ATTLIST a d CDATA 'v'>\"> %d;]>", "<a/>");
         }},
        {"comments before the root, 20,000 articles", [] {
             // The feed is built first because its size is the room to keep. The comments then
             // fill all that is left, so the root element comes only after megabytes of prologue.
             std::string document;
             const std::string feed = rss(" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"",
                                          items(20000, "<dc:date>2003-06-10</dc:date>"));
             fill(document, "<!---->", feed.size());
             return document.append(feed);
         }},
        {"instructions before the root, 20,000 articles", [] {
             std::string document;
             const std::string feed = rss("", items(20000));
             fill(document, "<?p?>", feed.size());
             return document.append(feed);
         }},
        {"many CDATA sections", [] { return filledRoot("", "<![CDATA[x]]>"); }},
        {"UTF-16LE: 100,000 attributes on one element", [] {
             // Has no XML declaration, so the byte order mark alone tells the encoding.
             return utf16(rss("", "<item" + attributes(100000) + "><title>t</title><link>l</link></item>"), false,
                          true);
         }},
        {"UTF-16BE: 100,000 namespace declarations", [] {
             // The reverse case: no byte order mark, so the encoding has to be recognized from the
             // zero bytes around the first characters before the declaration can be read.
             return utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" +
                              rss(namespaceDeclarations(100000), items(20000)),
                          true, false);
         }},
        {"UTF-16LE: millions of tiny elements", [] {
             std::string document = "<r>";
             // Stops at half the size limit, as utf16() doubles the bytes. 16,777,215 characters
             // become 33,554,430 bytes, and the byte order mark brings them to exactly 32 MiB.
             fill(document, "<a/>", 4 + sizeLimit / 2);
             return utf16(document.append("</r>"), false, true);
         }},
        {"UTF-7: markup the bytes do not show", [] {
             // In UTF-7 "+ADw-" is "<" and "+AD4-" is ">", so the body holds no angle bracket as a
             // byte. The 12 kept by fill() is the length of the encoded closing tag.
             std::string document = "<?xml version=\"1.0\" encoding=\"UTF-7\"?>+ADw-r+AD4-";
             fill(document, "+ADw-a/+AD4-", 12);
             return document.append("+ADw-/r+AD4-");
         }},
    };
}

// CPU seconds: the machine may be busy with other work.
double cpuSeconds()
{
    // This clock counts the threads of this process but not its children, so libxml2Alone() takes
    // its time from wait4() instead.
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// libxml2 alone, with the options XMLDocument uses and without the shape
// check, in a child given a minute: its CPU seconds and whether it parsed.
std::string libxml2Alone(const std::string& document)
{
    constexpr int limit = 60;
    const pid_t child = fork();
    if (child == 0) {
        // The alarm's signal ends the child by default, which bounds a parse that would run on. It
        // measures elapsed time, while the figure reported is CPU time.
        alarm(limit);
        constexpr int options = XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING
            | XML_PARSE_COMPACT;
        xmlDocPtr tree = xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr, options);
        // Leaves without running exit handlers or flushing the output buffers copied from the
        // parent, which could print rows twice. The tree needs no freeing, as the process ends
        // here.
        _exit(tree ? 0 : 1);
    }
    int status = 0;
    rusage usage;
    // Waits for this child and gets the usage of it alone, user and system time, so earlier
    // children do not add to the figure.
    wait4(child, &status, 0, &usage);
    const double seconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec
        + usage.ru_stime.tv_usec / 1e6;
    char text[32];
    // Both forms are 13 characters wide, which keeps the outcome column aligned.
    if (WIFSIGNALED(status))
        std::snprintf(text, sizeof text, "%7s   >%ds", "", limit);
    else
        std::snprintf(text, sizeof text, "%9.3f %s", seconds, WEXITSTATUS(status) == 0 ? "ok " : "err");
    return text;
}

// An empty function is needed because a null handler would bring back libxml2's default, which
// prints to standard error and would break up the table.
void ignoreError(void*, const char*, ...) {}

} // namespace

int main(int argc, char** argv)
{
    const bool withLibxml2 = argc > 1 && std::strcmp(argv[1], "--libxml2") == 0;
    xmlSetGenericErrorFunc(nullptr, ignoreError);
    std::printf("%-48s %6s %8s %8s%s  %s\n", "shape (CPU seconds)", "MiB", "check", "total",
                withLibxml2 ? "   libxml2    " : "", "outcome");
    int missed = 0;
    for (const Shape& shape : shapes()) {
        // Built before the clock starts, so making the document is not counted.
        const std::string document = shape.make();
        double start = cpuSeconds();
        // Only the time matters here; the outcome shown comes from the full parse below.
        const bool refused = platform::shapeRefusal(document).has_value();
        const double check = cpuSeconds() - start;
        (void)refused;

        start = cpuSeconds();
        std::string outcome;
        {
            // The block ends before the clock is read, so freeing the parser counts toward the
            // total. The feed is used only inside it, while its parser lives; what is printed
            // later is copied into outcome.
            RSSFeedParser parser(platform::XMLDocument::parseMemory(document), "https://example.org/feed");
            if (RSSFeed* feed = parser.parseWithManagedObjectContext(nullptr))
                outcome = "parsed, " + std::to_string(feed->items().count()) + " articles";
            else
                outcome = parser.failureReason().value_or("no feed");
        }
        const double total = cpuSeconds() - start;
        // Adds 1 when the goal is missed; exactly 2 s counts as missed. A refusal is as good as a
        // parse if it comes in time.
        missed += total >= goalSeconds;
        const std::string libxml2 = withLibxml2 ? std::string(" ").append(libxml2Alone(document)) : "";
        std::printf("%-48s %6.1f %8.3f %8.3f%s  %s%s\n", shape.name.c_str(), document.size() / 1048576.0, check, total,
                    libxml2.c_str(), outcome.c_str(),
                    total >= goalSeconds ? "  (over the 2 s goal)" : "");
        // Shows each row before the next shape starts, which may take long, and leaves nothing
        // buffered when libxml2Alone() forks.
        std::fflush(stdout);
    }
    // Calling shapes() again is cheap, as it makes the list without building a document. The exit
    // status is 0 even when shapes miss the goal, so a script has to read this line.
    std::printf("%d of %zu shapes over the %.0f s goal\n", missed, shapes().size(), goalSeconds);
    return 0;
}
