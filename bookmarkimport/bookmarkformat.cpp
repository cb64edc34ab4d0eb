/*
 * Tells which kind of bookmarks file some bytes, or a file name, belong to. The bytes are tried
 * against the SQLite signature first, then by their first character that is not blank: a brace
 * means JSON, and an angle bracket leads to a loop that walks past the markup's prologue. The name
 * is judged apart from the content, by its extension alone, so a caller can compare the two
 * answers. Whatever fits nothing is Unknown.
 */
#include "bookmarkimport/bookmarkformat.h"

#include <QFileInfo>

namespace bookmarkimport {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

QByteArrayView skipBlanks(QByteArrayView text)
{
    qsizetype at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return text.sliced(at);
}

// The text after `end`, or nothing when `end` is not there.
QByteArrayView after(QByteArrayView text, QByteArrayView end)
{
    // An unterminated comment or declaration gives an empty view, which the loop in formatOfMarkup
    // takes as the end of the text.
    const qsizetype at = text.indexOf(end);
    return at < 0 ? QByteArrayView() : text.sliced(at + end.size());
}

// The name that follows at the start, letters, digits and '-' only.
QByteArray leadingName(QByteArrayView text)
{
    qsizetype length = 0;
    while (length < text.size() && (std::isalnum(static_cast<unsigned char>(text[length])) || text[length] == '-'))
        ++length;
    return text.first(length).toByteArray();
}

// Each round either returns or drops one construct from the front, so the loop ends. For <?xml
// version="1.0"?><!DOCTYPE xbel> the first round drops the declaration, and the second reads the
// name xbel after the doctype and returns Xbel.
BookmarkFormat formatOfMarkup(QByteArrayView text)
{
    // Past declarations and comments to the doctype or the first element.
    for (;;) {
        text = skipBlanks(text);
        if (text.startsWith("<?")) {
            text = after(text, "?>");
        } else if (text.startsWith("<!--")) {
            text = after(text, "-->");
        } else if (text.size() > 9 && QByteArray(text.first(9).toByteArray()).toLower() == "<!doctype") {
            const QByteArray name = leadingName(skipBlanks(text.sliced(9))).toLower();
            if (name.startsWith("netscape-bookmark-file") || name == "html")
                return BookmarkFormat::NetscapeHtml;
            if (name == "xbel")
                return BookmarkFormat::Xbel;
            // A doctype of another name decides nothing; the element after it may.
            text = after(text, ">");
        } else if (text.startsWith("<")) {
            // The name is empty for an end tag or another <! construct, which therefore ends as
            // Unknown.
            const QByteArray name = leadingName(text.sliced(1));
            // XML is case-sensitive; HTML is not.
            if (name == "xbel")
                return BookmarkFormat::Xbel;
            const QByteArray lower = name.toLower();
            // Whole names are compared, so <header> does not pass for head.
            for (const char* tag : {"html", "head", "body", "meta", "title", "h1", "dl", "dt"}) {
                if (lower == tag)
                    return BookmarkFormat::NetscapeHtml;
            }
            return BookmarkFormat::Unknown;
        } else {
            return BookmarkFormat::Unknown;
        }
        if (text.isEmpty())
            return BookmarkFormat::Unknown;
    }
}

} // namespace

BookmarkFormat detectBookmarkFormat(QByteArrayView head)
{
    head = head.first(std::min(head.size(), formatDetectionBytes));
    // The length is given because the signature's sixteenth byte is a zero, at which a view made
    // from the literal alone would stop.
    if (head.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        return BookmarkFormat::FirefoxPlaces;
    // A UTF-8 byte order mark would otherwise hide the first brace or angle bracket.
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.sliced(3);
    head = skipBlanks(head);
    if (head.startsWith("{"))
        return BookmarkFormat::ChromiumJson;
    if (!head.startsWith("<"))
        return BookmarkFormat::Unknown;
    const BookmarkFormat format = formatOfMarkup(head);
    // The export's own mark, even behind something unexpected.
    if (format == BookmarkFormat::Unknown && head.toByteArray().toLower().contains("netscape-bookmark-file"))
        return BookmarkFormat::NetscapeHtml;
    return format;
}

// Only the part after the last dot counts, in any case: "old.html.JSON" promises Chromium JSON.
BookmarkFormat formatPromisedByName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xbel"))
        return BookmarkFormat::Xbel;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return BookmarkFormat::NetscapeHtml;
    if (suffix == QLatin1String("json"))
        return BookmarkFormat::ChromiumJson;
    if (suffix == QLatin1String("sqlite"))
        return BookmarkFormat::FirefoxPlaces;
    return BookmarkFormat::Unknown;
}

QString formatDescription(BookmarkFormat format)
{
    switch (format) {
    case BookmarkFormat::Xbel:
        return QStringLiteral("XBEL");
    case BookmarkFormat::NetscapeHtml:
        return QStringLiteral("bookmarks HTML");
    case BookmarkFormat::ChromiumJson:
        return QStringLiteral("Chromium bookmarks JSON");
    case BookmarkFormat::FirefoxPlaces:
        return QStringLiteral("Firefox places database");
    case BookmarkFormat::Unknown:
        // Leaves the switch for the shared return below, which also serves a value outside the
        // enumeration.
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace bookmarkimport
