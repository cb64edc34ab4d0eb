#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

// A small set of Unicode characters, asked about UTF-8 text.
class CharacterSet {
public:
    CharacterSet(std::initializer_list<char32_t> members);

    bool characterIsMember(char32_t c) const;
    // True when the UTF-8 text holds at least one member.
    bool intersects(std::string_view text) const;

private:
    std::vector<char32_t> _members;
};

// Line feed, carriage return, NEL (U+0085), LINE SEPARATOR and
// PARAGRAPH SEPARATOR.
const CharacterSet& newLineCharacterSet();
