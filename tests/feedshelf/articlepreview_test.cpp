/*
 * Drives a live preview widget as a reader would: it sets markup, clicks, grabs or scrolls, then
 * inspects the emitted signals and the document's text and image resources. Remote pictures come
 * from a FeedServer on loopback, whose counters show which requests really went out. Calls to
 * setArticleHtml cover the path articles take; calls to setHtml bypass it and check what the
 * widget does with markup that arrives another way.
 */
#include "feedshelf/articlepreview.h"

#include "feedserver/feedserver.h"
#include "support/files.h"
#include "support/qtwidgetsapplication.h"
#include "support/temporaryfolder.h"
#include "support/waituntil.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Registers the environment during static initialisation, before main runs the tests; GoogleTest
// takes ownership of it. The variable serves just to make the call.
[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new QtWidgetsApplicationEnvironment);

const QUrl article("https://example.org/news/today.html");

QImage image(const RSSArticlePreview& preview, const QString& address)
{
    return preview.document()->resource(QTextDocument::ImageResource, QUrl(address)).value<QImage>();
}

// Clicks the middle of the first character of `text` as a person would.
void click(RSSArticlePreview& preview, const QString& text)
{
    QTextCursor cursor = preview.document()->find(text);
    ASSERT_FALSE(cursor.isNull()) << text.toStdString();
    // The two cursor rectangles mark the right and left edges of the first character, and the
    // click goes midway: edges at 18 and 10 give x = 14. A click right on an edge could land
    // beside the link.
    cursor.setPosition(cursor.selectionStart() + 1);
    const QRect before = preview.cursorRect(cursor);
    cursor.setPosition(cursor.position() - 1);
    const QPoint point((preview.cursorRect(cursor).left() + before.left()) / 2, before.center().y());
    QTest::mouseClick(preview.viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

class RSSArticlePreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        preview.resize(400, 300);
        preview.show();
    }

    RSSArticlePreview preview;
};

TEST_F(RSSArticlePreviewTest, OffersOnlyWebAndMailLinks)
{
    QSignalSpy requested(&preview, &RSSArticlePreview::linkRequested);
    // The relative link resolves against the article's address: ../about from /news/today.html
    // becomes /about on the same host.
    preview.setArticleHtml("<p><a href=\"javascript:alert(1)\">Script</a> <a href=\"https://example.com/x\">Web</a> "
                           "<a href=\"file:///etc/passwd\">File</a> <a href=\"mailto:ed@example.org\">Mail</a> "
                           "<a href=\"../about\">Relative</a></p>",
                           article);
    for (const char* text : {"Script", "File"}) {
        click(preview, text);
        EXPECT_EQ(requested.count(), 0) << text;
    }
    click(preview, "Web");
    click(preview, "Mail");
    click(preview, "Relative");
    ASSERT_EQ(requested.count(), 3);
    EXPECT_EQ(requested.at(0).at(0).toUrl(), QUrl("https://example.com/x"));
    EXPECT_EQ(requested.at(1).at(0).toUrl(), QUrl("mailto:ed@example.org"));
    EXPECT_EQ(requested.at(2).at(0).toUrl(), QUrl("https://example.org/about"));

    // Markup set by other means is checked on the way out, too.
    QSignalSpy clicked(&preview, &QTextBrowser::anchorClicked);
    requested.clear();
    preview.setHtml("<a href=\"javascript:alert(1)\">Script</a> <a href=\"file:///etc/passwd\">File</a> "
                    "<a href=\"data:text/html,x\">Data</a>");
    for (const char* text : {"Script", "File", "Data"})
        click(preview, text);
    // Three anchorClicked signals prove that the clicks hit the links, so the zero below means
    // they were held back, not missed.
    EXPECT_EQ(clicked.count(), 3);
    EXPECT_EQ(requested.count(), 0);
}

