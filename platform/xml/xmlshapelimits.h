#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// What a document may hold before libxml2 is asked to build its tree. Some
// shapes cost libxml2 time that grows faster than the document (its check
// for repeated attributes compares every pair), and a dense document of a
// few bytes per node builds a tree tens of times its size; both are refused
// here, from one pass over the bytes, in time bounded by the size.
struct XMLShapeLimits {
    int attributesPerElement = 256; // attribute defaults of the document type count on every element
    int namespacesInScope = 128;
    int depth = 256;
    int attributeDefaults = 256;
    // References to the entities the document declares, and the characters
    // they bring in; a reference to one it does not declare counts as a node.
    std::int64_t entityReferences = 10000;
    std::int64_t entityExpansion = 1000000;
    // Elements, attributes, comments, instructions, CDATA sections: a
    // feed of 10,000 articles of 15 elements each holds about 200,000;
    // 500,000 as articles of two fields take 1.5 s to parse and read.
    std::int64_t nodes = 500000;
    // One text or CDATA section, in a document with a document type: as
    // libxml2 has it there (other documents may hold one of any length).
    std::int64_t textWithDocumentType = 10000000;
};

// Why the document is refused ("refused: an element has more than 256
// attributes"), or nothing when its shape is within the limits. Documents
// that are not well-formed may pass: libxml2 refuses those itself.
//
// Encodings whose bytes keep ASCII's meaning (UTF-8, ISO-8859-*, windows-*,
// KOI8-*, EUC-*, and the double-byte Shift_JIS, Big5, GBK, GB18030) are read
// as bytes, UTF-16 as 16-bit units; UCS-4, EBCDIC and any other declared
// encoding (UTF-7 hides markup from a byte scan) are refused.
std::optional<std::string> shapeRefusal(std::string_view document, const XMLShapeLimits& limits = {});

// The same pass, with what else it saw.
struct XMLShape {
    std::optional<std::string> refusal;
    // The document has a document type, where entities come from: their
    // expansion is for libxml2's own limits to guard as well as ours.
    bool hasDocumentType = false;
};
XMLShape scanXMLShape(std::string_view document, const XMLShapeLimits& limits = {});

} // namespace platform
