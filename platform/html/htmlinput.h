#pragma once

// Inside the platform layer only: markup that libxml2's HTML parser reads in
// bounded time and as UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// At most `maximum` bytes of `html`, cut between characters (`shortened`
// says when), as well-formed UTF-8 without NULs, and with no start tag of
// more than 64 attributes: libxml2 compares each attribute of a tag with all
// before it.
std::string boundedHTMLInput(std::string_view html, std::size_t maximum, bool& shortened);

} // namespace platform
