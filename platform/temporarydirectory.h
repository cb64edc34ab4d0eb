#pragma once

#include "platform/errorpresentation.h"

#include <string>

namespace platform {

// The user's private folder for short-lived files: $XDG_RUNTIME_DIR when it
// is set, absolute and private to us; otherwise `corvane-<uid>` under
// $TMPDIR (when absolute) or /tmp, made with mode 0700 when missing.
// Private means a real folder (no symbolic link), owned by this user and
// closed to everyone else. A per-user folder that is not private is refused:
// the answer is then empty and `error`, when given, says why.
std::string temporaryDirectory(Error* error = nullptr);

} // namespace platform
