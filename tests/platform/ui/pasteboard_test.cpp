/*
 * Writes pages to a QMimeData, reads them back, and checks the other forms written beside our own
 * format: a URL list, plain text and `text/x-moz-url`. Data in our format that cannot be read must
 * yield no pages.
 */
#include "platform/ui/pasteboard.h"

#include <QMimeData>

#include <gtest/gtest.h>

namespace {

TEST(Pasteboard, PagesWithTitlesInEveryFormOthersTake)
{
    QMimeData pasteboard;
    pasteboard.setData("application/x-earlier", "kept");
    const QList<QUrl> urls = {QUrl("https://one.example/a?b=c&d=%C3%A9"), QUrl("https://two.example/")};
    // The line break survives in our own format but becomes a space in Mozilla's, where line
    // breaks part URLs from titles.
    const QStringList titles = {"One, \"quoted\"", "Two\nlines"};
    platform::writeURLsAndTitlesToPasteboard(urls, titles, &pasteboard);

    EXPECT_EQ(pasteboard.data("application/x-earlier"), "kept");
    const platform::URLsWithTitles read = platform::readURLsAndTitlesFromPasteboard(&pasteboard);
    EXPECT_EQ(read.urls, urls);
    EXPECT_EQ(read.titles, titles);
    EXPECT_EQ(pasteboard.urls(), urls);
    EXPECT_EQ(pasteboard.text(), "https://one.example/a?b=c&d=%C3%A9\nhttps://two.example/\n");
    const QByteArray mozilla = pasteboard.data("text/x-moz-url");
    // UTF-16 takes two bytes a unit, hence half the size.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(mozilla.constData()), mozilla.size() / 2),
              "https://one.example/a?b=c&d=%C3%A9\nOne, \"quoted\"\nhttps://two.example/\nTwo lines");
}

TEST(Pasteboard, OurFormatBrokenReadsAsNothing)
{
    // No JSON at all, URLs without a list of titles, and one URL against no titles.
    for (const QByteArray& broken : {QByteArray("not json"), QByteArray(R"([["https://a.example/"]])"),
                                     QByteArray(R"([["https://a.example/"], []])")}) {
        QMimeData pasteboard;
        pasteboard.setData(platform::webURLsWithTitlesFormat, broken);
        EXPECT_TRUE(platform::readURLsAndTitlesFromPasteboard(&pasteboard).urls.isEmpty()) << broken.constData();
    }
}

} // namespace
