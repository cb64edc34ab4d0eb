#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

inline constexpr char32_t replacementCharacter = 0xFFFD;

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or
// code points above U+10FFFF).
bool isValid(std::string_view text);

// Decodes the character starting at text[pos] and advances pos past it.
// A malformed sequence yields U+FFFD and advances by one byte at least.
char32_t decodeNext(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of c; anything that is no Unicode scalar value
// is written as U+FFFD.
void append(std::string& out, char32_t c);

// The text with every malformed sequence replaced by U+FFFD.
std::string sanitized(std::string_view text);

} // namespace utf8
