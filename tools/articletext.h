#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rssctl {

// An article's markup as text for a terminal, wrapped to `width` columns:
// paragraphs and headings apart by a blank line, list items as "- ", links
// as their text, preformatted text as it stands; scripts, styles and the
// like are left out. Control characters never reach the terminal. Ends in a
// newline unless empty.
std::string articleText(std::string_view html, std::size_t width);

} // namespace rssctl
