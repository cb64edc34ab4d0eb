/*
 * Builds a bookmark tree from an XBEL document in one streaming pass. A stack of open entries
 * mirrors the nesting: a folder or bookmark is pushed at its start tag and popped at its end tag,
 * while titles, icons and skipped elements are consumed whole in between. An XML error ends the
 * pass but keeps the entries read so far, and a message says where reading stopped.
 */
#include "bookmarkimport/xbelreader.h"

#include "bookmarkimport/xbelwriter.h"
#include "sharedconstants/tnsharedconstants.h"

#include <QXmlStreamReader>

namespace bookmarkimport {

namespace {

// “ YES ” counts; “true” or a missing attribute does not.
bool isYes(QStringView value)
{
    return value.trimmed().compare(u"yes", Qt::CaseInsensitive) == 0;
}

} // namespace

// Expects the reader on a start tag and leaves it on the matching end tag, so the caller's stack
// stays in step. That is why reading goes on after an icon is found. The first match wins, and an
// XML error discards it.
QString readXbelIcon(QXmlStreamReader& reader)
{
    QString icon;
    int depth = 1;
    while (depth > 0 && !reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
        } else if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView href = reader.attributes().value(QLatin1String("href"));
            if (icon.isNull() && reader.name() == QLatin1String("icon") &&
                reader.namespaceUri() == QStringView(xbel::bookmarkNamespace) &&
                href.startsWith(u"data:", Qt::CaseInsensitive))
                icon = href.toString();
        }
    }
    return reader.hasError() ? QString() : icon;
}

ImportResult readXbel(QIODevice& device, const QString& path, XbelUse use)
{
    ImportResult result;
    result.root = folderNode(TNBookmarkTypeRoot, QString());
    QXmlStreamReader reader(&device);
    // Compares the local name, so a prefixed root such as <x:xbel> is accepted.
    if (reader.readNextStartElement() && reader.name() != QLatin1String("xbel")) {
        result.messages.append(QStringLiteral("The bookmarks file “%1” is no XBEL document: it holds <%2>.")
                                   .arg(path, reader.qualifiedName().toString()));
        return result;
    }
    // The entries whose end is still to come; anything else is read whole
    // where it starts. Only the last entry of each folder is ever open, so
    // these pointers stay good while it is.
    std::vector<BookmarkNode*> open;
    // When no root could be read the stack stays empty, the main loop is skipped and the error is
    // reported below.
    if (!reader.hasError())
        open.push_back(&result.root);
    bool hasBar = false;
    bool hasMenu = false;
    bool leftOut = false;
    while (!reader.atEnd() && !open.empty()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Every child that is not pushed is read through its own end tag, so an end tag seen here
        // closes the top entry. </xbel> pops the root and ends the loop.
        if (token == QXmlStreamReader::EndElement) {
            open.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        BookmarkNode* parent = open.back();
        const QStringView name = reader.name();
        const bool isFolder = name == QLatin1String("folder");
        // Applies to the root, folders and bookmarks alike. A title cut short by an error is not
        // stored.
        if (name == QLatin1String("title")) {
            const QString title = reader.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
            if (!reader.hasError())
                parent->title = title;
        } else if (name == QLatin1String("info") && !parent->isFolder()) {
            // Entered for bookmarks only; a folder's <info> is skipped by the next branch.
            parent->iconUrl = readXbelIcon(reader);
        } else if (!parent->isFolder() || (!isFolder && name != QLatin1String("bookmark"))) {
            reader.skipCurrentElement();
        } else if (open.size() > static_cast<size_t>(maximumDepth)) {
            leftOut = true;
            reader.skipCurrentElement();
        } else if (isFolder) {
            const QXmlStreamAttributes attributes = reader.attributes();
            const QString* type = &TNBookmarkTypeFolder;
            // Only the first such folder directly below the root becomes the bar; later or nested
            // ones stay plain. A folder marked as both becomes the bar while that is still free,
            // otherwise it can become the menu.
            if (parent == &result.root && !hasBar && isYes(attributes.value(QLatin1String("toolbar")))) {
                type = &TNBookmarkTypeBookmarkBar;
                hasBar = true;
            } else if (parent == &result.root && !hasMenu && isYes(attributes.value(QLatin1String("menu")))) {
                type = &TNBookmarkTypeBookmarkMenu;
                hasMenu = true;
            }
            parent->children.push_back(folderNode(*type, QString()));
            open.push_back(&parent->children.back());
        } else {
            const QXmlStreamAttributes attributes = reader.attributes();
            QString href = attributes.hasAttribute(QLatin1String("href"))
                               ? attributes.value(QLatin1String("href")).toString()
                               : QString();
            parent->children.push_back(bookmarkNode(QString(), std::move(href)));
            open.push_back(&parent->children.back());
        }
    }
    // Reads what follows </xbel> too, so that an error there is also reported.
    while (!reader.atEnd())
        reader.readNext();

    if (reader.hasError()) {
        QString why = reader.errorString();
        // The reason goes inside brackets in the middle of a sentence, so its own full stop is
        // dropped.
        if (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        // `use` changes only this wording, not what is read.
        result.messages.append(
            QStringLiteral("The bookmarks file “%1” cannot be read past line %2 (%3)%4")
                .arg(path, QString::number(reader.lineNumber()), why,
                     result.root.children.empty() ? QStringLiteral(".")
                     : use == XbelUse::Show       ? QStringLiteral("; the bookmarks before it are shown.")
                                                  : QStringLiteral("; the bookmarks before it are imported.")));
    }
    if (leftOut) {
        result.messages.append(QStringLiteral("Bookmarks of “%1” nested deeper than %2 levels are left out.")
                                   .arg(path, QString::number(maximumDepth)));
    }
    return result;
}

} // namespace bookmarkimport
