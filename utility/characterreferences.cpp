#include "characterreferences.h"

#include "utf8.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

struct NamedReference {
    std::string_view name; // without the '&'
    char32_t first;
    char32_t second; // 0 when the reference denotes a single character
};

constexpr NamedReference namedReferences[] = {
#include "htmlentities.inc"
};

// The lookup is a binary search; a hand-edited table must not break it.
static_assert(std::ranges::is_sorted(namedReferences, {}, &NamedReference::name));

constexpr std::size_t longestName = std::ranges::max(
    namedReferences, {}, [](const NamedReference& r) { return r.name.size(); }).name.size();

// Bare (semicolon-less) names are the legacy ones; their lengths bound the
// prefix search.
constexpr auto legacyLengths = [] {
    std::size_t shortest = longestName, longest = 0;
    for (const auto& reference : namedReferences) {
        if (reference.name.ends_with(';'))
            continue;
        shortest = std::min(shortest, reference.name.size());
        longest = std::max(longest, reference.name.size());
    }
    return std::pair{shortest, longest};
}();

const NamedReference* findNamed(std::string_view name)
{
    const auto it = std::ranges::lower_bound(namedReferences, name, {}, &NamedReference::name);
    if (it == std::end(namedReferences) || it->name != name)
        return nullptr;
    return it;
}

bool isAsciiAlphanumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int digitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Feeds written by Windows tools say &#146; and mean the Windows-1252
// character, so HTML maps 0x80-0x9F this way; the holes stay as they are.
constexpr char32_t windows1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t characterForNumber(std::uint32_t number)
{
    if (number == 0 || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF))
        return utf8::replacementCharacter;
    if (number >= 0x80 && number <= 0x9F)
        return windows1252[number - 0x80];
    return number;
}

// Decodes the numeric reference at text[pos] ("&#..."); returns the position
// after it, or pos when there are no digits and the text stays as written.
std::size_t appendNumeric(std::string& out, std::string_view text, std::size_t pos)
{
    std::size_t p = pos + 2;
    const bool hex = p < text.size() && (text[p] == 'x' || text[p] == 'X');
    if (hex)
        ++p;
    const std::size_t digits = p;
    std::uint32_t number = 0;
    while (p < text.size()) {
        const int digit = digitValue(text[p], hex);
        if (digit < 0)
            break;
        // Saturate just past the last code point so long digit strings
        // cannot wrap around into a valid one.
        number = std::min<std::uint32_t>(number * (hex ? 16 : 10) + digit, 0x110000);
        ++p;
    }
    if (p == digits)
        return pos;
    if (p < text.size() && text[p] == ';')
        ++p;
    utf8::append(out, characterForNumber(number));
    return p;
}

// Decodes the named reference at text[pos] ("&name"); returns the position
// after it, or pos when no name matches.
std::size_t appendNamed(std::string& out, std::string_view text, std::size_t pos)
{
    const std::size_t start = pos + 1;
    std::size_t end = start;
    while (end < text.size() && end - start < longestName && isAsciiAlphanumeric(text[end]))
        ++end;
    const NamedReference* match = nullptr;
    std::size_t length = end - start;
    if (length > 0 && end < text.size() && text[end] == ';')
        match = findNamed(text.substr(start, ++length));
    if (!match) {
        // Like HTML text content: otherwise the longest bare legacy name
        // wins, so "&notit;" is "¬it;".
        length = std::min(end - start, legacyLengths.second);
        for (; length >= legacyLengths.first; --length) {
            if ((match = findNamed(text.substr(start, length))))
                break;
        }
    }
    if (!match)
        return pos;
    utf8::append(out, match->first);
    if (match->second)
        utf8::append(out, match->second);
    return start + length;
}

} // namespace

std::string stringByReplacingCharacterReferences(std::string_view text)
{
    // Most titles have no references at all.
    if (text.find('&') == std::string_view::npos)
        return utf8::sanitized(text);

    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (static_cast<unsigned char>(c) >= 0x80) {
            utf8::append(out, utf8::decodeNext(text, pos));
            continue;
        }
        if (c != '&') {
            // Copy the plain ASCII run in one go.
            std::size_t end = pos + 1;
            while (end < text.size() && text[end] != '&' && static_cast<unsigned char>(text[end]) < 0x80)
                ++end;
            out.append(text, pos, end - pos);
            pos = end;
            continue;
        }
        const bool numeric = pos + 1 < text.size() && text[pos + 1] == '#';
        const std::size_t next = numeric ? appendNumeric(out, text, pos) : appendNamed(out, text, pos);
        if (next == pos) {
            out += '&';
            ++pos;
        } else {
            pos = next;
        }
    }
    return out;
}
