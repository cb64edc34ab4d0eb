#pragma once

#include "platform/system/errorpresentation.h"

#include <string>

namespace platform {

// The user's private folder for short-lived files: $XDG_RUNTIME_DIR when it
// is set, absolute and private to us; otherwise `corvane-<uid>` under
// $TMPDIR (when absolute) or /tmp, made with mode 0700 when missing.
// Private means a real folder (no symbolic link), owned by this user and
// closed to everyone else. A per-user folder that is not private is refused:
// the answer is then empty and `error`, when given, says why.
std::string temporaryDirectory(Error* error = nullptr);

// `name` inside the private folder `parent`, made with mode 0700 when
// missing, and private in the same sense; empty, with the reason in `error`,
// when it cannot be made or is not private (a symbolic link planted there,
// say).
std::string privateSubfolder(const std::string& parent, const std::string& name, Error* error = nullptr);

} // namespace platform
