#pragma once

#include <QByteArrayView>
#include <QString>

namespace bookmarkimport {

enum class BookmarkFormat {
    Unknown,
    // The host's own: XML Bookmark Exchange Language.
    Xbel,
    // The HTML file every browser exports (<!DOCTYPE NETSCAPE-Bookmark-file-1>).
    NetscapeHtml,
    // A Chromium-family profile's "Bookmarks" file.
    ChromiumJson,
    // A Firefox-family profile's places.sqlite.
    FirefoxPlaces,
};

// How many leading bytes detection looks at.
constexpr qsizetype formatDetectionBytes = 4096;

// The format the first bytes of a file show; the name plays no part.
BookmarkFormat detectBookmarkFormat(QByteArrayView head);

// The format a file's name promises, Unknown when it promises none (a
// Chromium profile's "Bookmarks" has no extension).
BookmarkFormat formatPromisedByName(const QString& path);

// For sentences: "XBEL", "bookmarks HTML", …
QString formatDescription(BookmarkFormat format);

} // namespace bookmarkimport
