#pragma once

#include <string>
#include <string_view>

namespace rssctl {

// Whether `path` is a regular file (not a link) holding exactly `contents`.
bool holdsExactly(const std::string& path, std::string_view contents);

// Puts a regular file with the contents at `path`, replacing whatever is
// there (a link too, never what it points to) in one rename: the contents go
// to a new file in the same folder, reach the disk, and take the name. A
// reader sees the old file or the new one, never half of one. False with the
// reason in `error` when that failed; the old file is left then.
bool replaceFile(const std::string& path, std::string_view contents, std::string& error);

} // namespace rssctl
