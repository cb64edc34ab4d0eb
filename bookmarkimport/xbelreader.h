#pragma once

#include "bookmarkimport/bookmarktree.h"

class QIODevice;
class QXmlStreamReader;

namespace bookmarkimport {

// What becomes of the bookmarks read, as a message about a break says it:
// imported into another file, or shown as they are.
enum class XbelUse { Import, Show };

// An XBEL file's tree, as the host reads it: the first top-level folders
// marked as the bar and the menu are those, titles, addresses and the
// bookmarks' own data: icons. A file that breaks off gives what came before
// the break; `path` names the file in the messages.
ImportResult readXbel(QIODevice& device, const QString& path, XbelUse use = XbelUse::Import);

// The data: icon address inside an <info> element the reader stands on,
// null when it holds none; reads to the element's end.
QString readXbelIcon(QXmlStreamReader& reader);

} // namespace bookmarkimport
