#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bookmarkimport {

// The bytes, written in the character set `charset` (any name iconv
// knows), as UTF-8; a byte the set does not define becomes U+FFFD.
// Nothing when the set is not known here.
std::optional<std::string> convertToUtf8(std::string_view bytes, const std::string& charset);

} // namespace bookmarkimport
