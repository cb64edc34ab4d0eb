#pragma once

#include "platform/xml/documenttypescan.h"
#include "platform/xml/markupreader.h"
#include "platform/xml/xmlshapelimits.h"

#include <vector>

namespace platform::shape {

// One pass over the units: markup is counted, while comments, CDATA,
// instructions and quoted values are skipped whole, so a "<" or ">" inside
// them is no markup.
template <typename Units>
class ShapeScan {
public:
    ShapeScan(const Units& units, const XMLShapeLimits& limits)
        : _reader(units)
        , _limits(limits)
        , _documentType(_reader, limits)
    {
    }

    Refusal run(std::size_t i)
    {
        while (i < _reader.size()) {
            const unsigned c = _reader.at(i);
            if (c == '&') {
                if (Refusal refused = reference(i))
                    return refused;
            }
            if (c != '<') {
                const std::size_t next = _reader.next(i);
                _text += static_cast<std::int64_t>(next - i);
                i = next;
                continue;
            }
            if (Refusal refused = endOfText())
                return refused;
            if (Refusal refused = markup(i))
                return refused;
        }
        return std::nullopt;
    }

    bool hasDocumentType() const { return _hasDocumentType; }

private:
    // From a "<" to past the markup it opens.
    Refusal markup(std::size_t& i)
    {
        if (_reader.startsWith(i, "<!--")) {
            i = _reader.skipPast(i + 4, "-->");
            return countNodes(1);
        }
        if (_reader.startsWith(i, "<![CDATA[")) {
            const std::size_t start = i + 9;
            i = _reader.skipPast(start, "]]>");
            _text = static_cast<std::int64_t>(i - start);
            if (Refusal refused = endOfText())
                return refused;
            return countNodes(1);
        }
        if (_reader.startsWith(i, "<?")) {
            i = _reader.skipPast(i + 2, "?>");
            return countNodes(1);
        }
        if (_reader.startsWith(i, "<!DOCTYPE")) {
            _hasDocumentType = true;
            return _documentType.run(i);
        }
        if (_reader.startsWith(i, "</")) {
            if (!_inScope.empty())
                _inScope.pop_back();
            i = _reader.skipPast(i + 2, ">");
            return std::nullopt;
        }
        return startTag(i);
    }

    // A document with a document type keeps all of libxml2's limits, its
    // cap on each text among them: said here, not taken for a document that
    // is not well-formed.
    Refusal endOfText()
    {
        const std::int64_t length = _text;
        _text = 0;
        if (_hasDocumentType && length > _limits.textWithDocumentType)
            return refusal("a text of more than ", _limits.textWithDocumentType,
                           " bytes in a document with a document type");
        return std::nullopt;
    }

    Refusal countNodes(std::int64_t count)
    {
        _nodes += count;
        if (_nodes > _limits.nodes)
            return refusal("more than ", _limits.nodes, " nodes (elements, attributes, comments)");
        return std::nullopt;
    }

    // What a start tag holds, counted as it is read.
    struct Tag {
        int attributes = 0;
        int declarations = 0;
    };

    // From "<" to past the tag's ">"; the attribute defaults of the
    // document type count on every element, as they may apply to any.
    Refusal startTag(std::size_t& i)
    {
        Tag tag {_documentType.attributeDefaults(), _documentType.namespaceDefaults()};
        i = _reader.skipName(i + 1);
        for (;;) {
            i = _reader.skipSpace(i);
            if (i >= _reader.size())
                return std::nullopt;
            const unsigned c = _reader.at(i);
            if (c == '>' || _reader.startsWith(i, "/>")) {
                i += c == '>' ? 1 : 2;
                return endOfStartTag(tag, c == '>');
            }
            const std::size_t before = i;
            if (Refusal refused = attribute(i, tag))
                return refused;
            if (i == before)
                i = _reader.next(i);
        }
    }

    // One attribute (or a stray name) of a start tag, to past its value.
    Refusal attribute(std::size_t& i, Tag& tag)
    {
        const std::size_t name = i;
        i = _reader.skipName(i);
        const std::size_t nameEnd = i;
        i = _reader.skipSpace(i);
        if (i < _reader.size() && _reader.at(i) == '=')
            i = _reader.skipSpace(i + 1);
        if (i >= _reader.size() || !isQuote(_reader.at(i)))
            return std::nullopt;
        const std::size_t end = _reader.skipQuoted(i);
        for (std::size_t k = i + 1; k < end; k = _reader.next(k)) {
            if (_reader.at(k) != '&')
                continue;
            if (Refusal refused = reference(k))
                return refused;
        }
        i = end;
        if (++tag.attributes > _limits.attributesPerElement)
            return refusal("an element has more than ", _limits.attributesPerElement, " attributes");
        if (_reader.isNamespaceDeclaration(name, nameEnd))
            ++tag.declarations;
        return std::nullopt;
    }

    // An element that stays open keeps its namespace declarations in scope
    // for those inside it.
    Refusal endOfStartTag(const Tag& tag, bool staysOpen)
    {
        const int inScope = (_inScope.empty() ? 0 : _inScope.back()) + tag.declarations;
        if (inScope > _limits.namespacesInScope)
            return refusal("more than ", _limits.namespacesInScope, " namespace declarations are in scope");
        if (staysOpen) {
            if (static_cast<int>(_inScope.size()) >= _limits.depth)
                return refusal("elements nest deeper than ", _limits.depth);
            _inScope.push_back(inScope);
        }
        return countNodes(1 + tag.attributes);
    }

    // Each reference copies an entity's text into the tree, and libxml2
    // joins the copies into one text in time that grows with their square.
    // One to an entity the document does not declare (an external document
    // type's, never read) stays a node of its own.
    Refusal reference(std::size_t i)
    {
        if (!_reader.isEntityReference(i))
            return std::nullopt;
        const std::optional<std::int64_t> length = _documentType.declaredLength(_reader.referenceName(i).first);
        if (!length)
            return countNodes(1);
        if (++_references > _limits.entityReferences)
            return refusal("more than ", _limits.entityReferences, " entity references");
        _expansion += *length;
        if (_expansion > _limits.entityExpansion)
            return refusal("entity references would expand to more than ", _limits.entityExpansion, " characters");
        return std::nullopt;
    }

    const MarkupReader<Units> _reader;
    const XMLShapeLimits& _limits;
    DocumentTypeScan<Units> _documentType;
    bool _hasDocumentType = false;
    std::int64_t _nodes = 0;
    // Of the text or CDATA section being read.
    std::int64_t _text = 0;
    std::int64_t _references = 0;
    std::int64_t _expansion = 0;
    // For each open element, the namespace declarations in scope there.
    std::vector<int> _inScope;
};

} // namespace platform::shape
