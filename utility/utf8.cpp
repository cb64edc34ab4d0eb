/*
 * Decodes, checks and writes UTF-8. isValid and decodeNext both rely on sequenceLength, so they
 * agree on what is malformed: isValid stops there, while decodeNext substitutes
 * replacementCharacter and goes on. sanitized joins the two, rebuilding the text through append
 * only when the check fails.
 */
#include "utf8.h"

namespace utf8 {

namespace {

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Length and validity of the sequence at text[pos]; 0 when malformed.
std::size_t sequenceLength(std::string_view text, std::size_t pos, char32_t& decoded)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        decoded = lead;
        return 1;
    }
    std::size_t length;
    char32_t c;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        // A continuation byte with no lead, or a lead of 0xF8 and above.
        return 0;
    }
    if (pos + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (!isContinuation(byte))
            return 0;
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 41 = 0xE9.
        c = (c << 6) | (byte & 0x3F);
    }
    // The minimum rejects overlong forms, such as C0 80 for zero.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    // Set only on success, so callers must test the length before using it.
    decoded = c;
    return length;
}

} // namespace

bool isValid(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Plain ASCII runs are by far the common case.
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        char32_t c;
        const std::size_t length = sequenceLength(text, pos, c);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

char32_t decodeNext(std::string_view text, std::size_t& pos)
{
    char32_t c;
    const std::size_t length = sequenceLength(text, pos, c);
    if (length == 0) {
        // Skipping one byte lets decoding resume at the next possible lead: E2 82 41 gives two
        // replacements, then 'A'.
        ++pos;
        return replacementCharacter;
    }
    pos += length;
    return c;
}

void append(std::string& out, char32_t c)
{
    // Surrogates and values past U+10FFFF have no valid UTF-8 form.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = replacementCharacter;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC becomes E2 82 AC: the top four bits, then six and six.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string sanitized(std::string_view text)
{
    if (isValid(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t pos = 0;
    while (pos < text.size())
        append(out, decodeNext(text, pos));
    return out;
}

} // namespace utf8
