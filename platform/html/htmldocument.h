#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// libxml2's own type, so users of this header need not see libxml2.
struct _xmlDoc;

namespace platform {

// An element's attributes by name. The parser gives names in lower case and
// keeps the first of repeated ones; values are UTF-8, references resolved.
using HTMLAttributes = std::map<std::string, std::string>;

// A web page, parsed as forgivingly as browsers do and read-only; it offers
// just what finding the feeds a page announces needs.
//
// The parser reads nothing but the given bytes (never the network, never a
// file) and writes nothing on standard error. The encoding is the one the
// page declares (byte order mark, <meta charset>), else UTF-8.
class HTMLDocument {
public:
    // Any bytes give some tree: nothing only for empty or oversized input.
    static std::optional<HTMLDocument> fromMemory(std::string_view data);

    // Whether the bytes say they are a web page: an <html> element at the
    // top or an HTML doctype. Plain text, JSON or an image parse too, so
    // the tree alone tells nothing.
    bool isWebPage() const;

    // The attributes of the first `maximum` <link> elements, wherever they
    // stand, in document order.
    std::vector<HTMLAttributes> linkElements(std::size_t maximum) const;

    // The href of the first <base> element that has one, as written.
    std::optional<std::string> baseHref() const;

private:
    explicit HTMLDocument(std::shared_ptr<_xmlDoc> document);

    std::shared_ptr<_xmlDoc> _document;
};

} // namespace platform
