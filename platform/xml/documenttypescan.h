#pragma once

#include "platform/xml/markupreader.h"
#include "platform/xml/xmlshapelimits.h"

#include <algorithm>
#include <map>

namespace platform::shape {

// The document type's part of the shape: the entities it declares, with
// the length each brings in, and the attribute defaults that count on
// every element.
template <typename Units>
class DocumentTypeScan {
public:
    DocumentTypeScan(const MarkupReader<Units>& reader, const XMLShapeLimits& limits)
        : _reader(reader)
        , _limits(limits)
    {
    }

    // From "<!DOCTYPE" to past its ">". Parameter entities could bring in
    // declarations the scan never sees: a document using them is refused.
    Refusal run(std::size_t& i)
    {
        bool internalSubset = false;
        for (i += 9; i < _reader.size();) {
            const unsigned c = _reader.at(i);
            if (isQuote(c)) {
                i = _reader.skipQuoted(i);
            } else if (!internalSubset) {
                i = _reader.next(i);
                if (c == '[')
                    internalSubset = true;
                else if (c == '>')
                    return std::nullopt;
            } else if (c == ']') {
                internalSubset = false;
                ++i;
            } else if (c == '%') {
                return refusal("the document type uses parameter entities");
            } else if (_reader.startsWith(i, "<!--")) {
                i = _reader.skipPast(i + 4, "-->");
            } else if (_reader.startsWith(i, "<?")) {
                i = _reader.skipPast(i + 2, "?>");
            } else if (_reader.startsWith(i, "<!")) {
                if (Refusal refused = declaration(i))
                    return refused;
            } else {
                i = _reader.next(i);
            }
        }
        return std::nullopt;
    }

    // The length a declared entity brings in, or nothing for one the
    // document does not declare.
    std::optional<std::int64_t> declaredLength(const std::u32string& name) const
    {
        const auto found = _entityLengths.find(name);
        if (found == _entityLengths.end())
            return std::nullopt;
        return found->second;
    }

    int attributeDefaults() const { return _attributeDefaults; }
    int namespaceDefaults() const { return _namespaceDefaults; }

private:
    // Far past any limit, and far from overflowing when added up.
    static constexpr std::int64_t lengthCap = std::int64_t(1) << 40;

    // The characters a reference brings in, its nested references
    // included; one not (yet) declared counts as the longest so far.
    std::int64_t expandedLength(const std::u32string& name) const
    {
        return declaredLength(name).value_or(_longestEntity);
    }

    // An entity's value, from its opening quote to past the closing one:
    // refused when it holds markup, else its expanded length is kept.
    Refusal entityValue(std::size_t& i, const std::u32string& name)
    {
        const std::size_t end = _reader.skipQuoted(i);
        std::int64_t length = 0;
        for (std::size_t k = i + 1; k + 1 < end;) {
            if (_reader.at(k) == '<' || _reader.isReferenceToLessThan(k))
                return refusal("the document type declares an entity holding markup");
            if (_reader.isEntityReference(k)) {
                const auto [nested, past] = _reader.referenceName(k);
                length = std::min(length + expandedLength(nested), lengthCap);
                k = past;
            } else {
                length = std::min(length + 1, lengthCap);
                k = _reader.next(k);
            }
        }
        // The first declaration of a name is the one in force.
        _entityLengths.emplace(name, length);
        _longestEntity = std::max(_longestEntity, length);
        i = end;
        return std::nullopt;
    }

    // The general entity an "<!ENTITY" at i declares, and where its
    // declaration goes on; nothing for a parameter entity.
    std::optional<std::u32string> entityName(std::size_t i, std::size_t& start) const
    {
        const std::size_t name = _reader.skipSpace(i + 8);
        if (name >= _reader.size() || _reader.at(name) == '%')
            return std::nullopt;
        const std::size_t end = _reader.skipName(name);
        std::u32string entity;
        for (std::size_t k = name; k < end; k = _reader.next(k))
            entity += static_cast<char32_t>(_reader.at(k));
        start = end;
        return entity;
    }

    // A markup declaration, to past its ">". An entity whose value holds
    // markup would build elements the scan never sees; an attribute list's
    // defaults are its quoted values. A parameter entity's value is
    // declarations, and using one is refused.
    Refusal declaration(std::size_t& i)
    {
        const bool attributeList = _reader.startsWith(i, "<!ATTLIST");
        std::size_t start = i + 2;
        std::optional<std::u32string> entity;
        if (_reader.startsWith(i, "<!ENTITY"))
            entity = entityName(i, start);
        for (i = start; i < _reader.size();) {
            const unsigned c = _reader.at(i);
            if (c == '>') {
                ++i;
                break;
            }
            if (isQuote(c)) {
                if (entity) {
                    if (Refusal refused = entityValue(i, *entity))
                        return refused;
                    entity.reset(); // the first literal is the value (or an external identifier)
                    continue;
                }
                if (attributeList && ++_attributeDefaults > _limits.attributeDefaults)
                    return refusal("the document type declares more than ", _limits.attributeDefaults,
                                   " attribute defaults");
                i = _reader.skipQuoted(i);
                continue;
            }
            if (attributeList && isSpace(c)) {
                i = _reader.skipSpace(i);
                if (i < _reader.size() && _reader.isNamespaceDeclaration(i, _reader.skipName(i)))
                    ++_namespaceDefaults;
                continue;
            }
            i = _reader.next(i);
        }
        return std::nullopt;
    }

    const MarkupReader<Units>& _reader;
    const XMLShapeLimits& _limits;
    std::int64_t _longestEntity = 0;
    std::map<std::u32string, std::int64_t> _entityLengths;
    int _attributeDefaults = 0;
    int _namespaceDefaults = 0;
};

} // namespace platform::shape
