#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// libxml2's own types, so users of this header need not see libxml2.
struct _xmlDoc;
struct _xmlNode;

namespace platform {

class XMLNode;
struct XMLParseResult;

// A parsed, read-only XML document. Copies are cheap handles to one tree,
// which lives as long as any copy of the document or any node taken from it.
//
// Parsing is strict and closed: a document that is not well-formed gives
// nothing; the parser never reaches the network, never reads an external DTD
// or external entity, keeps libxml2's limits on entity expansion and writes
// nothing on standard error. Internal entities are resolved in the text.
// A document whose shape exceeds XMLShapeLimits is refused unparsed. One
// text may run to any length (a long article) in a document without a
// document type.
class XMLDocument {
public:
    static std::optional<XMLDocument> fromFile(const std::string& path);
    static std::optional<XMLDocument> fromMemory(std::string_view data);
    // The same, answering why there is no document.
    static XMLParseResult parseFile(const std::string& path);
    static XMLParseResult parseMemory(std::string_view data);

    XMLNode rootElement() const;

private:
    friend class XMLNode;
    explicit XMLDocument(std::shared_ptr<_xmlDoc> document);

    std::shared_ptr<_xmlDoc> _document;
};

// A document, or why there is none: "not well-formed XML", "could not be
// read", or a refusal of its shape ("refused: an element has more than 256
// attributes").
struct XMLParseResult {
    std::optional<XMLDocument> document;
    std::string failureReason;
};

// An element, or an attribute (from attributeForName). A small value that
// keeps its document alive. Strings are UTF-8.
class XMLNode {
public:
    // The qualified name as the document writes it: "dc:date", "title".
    std::string name() const;

    // The namespace URI this element itself declares for the prefix ("" for
    // the default namespace); declarations on ancestors do not count. The
    // root element's are looked up in a map made once per document.
    std::optional<std::string> namespaceForPrefix(std::string_view prefix) const;

    // Elements reached by child steps, in document order. "/a/b" starts at
    // the root element, which must be "a"; "a/b" starts at this node. A step
    // matches the qualified name as written: "title" matches <title> in any
    // default namespace but not <atom:title>. Anything else XPath offers
    // (predicates, "//", "..", "@", "*", functions) matches nothing.
    std::vector<XMLNode> nodesForXPath(std::string_view path) const;

    // All text inside, CDATA included and entities resolved, untrimmed; for
    // an attribute, its value.
    std::string stringValue() const;

    // The attribute by its qualified name as written ("href", "rdf:about").
    std::optional<XMLNode> attributeForName(std::string_view name) const;

    XMLDocument rootDocument() const;

    friend bool operator==(const XMLNode& a, const XMLNode& b) { return a._node == b._node; }

private:
    friend class XMLDocument;
    explicit XMLNode(std::shared_ptr<_xmlNode> node);

    // Shares ownership of the whole document while pointing at one node.
    std::shared_ptr<_xmlNode> _node;
};

} // namespace platform
