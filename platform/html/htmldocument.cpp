/*
 * Parses a byte buffer into a libxml2 tree once, then answers questions by walking that tree.
 * fromMemory hands the tree to a shared_ptr whose deleter frees it, so copies of an HTMLDocument
 * share one tree. The link and base queries both run on forEachElement, where the visitor's answer
 * decides when the walk ends, and they copy values into strings, so results outlive the document.
 */
#include "htmldocument.h"

#include "platform/xml/quietlibxml.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>

namespace platform {

namespace {

// NOIMPLIED keeps the parser from wrapping any text in <html><body>, and
// NODEFDTD from adding a doctype the page never wrote: otherwise every
// document would look like a web page.
constexpr int parseOptions = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER
    | HTML_PARSE_NOIMPLIED | HTML_PARSE_NODEFDTD | HTML_PARSE_COMPACT;

bool hasName(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name);
}

// Calls visit with each element in document order until it answers false.
template <typename Visit>
void forEachElement(xmlDoc* document, const Visit& visit)
{
    // An xmlDoc begins with the same fields as an xmlNode, so the document can serve as the parent
    // at which the climb ends.
    const xmlNode* top = reinterpret_cast<const xmlNode*>(document);
    const xmlNode* node = document->children;
    while (node) {
        if (node->type == XML_ELEMENT_NODE) {
            if (!visit(node))
                return;
            if (node->children) {
                node = node->children;
                continue;
            }
        }
        // No children left to enter: climb until an ancestor has a next sibling. Following parent
        // pointers instead of recursing keeps deep nesting off the call stack.
        while (!node->next) {
            node = node->parent;
            if (!node || node == top)
                return;
        }
        node = node->next;
    }
}

std::string attributeValue(const xmlAttr* attribute)
{
    // xmlNodeGetContent returns a fresh allocation that the caller must release with xmlFree.
    std::unique_ptr<xmlChar, void (*)(xmlChar*)> value(
        xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attribute)), [](xmlChar* text) { xmlFree(text); });
    return value ? std::string(reinterpret_cast<const char*>(value.get())) : std::string();
}

} // namespace

HTMLDocument::HTMLDocument(std::shared_ptr<_xmlDoc> document)
    : _document(std::move(document))
{
}

std::optional<HTMLDocument> HTMLDocument::fromMemory(std::string_view data)
{
    // The parser takes its size as an int, so a larger one would not survive the cast below.
    if (data.empty() || data.size() > static_cast<std::size_t>(INT_MAX))
        return std::nullopt;
    static const bool initialized = (xmlInitParser(), true);
    (void)initialized;
    QuietLibxml quiet;
    // Not htmlCtxtReadMemory: with a context of its own, libxml2 2.9 reads
    // a page that declares no encoding as ISO-8859-1 even when it is UTF-8.
    htmlDocPtr document = htmlReadMemory(data.data(), static_cast<int>(data.size()), nullptr, nullptr, parseOptions);
    if (!document)
        return std::nullopt;
    return HTMLDocument(std::shared_ptr<xmlDoc>(document, xmlFreeDoc));
}

bool HTMLDocument::isWebPage() const
{
    if (const xmlNode* root = xmlDocGetRootElement(_document.get()); root && hasName(root, "html"))
        return true;
    // A page with a doctype but no html element still counts; the comparison ignores case because
    // the name may be written HTML.
    const xmlDtd* doctype = _document->intSubset;
    return doctype && doctype->name && xmlStrcasecmp(doctype->name, BAD_CAST "html") == 0;
}

std::vector<HTMLAttributes> HTMLDocument::linkElements(std::size_t maximum) const
{
    std::vector<HTMLAttributes> links;
    // The visitor checks the limit only after storing an element, so without this a maximum of 0
    // would still yield one link.
    if (maximum == 0)
        return links;
    forEachElement(_document.get(), [&](const xmlNode* node) {
        if (!hasName(node, "link"))
            return true;
        HTMLAttributes& attributes = links.emplace_back();
        for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next)
            attributes.try_emplace(reinterpret_cast<const char*>(attribute->name), attributeValue(attribute));
        return links.size() < maximum;
    });
    return links;
}

std::optional<std::string> HTMLDocument::baseHref() const
{
    std::optional<std::string> href;
    forEachElement(_document.get(), [&](const xmlNode* node) {
        if (!hasName(node, "base"))
            return true;
        if (const xmlAttr* attribute = xmlHasProp(node, BAD_CAST "href"))
            href = attributeValue(attribute);
        // A base element without href leaves this unset and the walk goes on; an empty href counts
        // as found and ends it.
        return !href;
    });
    return href;
}

} // namespace platform
