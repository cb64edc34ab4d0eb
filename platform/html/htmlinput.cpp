/*
 * Prepares raw markup for libxml2 in two passes: the first repairs the UTF-8 and cuts to the
 * maximum, the second leaves out surplus attributes. The second only removes text, so the limit
 * set by the first still holds. It cuts at ASCII delimiters, which never occur inside a multi-byte
 * character, so the text also stays well-formed.
 */
#include "htmlinput.h"

#include "utility/asciitext.h"

#include <algorithm>

namespace platform {

namespace {

constexpr std::size_t attributesPerTag = 64;
// Three bytes replace one bad byte, so repaired text can be longer than its input; the limit
// applies to the repaired length.
constexpr std::string_view replacement = "\xEF\xBF\xBD";

using ascii::isBlank;
using ascii::isLetter;

// The length of the well-formed UTF-8 sequence at text[0], or 0.
std::size_t sequenceLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The second byte's range is narrowed after E0 and F0 to refuse overlong forms, after ED
        // to refuse surrogates, and after F4 to stay within U+10FFFF.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    // The size test must come before byte(1) is read, since the text may end after the lead byte.
    if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

// Well-formed UTF-8 without NULs, which would end libxml2's reading (and a
// malformed byte would make it read the rest as Latin-1); at most `maximum`
// bytes, cut between characters.
std::string wellFormed(std::string_view text, std::size_t maximum, bool& shortened)
{
    std::string out;
    out.reserve(std::min(text.size(), maximum));
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = sequenceLength(text.substr(i));
        const std::string_view piece = length ? text.substr(i, length) : replacement;
        // With a maximum of 4, three letters followed by a two-byte character give 3 + 2 > 4, so
        // only the letters are kept.
        if (out.size() + piece.size() > maximum) {
            shortened = true;
            break;
        }
        if (piece != std::string_view("\0", 1))
            out.append(piece);
        // After a bad byte only that byte is skipped, so a valid character right behind it is
        // still read.
        i += length ? length : 1;
    }
    return out;
}

// Leaves out the attributes of a start tag beyond attributesPerTag, reading
// tags as libxml2 does: a value in quotes may hold '>', a name may not.
std::string withFewAttributes(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const std::size_t open = text.find('<', i);
        if (open == std::string::npos || open + 1 >= n) {
            out.append(text, i, std::string::npos);
            break;
        }
        std::size_t j = open + 1;
        // Not a start tag: copy through the '<' and search on from the next character, so the
        // second '<' of '<<p' still opens a tag.
        if (!isLetter(text[j])) {
            out.append(text, i, j - i);
            i = j;
            continue;
        }
        while (j < n && !isBlank(text[j]) && text[j] != '>' && text[j] != '/')
            ++j;
        out.append(text, i, j - i);
        std::size_t attributes = 0;
        while (j < n) {
            // j stays at the blanks before the attribute while k moves to its end, so both are
            // copied or left out together.
            std::size_t k = j;
            while (k < n && isBlank(text[k]))
                ++k;
            if (k >= n || text[k] == '>' || (text[k] == '/' && k + 1 < n && text[k + 1] == '>'))
                break;
            while (k < n && !isBlank(text[k]) && text[k] != '=' && text[k] != '>')
                ++k;
            // k moves on only if an equals sign follows; otherwise the blanks belong to the next
            // attribute.
            std::size_t v = k;
            while (v < n && isBlank(text[v]))
                ++v;
            if (v < n && text[v] == '=') {
                ++v;
                while (v < n && isBlank(text[v]))
                    ++v;
                if (v < n && (text[v] == '"' || text[v] == '\'')) {
                    const std::size_t close = text.find(text[v], v + 1);
                    // A quote that is never closed makes the value run to the end of the text.
                    k = close == std::string::npos ? n : close + 1;
                } else {
                    k = v;
                    while (k < n && !isBlank(text[k]) && text[k] != '>')
                        ++k;
                }
            }
            // The 65th attribute is counted but not copied; scanning continues to find where the
            // tag really ends.
            if (++attributes <= attributesPerTag)
                out.append(text, j, k - j);
            j = k;
        }
        // The closing '>' is not copied yet; it goes out with the text before the next tag.
        i = j;
    }
    return out;
}

} // namespace

std::string boundedHTMLInput(std::string_view html, std::size_t maximum, bool& shortened)
{
    return withFewAttributes(wellFormed(html, maximum, shortened));
}

} // namespace platform
