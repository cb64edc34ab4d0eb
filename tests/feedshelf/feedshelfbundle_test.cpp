/*
 * Drives the loaded feed shelf as a person would and looks for the outcome in three places: the
 * models behind its views, the store file read through SQL, and the recorded calls to the browser.
 * SetUp stores three feeds with 2, 1 and 0 unread articles and then loads the shelf, so the tests
 * begin from the same known counts. A feed is selected before an article, since the article list
 * shows the selected feed's items. Changes made in the shelf are checked at once, while changes
 * made through a second store are waited for.
 */
#include "feedshelffixture.h"

#include <QTest>

namespace {

class FeedShelfBundleTest : public FeedShelfTest {
protected:
    // The feeds are saved before loadShelf so that the shelf finds them on opening. A fatal
    // failure in seed or loadShelf leaves just that helper, but GoogleTest then skips the test
    // body because it happened during SetUp.
    void SetUp() override
    {
        // The articles are stored out of date order, so a list with the newest first has to come
        // from sorting and not from the order of insertion.
        seed("https://example.org/alpha.xml", "Alpha",
             {{"Oldest", 1'000'000, false},
              {"Newest", 3'000'000, false, "<p>The <b>newest</b> text</p>", "Ann"},
              {"Middle", 2'000'000, true}});
        // Trusty tools holds the letters of rust inside a word, which the search test relies on.
        seed("https://example.org/beta.xml", "Beta", {{"Rust 2026", 5'000'000, true}, {"Trusty tools", 4'000'000}});
        seed("https://example.org/gamma.xml", "Gamma", {{"Read long ago", 1, true}});
        loadShelf();
    }
};

TEST_F(FeedShelfBundleTest, ShowsTheFeedsWithUnreadCountsAndTheSelectedFeedsArticlesNewestFirst)
{
    EXPECT_EQ(shelf->title(), "Feeds");
    ASSERT_EQ(titles(feeds()), (std::vector<std::string>{"All Unread", "Alpha", "Beta", "Gamma"}));
    struct Expected {
        const char* count;
        bool bold;
    };
    // Row 0 is All Unread with 2 + 1 + 0 = 3. A count of zero shows as empty text, as Gamma's
    // does.
    const Expected expected[] = {{"3", true}, {"2", true}, {"1", true}, {"", false}};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(feeds(), row, 1), expected[row].count);
        EXPECT_EQ(isBold(feeds(), row), expected[row].bold);
    }
    // The three are Newest, Oldest and Trusty tools; read articles are left out of this list.
    EXPECT_EQ(articles()->rowCount(), 3) << "a first start opens on All Unread";

    selectFeed("Alpha");
    ASSERT_EQ(titles(articles()), (std::vector<std::string>{"Newest", "Middle", "Oldest"}));
    EXPECT_TRUE(isBold(articles(), 0));
    EXPECT_FALSE(isBold(articles(), 1)) << "read articles are not bold";
    EXPECT_TRUE(isBold(articles(), 2));
    EXPECT_FALSE(cell(articles(), 0, 1).isEmpty()) << "a date column";

    selectArticle("Newest");
    EXPECT_EQ(view->findChild<QLabel*>("_previewTitle")->text(), "Newest");
    EXPECT_TRUE(view->findChild<QLabel*>("_previewDetails")->text().contains("Ann"));
    EXPECT_TRUE(view->findChild<QLabel*>("_previewLink")->text().contains("https://example.org/Newest"));
    EXPECT_EQ(previewText->toPlainText(), "The newest text");
    EXPECT_TRUE(previewText->toHtml().contains("font-weight")) << "the text is shown as rich text";
    EXPECT_TRUE(browser.opened.empty()) << "selecting is not opening";
}

