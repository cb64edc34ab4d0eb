#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class RSSItem;

// The name an article is shown by: its title, or for an article whose title
// is empty (microblogs write none) the first words of its text, markup left
// out, else its address; empty when it has none of these. The stored title
// stays as it is.
std::string displayTitle(const RSSItem& item);
std::string displayTitle(std::string_view title, std::string_view content, std::string_view link);

// The text of an article's markup on one line: tags, scripts and styles left
// out, character references replaced, white space and control characters
// made single blanks; cut at a word to about `length` characters, with "…".
std::string firstWordsOf(std::string_view html, std::size_t length = 80);
