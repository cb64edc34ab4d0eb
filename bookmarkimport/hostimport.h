#pragma once

#include <QString>
#include <QStringList>

namespace bookmarkimport {

// The host's own bookmarks file, ~/.local/share/Corvane/bookmarks.xbel
// ($XDG_DATA_HOME), its folder made when missing.
QString hostBookmarksFilePath();

// Adds the bookmarks of `source` (any format importBookmarks reads) to the
// host's XBEL file at `hostXbelPath` as one folder, "Imported from
// <sourceName>" (by default the browser the file belongs to, else its
// name), after everything the file holds. The file is replaced whole and
// at once, or not at all: a host file that cannot be read as XBEL is left
// as it is. `source` is only read. Answers the messages, each naming its
// file; empty when everything went well. `written`, when given, tells
// whether the host's file now holds the new folder: a source read in part
// is imported in part, with its messages.
QStringList importBookmarksIntoHostFile(const QString& source, const QString& hostXbelPath,
                                        const QString& sourceName = QString(), bool* written = nullptr);

} // namespace bookmarkimport
