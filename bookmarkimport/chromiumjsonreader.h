#pragma once

#include "bookmarkimport/bookmarktree.h"

#include <QByteArray>

namespace bookmarkimport {

// A Chromium-family profile's "Bookmarks" file: the roots "bookmark_bar"
// (the bar), "other" and "synced" (folders), entries of type "url" or
// "folder". A file that breaks off gives the entries before the break;
// entries and roots of kinds not known are told in one message. `path` names
// the file in the messages.
ImportResult readChromiumJson(const QByteArray& bytes, const QString& path);

} // namespace bookmarkimport
