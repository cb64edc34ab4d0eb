#pragma once

#include "bookmarkimport/bookmarktree.h"

class QIODevice;
class QXmlStreamReader;

namespace bookmarkimport {

// An XBEL file's tree, as the host reads it: the first top-level folders
// marked as the bar and the menu are those, titles, addresses and the
// bookmarks' own data: icons. A file that breaks off gives what came before
// the break; `path` names the file in the messages.
ImportResult readXbel(QIODevice& device, const QString& path);

// The data: icon address inside an <info> element the reader stands on,
// null when it holds none; reads to the element's end.
QString readXbelIcon(QXmlStreamReader& reader);

} // namespace bookmarkimport