TEST_F(RSSArticlePreviewTest, RemoteImagesWaitUntilAskedForThenComeFromTheServer)
{
    TemporaryFolder served;
    QImage blue(3, 2, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString(served / "blue.png")));
    // Starts with a valid PNG and goes on for 6 MiB, so the content at the front gives no reason
    // to refuse it.
    writeFile(served / "huge.png", fileContents(served / "blue.png") + std::string(6 * 1024 * 1024, 'x'));
    writeFile(served / "broken.png", "not an image");
    feedserver::FeedServer server(served.path());
    ASSERT_TRUE(server.start());
    const auto url = [&](const char* path) { return QString::fromStdString(server.url(path)); };

    QImage dot(2, 2, QImage::Format_RGB32);
    dot.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        dot.save(&buffer, "PNG");
    }
    const QString embedded = "data:image/png;base64," + QString::fromLatin1(png.toBase64());

    QSignalSpy found(&preview, &RSSArticlePreview::remoteImagesFound);
    // Remote pictures are numbered in order: 0 is blue.png, 1 huge.png, 2 the 404 answer (which
    // carries a valid picture as its body) and 3 broken.png. The embedded one keeps its data
    // address.
    preview.setArticleHtml("<p>Photos</p><img src=\"" + url("/blue.png") + "\"><img src=\"" + url("/huge.png") +
                               "\"><img src=\"" + url("/status/404/blue.png") + "\"><img src=\"" + url("/broken.png") +
                               "\"><img src=\"" + url("/track.gif") + "\" width=1 height=1><img src=\"" + embedded + "\">",
                           article);
    // Painting makes the document ask for its images, and processEvents lets pending work run; the
    // zero connections expected below would prove little without both.
    preview.grab();
    QApplication::processEvents();
    EXPECT_TRUE(preview.hasRemoteImages());
    ASSERT_GE(found.count(), 1);
    EXPECT_TRUE(found.last().at(0).toBool());
    EXPECT_EQ(image(preview, embedded).size(), QSize(2, 2));
    EXPECT_EQ(image(preview, "remote-image:0").size(), QSize(32, 24)) << "a grey box meanwhile";
    EXPECT_EQ(server.statistics().accepted, 0u);

    preview.loadRemoteImages();
    EXPECT_FALSE(preview.hasRemoteImages());
    EXPECT_FALSE(found.last().at(0).toBool());
    ASSERT_TRUE(waitUntil([&] { return image(preview, "remote-image:0").size() == QSize(3, 2); }));
    EXPECT_EQ(image(preview, "remote-image:0").pixel(0, 0), QColor(Qt::blue).rgb());
    // Replies are children of the preview while in progress; once none is left, the request count
    // and the placeholders of the failed pictures are final.
    ASSERT_TRUE(waitUntil([&] { return preview.findChildren<QNetworkReply*>().isEmpty(); }));
    EXPECT_EQ(server.statistics().requests, 4u) << "never the tracking pixel";
    for (const char* failed : {"remote-image:1", "remote-image:2", "remote-image:3"})
        EXPECT_EQ(image(preview, failed).size(), QSize(32, 24)) << failed;

    // The next article starts without them.
    preview.setArticleHtml("<img src=\"" + url("/broken.png") + "\">", article);
    EXPECT_TRUE(preview.hasRemoteImages());
    // Numbering starts again with each article, so a 3 by 2 picture here would be the previous
    // article's blue one.
    EXPECT_EQ(image(preview, "remote-image:0").size(), QSize(32, 24));
    preview.clearArticle();
    EXPECT_FALSE(preview.hasRemoteImages());
    EXPECT_FALSE(found.last().at(0).toBool());
}

QString dataAddress(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    // toLower applies to the prefix alone, because base64 text is case-sensitive: PNG becomes
    // image/png and the encoded bytes stay untouched.
    return QString("data:image/%1;base64,").arg(format).toLower() + QString::fromLatin1(bytes.toBase64());
}

TEST_F(RSSArticlePreviewTest, ShowsOnlyEmbeddedBitmapsOfASensibleSize)
{
    QImage small(4, 3, QImage::Format_RGB32);
    small.fill(Qt::green);
    // Small as a file, 25 million pixels once decoded.
    QImage bomb(5000, 5000, QImage::Format_Mono);
    bomb.fill(0);
    const QString shown = dataAddress(small, "PNG");
    const QString unpacked = dataAddress(bomb, "PNG");
    const QString vector = "data:image/svg+xml;base64,"
        + QString::fromLatin1(QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'/>").toBase64());
    // setHtml skips setArticleHtml, so the image addresses reach the document's loader as written.
    preview.setHtml("<img src=\"" + shown + "\"><img src=\"" + unpacked + "\"><img src=\"" + vector + "\">");
    preview.grab();
    EXPECT_EQ(image(preview, shown).size(), QSize(4, 3));
    // Checks the variant itself, since image() would return a null picture both for no resource
    // and for one of an unrelated type.
    EXPECT_FALSE(preview.document()->resource(QTextDocument::ImageResource, QUrl(unpacked)).isValid());
    EXPECT_FALSE(preview.document()->resource(QTextDocument::ImageResource, QUrl(vector)).isValid());
}

TEST_F(RSSArticlePreviewTest, AHugeHostileArticleIsShortenedAndRunsNothing)
{
    QString huge;
    const QString piece = "<p>Lorem <b>ipsum</b> <script>alert(1)</script><img src=x onerror=alert(2)></p>";
    while (huge.size() < 10 * 1024 * 1024)
        huge += piece;
    preview.setArticleHtml(huge, article);
    preview.grab();
    const QString text = preview.toPlainText();
    EXPECT_TRUE(text.endsWith("(article shortened)"));
    // The limit includes the closing notice.
    EXPECT_LE(text.size(), 150'000);
    EXPECT_FALSE(text.contains("alert"));
    // Plain text leaves out attributes such as onerror, so the markup is searched too.
    EXPECT_FALSE(preview.toHtml().contains("alert"));
}

TEST_F(RSSArticlePreviewTest, ScrollsAPageAtATimeToTheEnd)
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += "<p>Paragraph " + QString::number(i) + "</p>";
    preview.setArticleHtml(text, article);
    preview.grab();
    int pages = 0;
    // scrollOnePage returns false once the end is reached; the cap of 1000 stops the loop should
    // that not happen.
    while (preview.scrollOnePage() && pages < 1000)
        ++pages;
    EXPECT_GT(pages, 2);
    EXPECT_FALSE(preview.scrollOnePage());
    preview.setArticleHtml("<p>Short</p>", article);
    EXPECT_FALSE(preview.scrollOnePage());
}

} // namespace
