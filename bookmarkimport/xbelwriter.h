#pragma once

#include "bookmarkimport/bookmarktree.h"

#include <QByteArray>

class QIODevice;
class QXmlStreamWriter;

namespace bookmarkimport {

// XBEL as the host reads it: the bar and the menu are folders marked
// toolbar="yes" and menu="yes" (as KDE's bookmark editor marks them), and
// a bookmark's own icon is a data: address in its freedesktop.org metadata.
namespace xbel {
inline constexpr char16_t bookmarkNamespace[] = u"http://www.freedesktop.org/standards/desktop-bookmarks";
inline constexpr char16_t metadataOwner[] = u"http://freedesktop.org";
} // namespace xbel

// A whole document holding the root's title and children; false when the
// device did not take it.
bool writeXbel(const BookmarkNode& root, QIODevice& device);
QByteArray xbelDocument(const BookmarkNode& root);

// One entry and everything under it, inside a document being written whose
// root element declares the "bookmark" prefix.
void writeXbelEntry(QXmlStreamWriter& writer, const BookmarkNode& node);

} // namespace bookmarkimport
