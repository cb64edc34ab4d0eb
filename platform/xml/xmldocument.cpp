#include "xmldocument.h"

#include "platform/xml/quietlibxml.h"
#include "platform/xml/xmlshapelimits.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace platform {

namespace {

// Entities are substituted while parsing, where libxml2's expansion limits
// apply, so the tree holds plain text and reading it never expands anything
// again. COMPACT saves allocations for short text; our trees never change.
// Without RECOVER a document that is not well-formed gives nothing; without
// DTDLOAD no external DTD is read.
constexpr int parseOptions =
    XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;

// A long article is one text node, and libxml2 refuses text of more than
// 10,000,000 bytes unless told the document may be huge. What HUGE lifts
// besides is bounded already: depth and nodes by the shape check, names and
// text by the document's size. It also lifts libxml2's own guards on
// entities, so a document with a document type (where entities come from)
// keeps every default limit.
int optionsFor(const XMLShape& shape)
{
    return shape.hasDocumentType ? parseOptions : parseOptions | XML_PARSE_HUGE;
}

thread_local int parsesInProgress = 0;
xmlExternalEntityLoader otherLoader = nullptr;

// A document from outside must never make us read a local file or fetch
// anything: while one of our parses runs on this thread, every external
// resource is refused. Other libxml2 users keep the loader they had.
xmlParserInputPtr refuseDuringOurParses(const char* url, const char* id, xmlParserCtxtPtr context)
{
    if (parsesInProgress > 0)
        return nullptr;
    return otherLoader ? otherLoader(url, id, context) : nullptr;
}

void setUpLibxml2()
{
    static const bool ready = [] {
        xmlInitParser();
        otherLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(refuseDuringOurParses);
        return true;
    }();
    (void)ready;
}

// External entities are not even declared, so nothing can try to load them.
void declareInternalEntity(void* context, const xmlChar* name, int type, const xmlChar* publicId,
                           const xmlChar* systemId, xmlChar* content)
{
    if (type == XML_INTERNAL_GENERAL_ENTITY || type == XML_INTERNAL_PARAMETER_ENTITY)
        xmlSAX2EntityDecl(context, name, type, publicId, systemId, content);
}

// Silent, and counted while it lasts.
class QuietParse {
public:
    QuietParse() { ++parsesInProgress; }
    ~QuietParse() { --parsesInProgress; }
    QuietParse(const QuietParse&) = delete;
    QuietParse& operator=(const QuietParse&) = delete;

private:
    QuietLibxml _quiet;
};

// What every lookup would otherwise search for again: the root element
// (after any number of comments and instructions) and the namespaces the
// root declares, however many. Kept in the document's _private field and
// freed with it.
struct DocumentIndex {
    xmlNode* root = nullptr;
    std::unordered_map<std::string_view, const xmlChar*> rootNamespaces; // "" for the default namespace
};

const DocumentIndex& indexOf(const xmlDoc* document)
{
    return *static_cast<const DocumentIndex*>(document->_private);
}

void freeDocument(xmlDoc* document)
{
    delete static_cast<DocumentIndex*>(document->_private);
    xmlFreeDoc(document);
}

template <typename Read>
std::shared_ptr<xmlDoc> parsed(const Read& read)
{
    setUpLibxml2();
    QuietParse quiet;
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> context(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!context)
        return nullptr;
    context->sax->entityDecl = declareInternalEntity;
    xmlDocPtr document = read(context.get());
    if (!document)
        return nullptr;
    document->_private = nullptr;
    std::shared_ptr<xmlDoc> owner(document, freeDocument);
    if (!context->wellFormed || !xmlDocGetRootElement(document))
        return nullptr;
    auto index = std::make_unique<DocumentIndex>();
    index->root = xmlDocGetRootElement(document);
    // The first declaration of a prefix is the one in force.
    for (const xmlNs* ns = index->root->nsDef; ns; ns = ns->next)
        index->rootNamespaces.emplace(ns->prefix ? reinterpret_cast<const char*>(ns->prefix) : "",
                                      ns->href ? ns->href : BAD_CAST "");
    document->_private = index.release();
    return owner;
}

const char* chars(const xmlChar* text)
{
    return reinterpret_cast<const char*>(text);
}

// Attributes come as xmlAttr, which libxml2 itself passes around as xmlNode;
// their own fields are read through their own type.
bool isAttribute(const xmlNode* node)
{
    return node->type == XML_ATTRIBUTE_NODE;
}

const xmlAttr* asAttribute(const xmlNode* node)
{
    return reinterpret_cast<const xmlAttr*>(node);
}

const xmlChar* localNameOf(const xmlNode* node)
{
    return isAttribute(node) ? asAttribute(node)->name : node->name;
}

const xmlNs* namespaceOf(const xmlNode* node)
{
    return isAttribute(node) ? asAttribute(node)->ns : node->ns;
}

xmlDoc* documentOf(const xmlNode* node)
{
    return isAttribute(node) ? asAttribute(node)->doc : node->doc;
}

xmlNode* firstChildOf(const xmlNode* node)
{
    return isAttribute(node) ? asAttribute(node)->children : node->children;
}

bool isText(const xmlNode* node)
{
    return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE;
}

// Removes text from the front of view if it is there; no strlen, no copy.
bool consume(std::string_view& view, const xmlChar* text)
{
    std::size_t i = 0;
    for (; text[i] != 0; ++i) {
        if (i == view.size() || static_cast<unsigned char>(view[i]) != text[i])
            return false;
    }
    view.remove_prefix(i);
    return true;
}

// Compares with the name as written: prefix, colon, local name. An element
// whose prefix was never declared has no namespace and keeps "p:name" as its
// local name, which matches just the same.
bool hasQualifiedName(const xmlChar* localName, const xmlNs* ns, std::string_view qualifiedName)
{
    if (ns && ns->prefix) {
        if (!consume(qualifiedName, ns->prefix) || !consume(qualifiedName, BAD_CAST ":"))
            return false;
    }
    return consume(qualifiedName, localName) && qualifiedName.empty();
}

bool isNameStartByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool isNameByte(unsigned char c)
{
    return isNameStartByte(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isNCName(std::string_view name)
{
    if (name.empty() || !isNameStartByte(name.front()))
        return false;
    for (char c : name) {
        if (!isNameByte(c))
            return false;
    }
    return true;
}

// The only XPath we evaluate: child steps, each a plain qualified name.
bool isChildStepPath(std::string_view path)
{
    for (;;) {
        const std::size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        const std::size_t colon = step.find(':');
        const bool valid = colon == std::string_view::npos
            ? isNCName(step)
            : isNCName(step.substr(0, colon)) && isNCName(step.substr(colon + 1));
        if (!valid)
            return false;
        if (slash == std::string_view::npos)
            return true;
        path.remove_prefix(slash + 1);
    }
}

// Calls visit with each text and CDATA content below top, in document order.
// Entity references are not followed: after substitution only undeclared
// ones remain, and those have nothing to give.
template <typename Visit>
void forEachText(const xmlNode* top, const Visit& visit)
{
    const xmlNode* node = firstChildOf(top);
    while (node) {
        if (isText(node)) {
            if (node->content)
                visit(chars(node->content));
        } else if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        while (!node->next) {
            node = node->parent;
            if (!node || node == top)
                return;
        }
        node = node->next;
    }
}

// Closed when it goes.
class OpenFile {
public:
    explicit OpenFile(const std::string& path)
        : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    const int fd;
};

// The bytes of the file, or nothing when it cannot be read.
std::optional<std::string> contentsOf(const std::string& path)
{
    const OpenFile file(path);
    struct stat status;
    if (file.fd < 0 || ::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.fd, buffer, sizeof buffer);
        if (count == 0)
            return bytes;
        if (count < 0 && errno != EINTR)
            return std::nullopt;
        if (count > 0)
            bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

constexpr const char* notWellFormed = "not well-formed XML";

struct ParsedBytes {
    std::shared_ptr<xmlDoc> tree;
    std::string failureReason;
};

// The shape is checked first, so libxml2 never sees a refused document.
ParsedBytes parseBytes(std::string_view data, const char* url)
{
    if (data.empty())
        return {nullptr, notWellFormed};
    if (data.size() > static_cast<std::size_t>(INT_MAX))
        return {nullptr, "refused: larger than 2 GiB"};
    XMLShape shape = scanXMLShape(data);
    if (shape.refusal)
        return {nullptr, std::move(*shape.refusal)};
    std::shared_ptr<xmlDoc> tree = parsed([&](xmlParserCtxtPtr context) {
        return xmlCtxtReadMemory(context, data.data(), static_cast<int>(data.size()), url, nullptr, optionsFor(shape));
    });
    if (!tree)
        return {nullptr, notWellFormed};
    return {std::move(tree), {}};
}

} // namespace

XMLDocument::XMLDocument(std::shared_ptr<_xmlDoc> document)
    : _document(std::move(document))
{
}

std::optional<XMLDocument> XMLDocument::fromFile(const std::string& path)
{
    return parseFile(path).document;
}

std::optional<XMLDocument> XMLDocument::fromMemory(std::string_view data)
{
    return parseMemory(data).document;
}

// Read whole and parsed from memory, so libxml2's loader (which refuses
// everything during our parses) is never asked for the file, and the shape
// is checked on the same bytes that are parsed.
XMLParseResult XMLDocument::parseFile(const std::string& path)
{
    const std::optional<std::string> bytes = contentsOf(path);
    if (!bytes)
        return {std::nullopt, "could not be read"};
    ParsedBytes parsed = parseBytes(*bytes, path.c_str());
    if (!parsed.tree)
        return {std::nullopt, std::move(parsed.failureReason)};
    return {XMLDocument(std::move(parsed.tree)), {}};
}

XMLParseResult XMLDocument::parseMemory(std::string_view data)
{
    ParsedBytes parsed = parseBytes(data, nullptr);
    if (!parsed.tree)
        return {std::nullopt, std::move(parsed.failureReason)};
    return {XMLDocument(std::move(parsed.tree)), {}};
}

XMLNode XMLDocument::rootElement() const
{
    return XMLNode(std::shared_ptr<_xmlNode>(_document, indexOf(_document.get()).root));
}

XMLNode::XMLNode(std::shared_ptr<_xmlNode> node)
    : _node(std::move(node))
{
}

std::string XMLNode::name() const
{
    std::string name;
    if (const xmlNs* ns = namespaceOf(_node.get()); ns && ns->prefix) {
        name = chars(ns->prefix);
        name += ':';
    }
    name += chars(localNameOf(_node.get()));
    return name;
}

std::optional<std::string> XMLNode::namespaceForPrefix(std::string_view prefix) const
{
    if (isAttribute(_node.get()))
        return std::nullopt;
    const DocumentIndex& index = indexOf(_node->doc);
    if (_node.get() == index.root) {
        const auto found = index.rootNamespaces.find(prefix);
        if (found == index.rootNamespaces.end())
            return std::nullopt;
        return std::string(chars(found->second));
    }
    // Elsewhere the declarations in scope are few: XMLShapeLimits.
    for (const xmlNs* ns = _node->nsDef; ns; ns = ns->next) {
        std::string_view rest = prefix;
        const bool matches = ns->prefix ? consume(rest, ns->prefix) && rest.empty() : prefix.empty();
        if (matches)
            return std::string(ns->href ? chars(ns->href) : "");
    }
    return std::nullopt;
}

std::vector<XMLNode> XMLNode::nodesForXPath(std::string_view path) const
{
    std::vector<XMLNode> found;
    const bool fromRoot = path.starts_with('/');
    if (fromRoot)
        path.remove_prefix(1);
    else if (isAttribute(_node.get()))
        return found;
    if (!isChildStepPath(path))
        return found;

    const auto collect = [&](const auto& self, xmlNode* sibling, std::string_view steps) -> void {
        const std::size_t slash = steps.find('/');
        const std::string_view step = steps.substr(0, slash);
        for (; sibling; sibling = sibling->next) {
            if (sibling->type != XML_ELEMENT_NODE || !hasQualifiedName(sibling->name, sibling->ns, step))
                continue;
            if (slash == std::string_view::npos)
                found.push_back(XMLNode(std::shared_ptr<_xmlNode>(_node, sibling)));
            else
                self(self, sibling->children, steps.substr(slash + 1));
        }
    };
    if (!fromRoot) {
        collect(collect, _node->children, path);
        return found;
    }
    // The first step names the root element itself, the one element among
    // the document's children.
    xmlNode* root = indexOf(documentOf(_node.get())).root;
    const std::size_t slash = path.find('/');
    if (!hasQualifiedName(root->name, root->ns, path.substr(0, slash)))
        return found;
    if (slash == std::string_view::npos)
        found.push_back(XMLNode(std::shared_ptr<_xmlNode>(_node, root)));
    else
        collect(collect, root->children, path.substr(slash + 1));
    return found;
}

std::string XMLNode::stringValue() const
{
    const xmlNode* top = _node.get();
    // Most elements hold a single piece of text: copy it straight.
    const xmlNode* first = firstChildOf(top);
    if (first && !first->next && isText(first))
        return first->content ? std::string(chars(first->content)) : std::string();

    std::size_t size = 0;
    forEachText(top, [&](const char* text) { size += std::strlen(text); });
    std::string value;
    value.reserve(size);
    forEachText(top, [&](const char* text) { value += text; });
    return value;
}

std::optional<XMLNode> XMLNode::attributeForName(std::string_view name) const
{
    if (isAttribute(_node.get()))
        return std::nullopt;
    for (xmlAttr* attribute = _node->properties; attribute; attribute = attribute->next) {
        if (hasQualifiedName(attribute->name, attribute->ns, name))
            return XMLNode(std::shared_ptr<_xmlNode>(_node, reinterpret_cast<xmlNode*>(attribute)));
    }
    return std::nullopt;
}

XMLDocument XMLNode::rootDocument() const
{
    return XMLDocument(std::shared_ptr<_xmlDoc>(_node, documentOf(_node.get())));
}

} // namespace platform
