#pragma once

#include <QList>
#include <QString>
#include <QUrl>

class QMimeData;

namespace platform {

// Writes a list of pages with their titles to a pasteboard (the two lists
// run parallel), in every form that other programs take from a drag:
//   "WebURLsWithTitlesPboardType"  our own: UTF-8 JSON, an array of two
//                                  arrays, [["url", ...], ["title", ...]]
//   text/uri-list                  the addresses, one a line, CRLF-ended
//   text/x-moz-url                 address and title on lines of their own,
//                                  pair after pair, UTF-16 (browsers)
//   text/plain                     the addresses, one a line (terminals,
//                                  editors)
// Formats already on the pasteboard stay.
void writeURLsAndTitlesToPasteboard(const QList<QUrl>& urls, const QStringList& titles, QMimeData* pasteboard);

// The name of our own format.
inline constexpr const char* webURLsWithTitlesFormat = "WebURLsWithTitlesPboardType";

// The pairs written by writeURLsAndTitlesToPasteboard, read back from our
// own format; empty when it is not there or not well formed.
struct URLsWithTitles {
    QList<QUrl> urls;
    QStringList titles;
};
URLsWithTitles readURLsAndTitlesFromPasteboard(const QMimeData* pasteboard);

} // namespace platform
