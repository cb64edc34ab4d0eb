#include "bookmarkimport/bookmarkimporter.h"

#include "bookmarkimport/chromiumjsonreader.h"
#include "bookmarkimport/firefoxplacesreader.h"
#include "bookmarkimport/netscapehtmlreader.h"
#include "bookmarkimport/regularfile.h"
#include "bookmarkimport/xbelreader.h"
#include "sharedconstants/tnsharedconstants.h"

#include <QFile>

#include <limits>

namespace bookmarkimport {

namespace {

// The whole file, or null with a message when it is too large to take.
// Read up to the limit, not to the size it had: a file may grow meanwhile.
QByteArray wholeFile(QFile& file, const QString& path, QStringList& messages)
{
    const auto tooLarge = [&] {
        messages.append(QStringLiteral("The bookmarks file “%1” is too large to read (over %2 MiB).")
                            .arg(path, QString::number(maximumFileBytes / 1024 / 1024)));
        return QByteArray();
    };
    if (file.size() > maximumFileBytes)
        return tooLarge();
    QByteArray bytes = file.read(maximumFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        messages.append(
            QStringLiteral("The bookmarks file “%1” cannot be read: %2.").arg(path, file.errorString()));
        return QByteArray();
    }
    if (bytes.size() > maximumFileBytes)
        return tooLarge();
    return bytes;
}

// The whole reading; `use` tells what the caller does with the tree.
ImportResult readBookmarks(const QString& path, XbelUse use)
{
    // Any size: XBEL is read as a stream, and the other formats check
    // their own limits.
    const OpenedFile opened = openRegularFile(path, std::numeric_limits<qint64>::max());
    if (!opened.file) {
        ImportResult result;
        result.root = folderNode(TNBookmarkTypeRoot, QString());
        result.messages.append(
            QStringLiteral("The bookmarks file “%1” cannot be opened: %2.").arg(path, opened.reason));
        return result;
    }
    QFile& file = *opened.file;
    const BookmarkFormat format = detectBookmarkFormat(file.peek(formatDetectionBytes));
    // The host's own file is XBEL whatever it holds: the XML reader says
    // where one that is broken breaks.
    if (format == BookmarkFormat::Unknown && use == XbelUse::Show && file.size() > 0)
        return readXbel(file, path, use);
    QStringList notes;
    const BookmarkFormat promised = formatPromisedByName(path);
    if (format != BookmarkFormat::Unknown && promised != BookmarkFormat::Unknown && promised != format) {
        notes.append(QStringLiteral("The bookmarks file “%1” is named as %2 but holds %3: it is read as such.")
                         .arg(path, formatDescription(promised), formatDescription(format)));
    }

    ImportResult result;
    switch (format) {
    case BookmarkFormat::Xbel:
        result = readXbel(file, path, use);
        break;
    case BookmarkFormat::NetscapeHtml:
    case BookmarkFormat::ChromiumJson: {
        const QByteArray bytes = wholeFile(file, path, notes);
        if (bytes.isEmpty())
            result.root = folderNode(TNBookmarkTypeRoot, QString());
        else if (format == BookmarkFormat::NetscapeHtml)
            result = readNetscapeHtml(bytes, path);
        else
            result = readChromiumJson(bytes, path);
        break;
    }
    case BookmarkFormat::FirefoxPlaces:
        file.close();
        result = readFirefoxPlaces(path);
        break;
    case BookmarkFormat::Unknown:
        result.root = folderNode(TNBookmarkTypeRoot, QString());
        result.messages.append(
            file.size() == 0
                ? QStringLiteral("The bookmarks file “%1” is empty.").arg(path)
                : QStringLiteral("The bookmarks file “%1” is of no kind known here: neither XBEL, a browser's "
                                 "bookmarks HTML, a Chromium “Bookmarks” file nor a Firefox places.sqlite.")
                      .arg(path));
        break;
    }
    result.messages = notes + result.messages;
    return result;
}

} // namespace

BookmarkFormat detectBookmarkFileFormat(const QString& path)
{
    const OpenedFile opened = openRegularFile(path, std::numeric_limits<qint64>::max());
    return opened.file ? detectBookmarkFormat(opened.file->read(formatDetectionBytes)) : BookmarkFormat::Unknown;
}

ImportResult importBookmarks(const QString& path)
{
    return readBookmarks(path, XbelUse::Import);
}

ImportResult readBookmarksToShow(const QString& path)
{
    return readBookmarks(path, XbelUse::Show);
}

} // namespace bookmarkimport
