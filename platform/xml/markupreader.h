#pragma once

#include "platform/xml/xmlunits.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform::shape {

inline std::string refusal(std::string_view what)
{
    return std::string("refused: ").append(what);
}

inline std::string refusal(std::string_view what, std::int64_t limit, std::string_view rest = {})
{
    return refusal(what).append(std::to_string(limit)).append(rest);
}

// Why a scan stopped, or nothing while it goes on.
using Refusal = std::optional<std::string>;

// Where markup's pieces (names, quoted values, references, ends) lie in the
// units: it only reads, and answers indexes.
template <typename Units>
class MarkupReader {
public:
    explicit MarkupReader(const Units& units)
        : _units(units)
        , _size(units.size())
    {
    }

    std::size_t size() const { return _size; }
    unsigned at(std::size_t i) const { return _units.at(i); }
    std::size_t next(std::size_t i) const { return _units.next(i); }

    bool startsWith(std::size_t i, std::string_view ascii) const
    {
        if (i > _size || _size - i < ascii.size())
            return false;
        for (std::size_t k = 0; k < ascii.size(); ++k) {
            if (_units.at(i + k) != static_cast<unsigned char>(ascii[k]))
                return false;
        }
        return true;
    }

    // The index just past the next end, or the size when there is none.
    std::size_t skipPast(std::size_t i, std::string_view end) const
    {
        const unsigned first = static_cast<unsigned char>(end.front());
        for (; i < _size; i = _units.next(i)) {
            if (_units.at(i) == first && startsWith(i, end))
                return i + end.size();
        }
        return _size;
    }

    std::size_t skipSpace(std::size_t i) const
    {
        while (i < _size && isSpace(_units.at(i)))
            ++i;
        return i;
    }

    // Past the closing quote of the value that starts at i.
    std::size_t skipQuoted(std::size_t i) const
    {
        const unsigned quote = _units.at(i);
        for (i = i + 1; i < _size; i = _units.next(i)) {
            if (_units.at(i) == quote)
                return i + 1;
        }
        return _size;
    }

    std::size_t skipName(std::size_t i) const
    {
        while (i < _size) {
            const unsigned c = _units.at(i);
            if (isSpace(c) || c == '>' || c == '/' || c == '=' || isQuote(c))
                break;
            i = _units.next(i);
        }
        return i;
    }

    bool isNamespaceDeclaration(std::size_t name, std::size_t end) const
    {
        return startsWith(name, "xmlns") && (end == name + 5 || _units.at(name + 5) == ':');
    }

    // A reference to an entity the document declares, not a character
    // reference nor one of the five predefined entities.
    bool isEntityReference(std::size_t i) const
    {
        if (_units.at(i) != '&' || i + 1 >= _size || _units.at(i + 1) == '#')
            return false;
        for (std::string_view predefined : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
            if (startsWith(i, predefined))
                return false;
        }
        return true;
    }

    // The name of the reference at i, and the index past it.
    std::pair<std::u32string, std::size_t> referenceName(std::size_t i) const
    {
        std::u32string name;
        for (i = i + 1; i < _size; i = _units.next(i)) {
            const unsigned c = _units.at(i);
            if (c == ';')
                return {name, i + 1};
            if (isSpace(c) || c == '<' || c == '&' || isQuote(c))
                break;
            name += static_cast<char32_t>(c);
        }
        return {name, i};
    }

    // A character reference to "<" in an entity's value is markup once the
    // entity is used, as a "<" is.
    bool isReferenceToLessThan(std::size_t i) const
    {
        if (!startsWith(i, "&#"))
            return false;
        i += 2;
        const bool hex = i < _size && _units.at(i) == 'x';
        if (hex)
            ++i;
        std::uint32_t value = 0;
        for (; i < _size && value < 0x110000; ++i) {
            const unsigned c = _units.at(i);
            if (c >= '0' && c <= '9')
                value = value * (hex ? 16 : 10) + (c - '0');
            else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
                value = value * 16 + ((c | 0x20) - 'a' + 10);
            else
                break;
        }
        return value == '<';
    }

private:
    const Units& _units;
    const std::size_t _size;
};

} // namespace platform::shape
