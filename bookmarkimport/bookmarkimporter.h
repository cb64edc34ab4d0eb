#pragma once

#include "bookmarkimport/bookmarkformat.h"
#include "bookmarkimport/bookmarktree.h"

namespace bookmarkimport {

// Files larger than this are not read whole into memory.
constexpr qint64 maximumFileBytes = qint64(256) * 1024 * 1024;

// The bookmarks of the file at `path`, in whichever format its content
// shows: XBEL, bookmarks HTML, a Chromium "Bookmarks" file or a Firefox
// places.sqlite. Only read: the file is never changed. Each problem is one
// message naming the file; what could be read is kept.
ImportResult importBookmarks(const QString& path);

// The bookmarks a host shows from the file at `path`: as importBookmarks,
// but content of no known kind is read as XBEL, the host's own format, so
// that a broken file is told where it breaks; the messages say what is
// shown rather than imported.
ImportResult readBookmarksToShow(const QString& path);

// The format of the file's first bytes; Unknown when it cannot be read.
BookmarkFormat detectBookmarkFileFormat(const QString& path);

} // namespace bookmarkimport
