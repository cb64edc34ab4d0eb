/*
 * Turns a bookmark tree into an XBEL document through one QXmlStreamWriter. writeXbel lays down
 * the prolog, the namespace and the root element, then hands each of the root's children to
 * writeXbelEntry, which calls itself for what a folder holds. Titles and addresses pass through
 * xmlText on the way. The icon element relies on the namespace declared at the root, so the order
 * of the calls in writeXbel matters.
 */
#include "bookmarkimport/xbelwriter.h"

#include "sharedconstants/tnsharedconstants.h"

#include <QBuffer>
#include <QXmlStreamWriter>

namespace bookmarkimport {

namespace {

// Characters XML 1.0 cannot hold at all, not even as references, are left
// out: a title from a browser may carry any of them.
QString xmlText(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
        // A surrogate pair is kept whole and the index moves past its second half: "A" followed by
        // one emoji is three units, and all three are kept. A lone half falls through to the test
        // below and is dropped.
        if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            clean.append(c);
            clean.append(text[++at]);
            continue;
        }
        const char16_t u = c.unicode();
        const bool allowed = (u >= 0x20 && !c.isSurrogate() && u != 0xFFFE && u != 0xFFFF) || u == '\t' ||
                             u == '\n' || u == '\r';
        if (allowed)
            clean.append(c);
    }
    return clean;
}

void writeTitle(QXmlStreamWriter& writer, const QString& title)
{
    // Null and empty differ: a null title writes no element, an empty one writes an empty title.
    if (!title.isNull())
        writer.writeTextElement(QStringLiteral("title"), xmlText(title));
}

void writeIcon(QXmlStreamWriter& writer, const QString& iconUrl)
{
    writer.writeStartElement(QStringLiteral("info"));
    writer.writeStartElement(QStringLiteral("metadata"));
    writer.writeAttribute(QStringLiteral("owner"), QString::fromUtf16(xbel::metadataOwner));
    // The element stays open for attributes until the next write, so its href has to follow at
    // once.
    writer.writeEmptyElement(QString::fromUtf16(xbel::bookmarkNamespace), QStringLiteral("icon"));
    writer.writeAttribute(QStringLiteral("href"), xmlText(iconUrl));
    writer.writeEndElement();
    writer.writeEndElement();
}

} // namespace

void writeXbelEntry(QXmlStreamWriter& writer, const BookmarkNode& node)
{
    if (!node.isFolder()) {
        writer.writeStartElement(QStringLiteral("bookmark"));
        // Attributes must come before the title: once a child element is written, the start tag is
        // closed.
        if (!node.url.isNull())
            writer.writeAttribute(QStringLiteral("href"), xmlText(node.url));
        writeTitle(writer, node.title);
        if (!node.iconUrl.isEmpty())
            writeIcon(writer, node.iconUrl);
        writer.writeEndElement();
        return;
    }
    writer.writeStartElement(QStringLiteral("folder"));
    if (node.type == TNBookmarkTypeBookmarkBar)
        writer.writeAttribute(QStringLiteral("toolbar"), QStringLiteral("yes"));
    else if (node.type == TNBookmarkTypeBookmarkMenu)
        writer.writeAttribute(QStringLiteral("menu"), QStringLiteral("yes"));
    writeTitle(writer, node.title);
    for (const BookmarkNode& child : node.children)
        writeXbelEntry(writer, child);
    writer.writeEndElement();
}

bool writeXbel(const BookmarkNode& root, QIODevice& device)
{
    QXmlStreamWriter writer(&device);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(1);
    writer.writeStartDocument();
    writer.writeDTD(QStringLiteral("<!DOCTYPE xbel>"));
    // Called ahead of the start element, so that the declaration lands on xbel and covers
    // everything inside it.
    writer.writeNamespace(QString::fromUtf16(xbel::bookmarkNamespace), QStringLiteral("bookmark"));
    writer.writeStartElement(QStringLiteral("xbel"));
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    writeTitle(writer, root.title);
    for (const BookmarkNode& child : root.children)
        writeXbelEntry(writer, child);
    writer.writeEndElement();
    writer.writeEndDocument();
    return !writer.hasError();
}

QByteArray xbelDocument(const BookmarkNode& root)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeXbel(root, buffer);
    return bytes;
}

} // namespace bookmarkimport
