// Arbitrary bytes through the XML layer: parse them from memory and from a
// file, then ask what the feed parsers ask. Sanitizer reports, leaks, hangs
// and the two parses disagreeing are the findings.
#include "platform/xml/xmldocument.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using platform::XMLDocument;
using platform::XMLNode;

namespace {

// Tried from every node visited. ".." and "//title" can lead back to nodes already seen, and
// "title/" and "" are not valid XPath, so refusing a path is exercised too.
const char* const relativePaths[] = {
    "channel", "item", "entry", "title", "link", "description", "author/name", "dc:date", "dc:creator",
    "content:encoded", "rdf:li", "*", "item[1]", "@href", "..", "//title", "title/", "",
};
const char* const absolutePaths[] = {
    "/rss/channel/item", "/rdf:RDF/item", "/rdf:RDF/channel/dc:date", "/feed/entry", "/", "//item",
};
// The empty entries here and among the prefixes ask for an attribute without a name and for the
// default namespace.
const char* const attributeNames[] = {"href", "rel", "type", "url", "rdf:about", "rdf:resource", "xml:lang", ""};
const char* const prefixes[] = {"", "rdf", "dc", "content", "atom", "xml"};

// Names written in the input after '<': the steps most likely to match.
std::vector<std::string> writtenNames(std::string_view data)
{
    // Collects at most 16 names, repeats included, each cut at 63 characters because the scan
    // stops 64 past the '<'. A closing tag has '/' right after the '<', which gives an empty name
    // that is left out.
    std::vector<std::string> names;
    for (std::size_t at = data.find('<'); at != std::string_view::npos && names.size() < 16;
         at = data.find('<', at + 1)) {
        std::size_t end = at + 1;
        while (end < data.size() && data[end] != '>' && data[end] != '/' && data[end] != ' ' && data[end] != '\n'
               && end - at < 64)
            ++end;
        if (end > at + 1)
            names.emplace_back(data.substr(at + 1, end - at - 1));
    }
    return names;
}

std::size_t touch(const XMLNode& node)
{
    std::size_t size = node.name().size() + node.stringValue().size();
    for (const char* prefix : prefixes)
        size += node.namespaceForPrefix(prefix).value_or("").size();
    for (const char* name : attributeNames) {
        // An attribute has no children, yet it must still answer a relative path, and an absolute
        // one that starts from the document.
        if (std::optional<XMLNode> attribute = node.attributeForName(name)) {
            size += attribute->name().size() + attribute->stringValue().size();
            size += attribute->nodesForXPath("title").size() + attribute->nodesForXPath("/rss").size();
        }
    }
    return size;
}

// Walks from node to node by XPath rather than down the tree, so it can go in circles. The depth
// bounds the recursion, and the budget, shared by reference across all branches, bounds the nodes
// touched in total.
void visit(const XMLNode& node, const std::vector<std::string>& names, int depth, int& budget, std::size_t& sink)
{
    if (budget-- <= 0)
        return;
    sink += touch(node);
    // At the last level the node itself is still touched, but nothing is followed from it.
    if (depth == 0)
        return;
    auto follow = [&](std::string_view path) {
        for (const XMLNode& found : node.nodesForXPath(path))
            visit(found, names, depth - 1, budget, sink);
    };
    for (const std::string& name : names)
        follow(name);
    for (const char* path : relativePaths)
        follow(path);
}

// A writable array, because mkstemp replaces the X's in place.
char scratch[] = "/tmp/corvane-xml-fuzz-XXXXXX";

const char* scratchPath()
{
    // Runs once per process, so all inputs share one file, which is removed at exit.
    static const bool made = [] {
        const int fd = mkstemp(scratch);
        if (fd < 0)
            std::abort();
        // Only the name is needed from here on; parseThroughFile opens the file again for each
        // input.
        close(fd);
        std::atexit([] { unlink(scratch); });
        return true;
    }();
    (void)made;
    return scratch;
}

// Keeps the answers from being optimized away.
volatile std::size_t answered = 0;

std::optional<XMLDocument> parseThroughFile(std::string_view data)
{
    // Opening with "wb" truncates, so a short input keeps no tail of a longer one before it.
    std::FILE* file = std::fopen(scratchPath(), "wb");
    // The close is checked too, since buffered bytes may only reach the disk then. A partly
    // written file would look like a disagreement between the two parses.
    if (!file || std::fwrite(data.data(), 1, data.size(), file) != data.size() || std::fclose(file) != 0)
        std::abort();
    return XMLDocument::fromFile(scratchPath());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    const std::optional<XMLDocument> document = XMLDocument::fromMemory(data);
    const std::optional<XMLDocument> fromFile = parseThroughFile(data);
    // Both ways of parsing must agree on whether the bytes are a document at all, and below on the
    // root's name and text.
    if (document.has_value() != fromFile.has_value())
        std::abort();
    if (!document)
        return 0;
    const XMLNode root = document->rootElement();
    if (root.stringValue() != fromFile->rootElement().stringValue() || root.name() != fromFile->rootElement().name())
        std::abort();

    const std::vector<std::string> names = writtenNames(data);
    // At most 2000 nodes are touched per input, up to 6 steps away from the root.
    int budget = 2000;
    std::size_t sink = 0;
    visit(root, names, 6, budget, sink);
    for (const char* path : absolutePaths) {
        for (const XMLNode& node : root.nodesForXPath(path))
            sink += touch(node);
    }
    if (!names.empty()) {
        // The first written name is usually the root: try it as an absolute path.
        for (const std::string& name : names)
            sink += root.nodesForXPath("/" + names.front() + "/" + name).size();
    }
    // Going from a node to its document and back must give the same root.
    const XMLNode again = root.rootDocument().rootElement();
    if (!(again == root))
        std::abort();
    answered = answered + sink;
    return 0;
}
