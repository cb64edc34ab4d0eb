/*
 * Checks what the shelf shows about the state of its feeds and what it brings back when it is
 * loaded again. Fetch results are written through a separate stack in the role of the refreshing
 * agent and saved before loadShelf, so the shelf reads them on opening. The other tests start from
 * an empty store that gains a feed, and from a shelf that is torn down and made again over the
 * same settings. Row 0 of the feed list is All Unread, so stored feeds begin at row 1.
 */
#include "feedshelffixture.h"

#include <QSplitter>
#include <QStackedWidget>

namespace {

using FeedStateTest = FeedShelfTest;

// Both feeds are called Same, so the widths compared at the end cannot differ because of the
// title, and the rows have to be told apart by the address in their tooltips.
TEST_F(FeedStateTest, AFeedWhoseLastRefreshFailedShowsTheMarkAndTheReasonAndTheOthersLineUp)
{
    seed("https://example.org/gone.xml", "Same", {{"One", 1'000'000}});
    seed("https://example.org/fine.xml", "Same", {{"Two", 2'000'000}});
    {
        RSSPersistentStack agent;
        ManagedObjectContext& context = *agent.managedObjectContext();
        FetchState failed;
        failed.error = "404 Not Found";
        failed.failureCount = 2;
        context.setFetchState(*context.fetchFeedsWithFeedURL("https://example.org/gone.xml").at(0), failed);
        // A default state carries no error and so serves as the feed without a failure.
        context.setFetchState(*context.fetchFeedsWithFeedURL("https://example.org/fine.xml").at(0), FetchState {});
        ASSERT_TRUE(agent.save());
    }
    loadShelf();
    ASSERT_EQ(feeds()->rowCount(), 3);
    // The conditional in the loop picks the variable that gets the row. If both tooltips named the
    // same feed, the other variable would stay at -1 and fail the checks below.
    int gone = -1;
    int fine = -1;
    for (int row = 1; row < 3; ++row) {
        const QString tip = feeds()->data(feeds()->index(row, 0), Qt::ToolTipRole).toString();
        (tip.contains("gone.xml") ? gone : fine) = row;
    }
    ASSERT_GE(gone, 0);
    ASSERT_GE(fine, 0);
    const QString tip = feeds()->data(feeds()->index(gone, 0), Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains("Last refresh failed: 404 Not Found")) << tip.toStdString();
    EXPECT_FALSE(feeds()->data(feeds()->index(gone, 0), Qt::DecorationRole).isNull());
    EXPECT_TRUE(feeds()->data(feeds()->index(fine, 0), Qt::DecorationRole).isNull());

    QStyleOptionViewItem option;
    option.initFrom(feedView);
    // initFrom takes over the widget's font, palette and the like but sets no icon size, so the
    // size is given here for the delegate to measure with.
    option.decorationSize = QSize(16, 16);
    const auto width = [&](int row) {
        return feedView->itemDelegate()->sizeHint(option, feeds()->index(row, 0)).width();
    };
    EXPECT_EQ(width(fine), width(gone)) << "the unmarked title keeps the mark's room";
}

// What the last document skipped is told in the feed's tooltip; untitled
// articles show their first words, else their address.
TEST_F(FeedStateTest, SkippedEntriesAreToldAndUntitledArticlesShowTheirFirstWords)
{
    seed("https://example.org/micro.xml", "Micro",
         {{"", 2'000'000, false, "<p>Short <i>note</i>,</p><p>two &amp; lines</p>"}, {"", 1'000'000}});
    {
        RSSPersistentStack agent;
        ManagedObjectContext& context = *agent.managedObjectContext();
        FetchState state;
        // The first number is the entries without a link, as the tooltip below shows; the 0 adds
        // no line to it.
        state.skipped = {3, 0};
        context.setFetchState(*context.fetchFeedsWithFeedURL("https://example.org/micro.xml").at(0), state);
        ASSERT_TRUE(agent.save());
    }
    loadShelf();
    const QString tip = feeds()->data(feeds()->index(feedRow("Micro"), 0), Qt::ToolTipRole).toString();
    EXPECT_EQ(tip, "https://example.org/micro.xml\n3 entries without a link were skipped");

    click(feedView, feedRow("Micro"));
    // The tags are dropped, the paragraph break becomes a space and the escaped ampersand is
    // decoded, which gives Short note, two & lines.
    EXPECT_EQ(titles(articles()), (std::vector<std::string>{"Short note, two & lines", "https://example.org/"}));
    click(articleView, 0);
    EXPECT_EQ(view->findChild<QLabel*>("_previewTitle")->text(), "Short note, two & lines");
}

TEST_F(FeedStateTest, AnEmptyStoreWelcomesWithHowToSubscribeUntilAFeedArrives)
{
    loadShelf();
    auto* stack = view->findChild<QStackedWidget*>("_contentStack");
    ASSERT_TRUE(stack);
    ASSERT_EQ(stack->currentWidget()->objectName(), "_welcomePage");
    const QString welcome = view->findChild<QLabel*>("_welcomeText")->text();
    EXPECT_TRUE(welcome.contains("Add Feed…")) << welcome.toStdString();
    EXPECT_TRUE(welcome.contains("rssctl add ADDRESS")) << welcome.toStdString();
    EXPECT_FALSE(markAllReadButton->isEnabled());

    // Saved while the shelf is open, so the shelf has to notice the change in the file and turn
    // the page by itself.
    seed("https://example.org/alpha.xml", "Alpha", {{"One", 1'000'000}});
    ASSERT_TRUE(waitUntil([&] { return stack->currentWidget()->objectName() == "_readerPage"; }));
    EXPECT_EQ(titles(feeds()), (std::vector<std::string>{"All Unread", "Alpha"}));
    EXPECT_TRUE(markAllReadButton->isEnabled());
}

TEST_F(FeedStateTest, TheChosenFeedTheSplitAndTheMarkingSettingComeBackWithTheShelf)
{
    seed("https://example.org/alpha.xml", "Alpha", {{"One", 1'000'000}});
    seed("https://example.org/beta.xml", "Beta", {{"Two", 2'000'000}});
    loadShelf();
    click(feedView, feedRow("Beta"));
    auto* splitter = view->findChild<QSplitter*>("_splitter");
    ASSERT_TRUE(splitter);
    // Taken before the drag to tell a real move from one that the splitter ignored. Unmoved sizes
    // could come back after the reload without having been saved.
    const QList<int> before = splitter->sizes();
    // Drags the handle between the feeds and the articles down.
    QWidget* handle = splitter->handle(1);
    // Positions are relative to the handle, and the pointer goes 60 pixels down from its centre.
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, start + QPoint(0, 60));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, 60));
    const QList<int> sizes = splitter->sizes();
    ASSERT_NE(sizes, before) << "the drag moved the split";
    // The setting is on at first and choosing it turns it off, so the unchecked action after the
    // reload cannot be the default.
    choose(articleView, 0, "Mark Read When Selected");

    reloadShelf();
    // A first start opens on All Unread, so Beta here must come from the saved choice.
    EXPECT_EQ(cell(feeds(), feedView->currentIndex().row()), "Beta");
    EXPECT_EQ(titles(articles()), (std::vector<std::string>{"Two"}));
    EXPECT_EQ(view->findChild<QSplitter*>("_splitter")->sizes(), sizes);
    QMenu* menu = contextMenu(articleView, 0);
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menuAction(menu, "Mark Read When Selected")->isChecked());
    menu->close();

    // Going back to All Unread shows that a later choice replaces the saved Beta.
    click(feedView, 0);
    reloadShelf();
    EXPECT_EQ(cell(feeds(), feedView->currentIndex().row()), "All Unread");
    // Neither article was selected or opened, so both are still unread and are listed across the
    // two feeds, newest first.
    EXPECT_EQ(titles(articles()), (std::vector<std::string>{"Two", "One"}));
}

} // namespace
