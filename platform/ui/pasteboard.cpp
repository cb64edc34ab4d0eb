/*
 * Puts pages on a pasteboard in four formats and reads them back from the JSON one alone, where
 * titles keep their line breaks. Both directions need lists of equal length: the writer goes by
 * the addresses, the reader rejects arrays that differ in size.
 */
#include "platform/ui/pasteboard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>

namespace platform {

void writeURLsAndTitlesToPasteboard(const QList<QUrl>& urls, const QStringList& titles, QMimeData* pasteboard)
{
    if (!pasteboard)
        return;
    QJsonArray urlArray;
    QJsonArray titleArray;
    QString plain;
    QString mozilla;
    for (qsizetype at = 0; at < urls.size(); ++at) {
        const QString address = QString::fromUtf8(urls[at].toEncoded());
        // Three addresses with one title give three titles, the last two empty; surplus titles are
        // dropped.
        const QString title = at < titles.size() ? titles[at] : QString();
        urlArray.append(address);
        titleArray.append(title);
        plain += address + QLatin1Char('\n');
        // One line each: a title never breaks the pairs apart.
        mozilla += address + QLatin1Char('\n') + QString(title).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
                   QLatin1Char('\n');
    }
    pasteboard->setData(QString::fromLatin1(webURLsWithTitlesFormat),
                        QJsonDocument(QJsonArray{urlArray, titleArray}).toJson(QJsonDocument::Compact));
    pasteboard->setUrls(urls);
    // Drops the break after the last title; does nothing when there are no pages.
    mozilla.chop(1);
    // The size is in bytes, two for each UTF-16 unit.
    pasteboard->setData(QStringLiteral("text/x-moz-url"),
                        QByteArray(reinterpret_cast<const char*>(mozilla.utf16()), mozilla.size() * 2));
    pasteboard->setText(plain);
}

URLsWithTitles readURLsAndTitlesFromPasteboard(const QMimeData* pasteboard)
{
    if (!pasteboard)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(pasteboard->data(QString::fromLatin1(webURLsWithTitlesFormat)));
    // Absent or malformed data gives an empty array here, which the size check turns away.
    const QJsonArray lists = document.array();
    if (lists.size() != 2 || !lists[0].isArray() || !lists[1].isArray() ||
        lists[0].toArray().size() != lists[1].toArray().size())
        return {};
    URLsWithTitles read;
    // An entry that is no string becomes an empty address, not skipped, so the pairs stay aligned.
    for (const QJsonValue& url : lists[0].toArray())
        read.urls.append(QUrl::fromEncoded(url.toString().toUtf8()));
    for (const QJsonValue& title : lists[1].toArray())
        read.titles.append(title.toString());
    return read;
}

} // namespace platform
