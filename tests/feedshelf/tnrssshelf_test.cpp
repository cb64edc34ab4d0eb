#include "feedshelf/articlepreview.h"
#include "feedshelf/feedlistmodel.h"
#include "feedshelf/tnrssshelf.h"
#include "feedstore/rsspersistentstack.h"
#include "platform/ui/bundle.h"

#include "feedserver/feedserver.h"
#include "support/qtwidgetsapplication.h"
#include "support/storefixture.h"

#include <QApplication>
#include <QImage>
#include <QTextDocument>

#include <filesystem>
#include <fstream>

namespace {

// The application of the whole program, the bundle's tests included.
[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new QtWidgetsApplicationEnvironment);

using TNRSSShelfTest = StoreTest;

// An app controller whose context must never be the feed shelf's.
class BookmarkAppController : public TNAppController {
public:
    platform::ObjectContext* managedObjectContext() override
    {
        ++asked;
        return &bookmarks;
    }

    struct BookmarkContext : platform::ObjectContext {
    } bookmarks;
    int asked = 0;
};

TEST_F(TNRSSShelfTest, AnswersTheFeedStoresContextOpenedOnlyWhenFirstAsked)
{
    { TNRSSShelf unasked; }
    EXPECT_FALSE(std::filesystem::exists(storePath())) << "a shelf that was never asked opens no store";

    TNRSSShelf shelf;
    ASSERT_EQ(shelf.appController(), nullptr);
    ManagedObjectContext* context = shelf.managedObjectContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context, RSSPersistentStack::sharedInstance().managedObjectContext());
    EXPECT_EQ(context->persistentStoreCoordinator()->storePath(), storePath());
    EXPECT_TRUE(std::filesystem::exists(storePath()));

    BookmarkAppController appController;
    shelf.setAppController(&appController);
    EXPECT_EQ(shelf.managedObjectContext(), context);
    TNShelf& base = shelf;
    EXPECT_EQ(base.managedObjectContext(), context) << "also when asked as any shelf";
    EXPECT_EQ(appController.asked, 0);
    EXPECT_TRUE(presented.empty());
}

TEST_F(TNRSSShelfTest, InitWithBundleAnswersWhatTheShelfBaseAnswers)
{
    std::filesystem::create_directories(folder.path() / "Probe.shelf");
    std::ofstream(folder.path() / "Probe.shelf/Info.json") << R"({"TNShelfTitle": "Probe"})";
    TNRSSShelf shelf;
    EXPECT_EQ(shelf.initWithBundle(platform::Bundle::bundleWithPath(QString::fromStdString(folder / "Probe.shelf"))),
              &shelf);
    EXPECT_EQ(shelf.title(), "Probe");
    TNRSSShelf bare;
    EXPECT_EQ(bare.initWithBundle(nullptr), nullptr);
}

TEST_F(TNRSSShelfTest, ThePreviewLoadsOnlyDataAddressesAndEmbeddedResources)
{
    const std::string image = folder / "local.png";
    {
        QImage pixel(1, 1, QImage::Format_RGB32);
        pixel.fill(Qt::red);
        ASSERT_TRUE(pixel.save(QString::fromStdString(image)));
    }
    const QString dataURL = QStringLiteral("data:text/plain;base64,aGVsbG8=");
    struct Case {
        QUrl url;
        bool embedded;
    };
    const Case cases[] = {
        {QUrl(dataURL), true},
        {QUrl("qrc:/images/icon.png"), true},
        {QUrl(":/images/icon.png"), true},
        {QUrl("http://127.0.0.1:1/x.png"), false},
        {QUrl("https://example.org/x.png"), false},
        {QUrl::fromLocalFile(QString::fromStdString(image)), false},
        {QUrl("local.png"), false},
        {QUrl("//example.org/x.png"), false},
        {QUrl("ftp://example.org/x.png"), false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.url.toString().toStdString());
        EXPECT_EQ(RSSArticlePreview::isEmbedded(test.url), test.embedded);
    }

    RSSArticlePreview preview;
    preview.setSearchPaths({QString::fromStdString(folder.path().string())});
    EXPECT_EQ(preview.document()->resource(QTextDocument::HtmlResource, QUrl(dataURL)).toByteArray(), "hello");
    for (const QUrl& refused : {QUrl::fromLocalFile(QString::fromStdString(image)), QUrl("local.png")}) {
        SCOPED_TRACE(refused.toString().toStdString());
        EXPECT_FALSE(preview.loadResource(QTextDocument::ImageResource, refused).isValid());
        EXPECT_FALSE(preview.document()->resource(QTextDocument::ImageResource, refused).isValid())
            << "nor does the document load it some other way";
    }
}

TEST_F(TNRSSShelfTest, ThePreviewNeverAsksTheNetworkForImages)
{
    std::filesystem::create_directories(folder.path() / "served");
    {
        QImage pixel(1, 1, QImage::Format_RGB32);
        pixel.fill(Qt::blue);
        ASSERT_TRUE(pixel.save(QString::fromStdString(folder / "served/x.png")));
    }
    feedserver::FeedServer server(folder.path() / "served");
    ASSERT_TRUE(server.start());
    const QString address = QString::fromStdString(server.url("/x.png"));

    RSSArticlePreview preview;
    preview.resize(300, 300);
    preview.setHtml("<p>Tracked</p><img src=\"" + address + "\"><img src=\"" +
                    QString::fromStdString(server.url("/delay/1/x.png")) + "\">");
    preview.show();
    // Lays out and paints the whole document, which is when images load.
    preview.grab();
    QApplication::processEvents();
    EXPECT_EQ(preview.toPlainText().trimmed().left(7), "Tracked");
    EXPECT_FALSE(preview.document()->resource(QTextDocument::ImageResource, QUrl(address)).isValid());
    EXPECT_EQ(server.statistics().requests, 0u);
    EXPECT_EQ(server.statistics().accepted, 0u);
}

TEST_F(TNRSSShelfTest, AFeedWhoseLastFetchFailedIsMarkedWithTheReason)
{
    RSSPersistentStack stack;
    ManagedObjectContext& context = *stack.managedObjectContext();
    RSSFeed* broken = context.insertNewFeed();
    broken->setFeedURL("https://example.org/gone.xml");
    RSSFeed* fine = context.insertNewFeed();
    fine->setFeedURL("https://example.org/feed.xml");
    ASSERT_TRUE(stack.save());
    FetchState failed;
    failed.error = "404 Not Found";
    failed.failureCount = 1;
    context.setFetchState(*broken, failed);
    context.setFetchState(*fine, FetchState {});
    ASSERT_TRUE(stack.save());

    FeedListModel model(&context);
    const QModelIndex brokenTitle = model.indexOfFeed(broken->rowID());
    const QModelIndex fineTitle = model.indexOfFeed(fine->rowID());
    EXPECT_FALSE(model.data(brokenTitle, Qt::DecorationRole).isNull());
    EXPECT_TRUE(model.data(brokenTitle, Qt::ToolTipRole).toString().contains("404 Not Found"));
    EXPECT_TRUE(model.data(fineTitle, Qt::DecorationRole).isNull());
    EXPECT_EQ(model.data(fineTitle, Qt::ToolTipRole).toString(), "https://example.org/feed.xml");
}

} // namespace