TEST_F(FeedShelfBundleTest, OpeningAnArticleHandsItToTheBrowserMarksItReadAndSavesAtOnce)
{
    selectFeed("Alpha");
    struct Case {
        const char* title;
        bool doubleClick;
        std::int64_t unreadAfter;
    };
    // The order of the cases matters: Alpha starts with 2 unread, opening Newest leaves 1 and
    // opening Oldest leaves 0.
    for (const Case& opening : {Case{"Newest", false, 1}, Case{"Oldest", true, 0}}) {
        SCOPED_TRACE(opening.title);
        selectArticle(opening.title);
        const int row = articleRow(opening.title);
        if (opening.doubleClick) {
            const QPoint centre = articleView->visualRect(articles()->index(row, 0)).center();
            // A double click comes after the first click's press and release.
            QTest::mouseClick(articleView->viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(articleView->viewport(), Qt::LeftButton, {}, centre);
        } else {
            QTest::keyClick(articleView, Qt::Key_Return);
        }
        ASSERT_FALSE(browser.opened.empty());
        EXPECT_EQ(browser.opened.back().urlString.toStdString(), linkOf(opening.title));
        EXPECT_EQ(browser.opened.back().title.toStdString(), opening.title);
        EXPECT_EQ(isReadInFile(opening.title), 1);
        EXPECT_EQ(unreadCountInFile("Alpha"), opening.unreadAfter);
        EXPECT_FALSE(isBold(articles(), articleRow(opening.title)));
        EXPECT_EQ(cell(feeds(), feedRow("Alpha"), 1), opening.unreadAfter ? QString::number(opening.unreadAfter) : "");
        EXPECT_EQ(cell(articles(), articleView->currentIndex().row()), opening.title) << "the selection stays";
    }
    // The double click case sends a plain click first, so a total of 2 also shows that the plain
    // click opened nothing.
    EXPECT_EQ(browser.opened.size(), 2u) << "one bookmark per opening";
    EXPECT_EQ(browser.otherCalls, 0);
    EXPECT_EQ(unreadCountInFile("Beta"), 1) << "other feeds are left alone";
    EXPECT_TRUE(presented.empty());
}

TEST_F(FeedShelfBundleTest, LinksInThePreviewOpenInTheBrowserNotInTheShelf)
{
    selectFeed("Alpha");
    selectArticle("Newest");
    // Kept for comparison after each link. A QTextBrowser follows links by itself unless told not
    // to, which would replace the article's text.
    const QString shown = previewText->toHtml();
    struct Case {
        const char* clicked;
        const char* opened;
    };
    const Case cases[] = {
        {"https://example.com/page", "https://example.com/page"},
        {"more.html", "https://example.org/more.html"},
        {"javascript:alert(1)", nullptr},
        {"file:///etc/passwd", nullptr},
    };
    for (const Case& link : cases) {
        SCOPED_TRACE(link.clicked);
        browser.opened.clear();
        // Emitting the signal takes the place of a mouse click, so addresses that the article's
        // text does not contain can be tried.
        emit previewText->anchorClicked(QUrl(link.clicked));
        if (link.opened) {
            ASSERT_EQ(browser.opened.size(), 1u);
            EXPECT_EQ(browser.opened[0].urlString, link.opened);
        } else {
            EXPECT_TRUE(browser.opened.empty());
        }
        EXPECT_EQ(previewText->toHtml(), shown) << "the preview stays on the article";
    }
    EXPECT_EQ(isReadInFile("Newest"), 0) << "following a link in the text is not opening the article";
}

TEST_F(FeedShelfBundleTest, MarkAllAsReadTakesTheSelectedFeedOrEveryFeed)
{
    selectFeed("Alpha");
    markAllReadButton->click();
    // The query names Alpha's two unread articles because Beta's Trusty tools is still unread at
    // this point.
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item WHERE isRead = 0 AND title IN ('Newest', 'Oldest')"), 0);
    EXPECT_EQ(unreadCountInFile("Alpha"), 0);
    EXPECT_EQ(unreadCountInFile("Beta"), 1);
    for (int row = 0; row < articles()->rowCount(); ++row)
        EXPECT_FALSE(isBold(articles(), row)) << row;
    EXPECT_FALSE(isBold(feeds(), feedRow("Alpha")));
    EXPECT_TRUE(browser.opened.empty()) << "marking opens nothing";

    // clearSelection leaves the view's current index where it was, on Alpha, so the button has to
    // go by the selection to reach Beta as well.
    feedView->clearSelection();
    markAllReadButton->click();
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item WHERE isRead = 0"), 0);
    EXPECT_EQ(queryInteger("SELECT sum(numberOfUnreadArticles) FROM feed"), 0);
    for (int row = 0; row < feeds()->rowCount(); ++row)
        EXPECT_FALSE(isBold(feeds(), row)) << row;
}

TEST_F(FeedShelfBundleTest, TheSearchFieldFiltersArticlesByTitleAsOneTypes)
{
    selectFeed("Beta");
    struct Case {
        const char* typed;
        std::vector<std::string> shown;
    };
    // Matching ignores case and looks anywhere in the title, so rust also finds Trusty tools,
    // while RUST 2 needs the space and the digit and finds one article. The empty text comes again
    // at the end to show that clearing the field brings the rows back.
    const Case cases[] = {
        {"", {"Rust 2026", "Trusty tools"}},
        {"rust", {"Rust 2026", "Trusty tools"}},
        {"RUST 2", {"Rust 2026"}},
        {"tools", {"Trusty tools"}},
        {"nothing like it", {}},
        {"", {"Rust 2026", "Trusty tools"}},
    };
    for (const Case& search : cases) {
        SCOPED_TRACE(search.typed);
        searchField->clear();
        // keyClicks sends the characters one by one, so the field passes through r, ru and rus
        // before rust, and the list must end on the full text.
        QTest::keyClicks(searchField, search.typed);
        EXPECT_EQ(titles(articles()), search.shown);
    }

    searchField->setText("tools");
    selectFeed("Alpha");
    EXPECT_TRUE(titles(articles()).empty()) << "the search holds for the next feed too";
}

TEST_F(FeedShelfBundleTest, FollowsWhatAnotherProcessStoresKeepingTheSelection)
{
    selectFeed("Alpha");
    selectArticle("Middle");
    {
        // A second stack on the same file plays the other process. It lives in its own block and
        // is gone before the shelf is checked.
        RSSPersistentStack other;
        ManagedObjectContext& context = *other.managedObjectContext();
        // Fetched once, before the deletion, so that index 0 stays Alpha and index 1 stays Beta
        // for the lines below.
        const std::vector<RSSFeed*> stored = context.fetchFeeds();
        RSSItem* item = context.insertNewItem();
        item->setTitle("Arrived");
        item->setDate(at(9'000'000));
        stored.at(0)->items().add(item);
        // The stored total is set by hand: Alpha's 2 unread articles plus Arrived.
        stored.at(0)->setNumberOfUnreadArticles(3);
        context.deleteFeed(stored.at(1));
        ASSERT_TRUE(other.save());
    }
    ASSERT_TRUE(waitUntil([&] { return articles()->rowCount() == 4; }));
    // Arrived has the latest date and goes on top, which moves Middle from row 1 to row 2. The
    // selection must therefore follow the article and not the row number.
    EXPECT_EQ(titles(articles()), (std::vector<std::string>{"Arrived", "Newest", "Middle", "Oldest"}));
    EXPECT_EQ(titles(feeds()), (std::vector<std::string>{"All Unread", "Alpha", "Gamma"}));
    EXPECT_EQ(cell(feeds(), feedRow("Alpha"), 1), "3");
    EXPECT_EQ(cell(feeds(), feedView->currentIndex().row()), "Alpha");
    EXPECT_EQ(cell(articles(), articleView->currentIndex().row()), "Middle");

    // The selected feed itself goes.
    {
        RSSPersistentStack other;
        other.managedObjectContext()->deleteFeed(other.managedObjectContext()->fetchFeeds().at(0));
        ASSERT_TRUE(other.save());
    }
    // All Unread and Gamma remain. Gamma's one article is read, so All Unread would have nothing
    // to list either.
    ASSERT_TRUE(waitUntil([&] { return feeds()->rowCount() == 2; }));
    EXPECT_EQ(articles()->rowCount(), 0);
    EXPECT_TRUE(previewText->toPlainText().isEmpty());
}

} // namespace
