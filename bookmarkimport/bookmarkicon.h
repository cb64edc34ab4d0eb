#pragma once

#include <QByteArray>
#include <QString>

namespace bookmarkimport {

// Icons larger than this are left out: a bookmark's icon is a few hundred
// bytes, and the file keeps every one.
constexpr qsizetype maximumIconBytes = 64 * 1024;

// The address itself when it is a data: URL of an image of a bearable size,
// else null (a web address would be fetched from the network).
QString iconFromDataUrl(const QString& address);

// A data: URL of the image bytes, typed by their first bytes; null when they
// are no image format a bookmark icon comes in, or too large.
QString iconDataUrl(const QByteArray& image);

} // namespace bookmarkimport
