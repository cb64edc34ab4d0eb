#include "feedshelffixture.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>

namespace {

class ReadingTest : public FeedShelfTest {
protected:
    void SetUp() override
    {
        seed("https://example.org/beta.xml", "beta", {{"Beta old", 2'000'000}, {"Beta read", 6'000'000, true}});
        seed("https://example.org/alpha.xml", "Alpha",
             {{"Alpha new", 5'000'000, false, "<p>Alpha text</p>", "Ann"}, {"Alpha old", 1'000'000}});
        seed("https://example.org/gamma.xml", "Gamma", {{"Gamma mid", 3'000'000}});
        loadShelf();
    }

    QTimer* markReadTimer() const { return view->findChild<QTimer*>("_markReadTimer"); }
    void press(Qt::Key key) { QTest::keyClick(articleView, key); }
    std::string current() const { return cell(articles(), articleView->currentIndex().row()).toStdString(); }
};

TEST_F(ReadingTest, FeedsSortByTitleWhateverTheirCaseBelowAllUnread)
{
    EXPECT_EQ(titles(feeds()), (std::vector<std::string>{"All Unread", "Alpha", "beta", "Gamma"}));
    EXPECT_EQ(cell(feeds(), 0, 1), "4") << "the total beside All Unread";
}

TEST_F(ReadingTest, AllUnreadListsEveryFeedsUnreadArticlesNewestFirstWithTheirFeed)
{
    click(feedView, 0);
    ASSERT_EQ(titles(articles()), (std::vector<std::string>{"Alpha new", "Gamma mid", "Beta old", "Alpha old"}));
    EXPECT_FALSE(articleView->isColumnHidden(2));
    std::vector<std::string> feedsShown;
    for (int row = 0; row < articles()->rowCount(); ++row) {
        feedsShown.push_back(cell(articles(), row, 2).toStdString());
        EXPECT_TRUE(isBold(articles(), row)) << row;
    }
    EXPECT_EQ(feedsShown, (std::vector<std::string>{"Alpha", "Gamma", "beta", "Alpha"}));

    click(articleView, 0);
    ASSERT_TRUE(waitUntil([&] { return isReadInFile("Alpha new") == 1; }));
    EXPECT_EQ(articles()->rowCount(), 4) << "read articles stay until the list is chosen again";
    EXPECT_FALSE(isBold(articles(), 0));
    EXPECT_EQ(cell(feeds(), 0, 1), "3");

    click(feedView, feedRow("Alpha"));
    EXPECT_TRUE(articleView->isColumnHidden(2)) << "one feed's list needs no feed column";
    click(feedView, 0);
    EXPECT_EQ(titles(articles()), (std::vector<std::string>{"Gamma mid", "Beta old", "Alpha old"}));
}

TEST_F(ReadingTest, ASelectedArticleIsMarkedReadOnceTheSelectionRestsUnlessTurnedOff)
{
    click(feedView, feedRow("Alpha"));
    click(articleView, articleRow("Alpha new"));
    EXPECT_EQ(view->findChild<QLabel*>("_previewTitle")->text(), "Alpha new");
    const QString details = view->findChild<QLabel*>("_previewDetails")->text();
    EXPECT_TRUE(details.contains("Alpha") && details.contains("Ann")) << details.toStdString();
    EXPECT_EQ(isReadInFile("Alpha new"), 0) << "not while the selection may still move on";
    ASSERT_TRUE(markReadTimer()->isActive());
    ASSERT_TRUE(waitUntil([&] { return isReadInFile("Alpha new") == 1; }));
    EXPECT_FALSE(isBold(articles(), articleRow("Alpha new")));
    EXPECT_EQ(unreadCountInFile("Alpha"), 1);

    // Passing over an article does not mark it.
    press(Qt::Key_Down);
    press(Qt::Key_Up);
    ASSERT_EQ(current(), "Alpha new");
    QApplication::processEvents();
    EXPECT_EQ(isReadInFile("Alpha old"), 0);

    QMenu* menu = contextMenu(articleView, articleRow("Alpha old"));
    ASSERT_TRUE(menu);
    QAction* setting = menuAction(menu, "Mark Read When Selected");
    ASSERT_TRUE(setting && setting->isCheckable() && setting->isChecked());
    markReadTimer()->stop();
    setting->trigger();
    menu->close();
    EXPECT_FALSE(QSettings().value("FeedShelf/markReadOnSelect", true).toBool()) << "kept in the host's settings";

    click(articleView, articleRow("Alpha new"));
    click(articleView, articleRow("Alpha old"));
    EXPECT_FALSE(markReadTimer()->isActive());
    QApplication::processEvents();
    EXPECT_EQ(isReadInFile("Alpha old"), 0);
}

TEST_F(ReadingTest, TheReadersKeysMoveMarkOpenAndAskForARefresh)
{
    QSettings().setValue("FeedShelf/markReadOnSelect", false);
    click(feedView, feedRow("Alpha"));
    click(articleView, 0);
    articleView->setFocus();
    ASSERT_EQ(current(), "Alpha new");

    press(Qt::Key_N);
    EXPECT_EQ(current(), "Alpha old");
    press(Qt::Key_P);
    EXPECT_EQ(current(), "Alpha new");

    press(Qt::Key_M);
    EXPECT_EQ(isReadInFile("Alpha new"), 1);
    EXPECT_FALSE(isBold(articles(), 0));
    press(Qt::Key_M);
    EXPECT_EQ(isReadInFile("Alpha new"), 0);
    EXPECT_TRUE(isBold(articles(), 0));
    EXPECT_EQ(unreadCountInFile("Alpha"), 2);

    struct Case {
        Qt::Key key;
        const char* article;
    };
    for (const Case& opening : {Case{Qt::Key_O, "Alpha new"}, Case{Qt::Key_Return, "Alpha old"}}) {
        SCOPED_TRACE(opening.article);
        click(articleView, articleRow(opening.article));
        press(opening.key);
        ASSERT_FALSE(browser.opened.empty());
        EXPECT_EQ(browser.opened.back().urlString.toStdString(), linkOf(opening.article));
        EXPECT_EQ(isReadInFile(opening.article), 1);
    }
    EXPECT_EQ(browser.opened.size(), 2u);

    QObject* controller = view->findChild<QObject*>("RSSShelfController");
    ASSERT_TRUE(controller);
    QSignalSpy refresh(controller, SIGNAL(refreshRequested()));
    QTest::keyClick(feedView, Qt::Key_R);
    EXPECT_EQ(refresh.count(), 1);
    QTest::keyClick(feedView, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(refresh.count(), 1) << "Ctrl+R is the host's";
}

TEST_F(ReadingTest, SpacePagesThePreviewThenGoesToTheNextUnreadArticle)
{
    QSettings().setValue("FeedShelf/markReadOnSelect", false);
    {
        std::string longText;
        for (int line = 0; line < 200; ++line)
            longText += "<p>Line " + std::to_string(line) + "</p>";
        seed("https://example.org/delta.xml", "Delta",
             {{"Long", 9'000'000, false, longText}, {"Done", 8'000'000, true}, {"Next", 7'000'000}});
        reloadShelf();
    }
    click(feedView, feedRow("Delta"));
    click(articleView, articleRow("Long"));
    articleView->setFocus();
    QScrollBar* bar = previewText->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    press(Qt::Key_Space);
    EXPECT_GT(bar->value(), 0) << "paged";
    EXPECT_EQ(current(), "Long");
    for (int page = 0; page < 200 && bar->value() < bar->maximum(); ++page)
        press(Qt::Key_Space);
    press(Qt::Key_Space);
    EXPECT_EQ(current(), "Next") << "the read one in between is passed over";

    // At the end of a feed's unread articles Space goes on to the next feed with any.
    press(Qt::Key_Space);
    EXPECT_EQ(cell(feeds(), feedView->currentIndex().row()), "Gamma");
    EXPECT_EQ(current(), "Gamma mid");
}

TEST_F(ReadingTest, TheArticleMenuOpensCopiesAndMarks)
{
    QSettings().setValue("FeedShelf/markReadOnSelect", false);
    click(feedView, feedRow("Alpha"));
    const int row = articleRow("Alpha old");
    choose(articleView, row, "Open in Background");
    ASSERT_EQ(browser.openedBehind.size(), 1u);
    EXPECT_EQ(browser.openedBehind[0].toStdString(), linkOf("Alpha old"));
    EXPECT_EQ(isReadInFile("Alpha old"), 1);

    choose(articleView, row, "Mark as Unread");
    EXPECT_EQ(isReadInFile("Alpha old"), 0);
    choose(articleView, row, "Mark as Read");
    EXPECT_EQ(isReadInFile("Alpha old"), 1);
    EXPECT_EQ(unreadCountInFile("Alpha"), 1);

    choose(articleView, articleRow("Alpha new"), "Copy Link");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), linkOf("Alpha new"));
    choose(articleView, articleRow("Alpha new"), "Open");
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(browser.opened[0].urlString.toStdString(), linkOf("Alpha new"));
    EXPECT_EQ(unreadCountInFile("Alpha"), 0);
}

TEST_F(ReadingTest, TheFeedMenuMarksCopiesOpensAndUnsubscribesAfterAsking)
{
    choose(feedView, feedRow("Alpha"), "Mark All as Read");
    EXPECT_EQ(unreadCountInFile("Alpha"), 0);
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item WHERE isRead = 0"), 2) << "the other feeds keep theirs";

    choose(feedView, feedRow("beta"), "Copy Feed Address");
    EXPECT_EQ(QApplication::clipboard()->text(), "https://example.org/beta.xml");
    EXPECT_EQ(menuAction(contextMenu(feedView, feedRow("beta")), "Open Site")->isEnabled(), false)
        << "the feed names no site";
    QApplication::activePopupWidget()->close();

    struct Case {
        QMessageBox::ButtonRole answer;
        std::int64_t feedsLeft;
    };
    for (const Case& asked : {Case{QMessageBox::RejectRole, 3}, Case{QMessageBox::DestructiveRole, 2}}) {
        SCOPED_TRACE(asked.feedsLeft);
        choose(feedView, feedRow("beta"), "Unsubscribe…");
        QMessageBox* box = shownMessageBox();
        ASSERT_TRUE(box) << "asked first";
        EXPECT_TRUE(box->text().contains("beta"));
        EXPECT_EQ(queryInteger("SELECT count(*) FROM feed"), 3) << "nothing yet";
        QAbstractButton* answer = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == asked.answer)
                answer = button;
        }
        ASSERT_TRUE(answer);
        QTest::mouseClick(answer, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !shownMessageBox(); }));
        EXPECT_EQ(queryInteger("SELECT count(*) FROM feed"), asked.feedsLeft);
    }
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item WHERE title LIKE 'Beta%'"), 0) << "its articles went with it";
    EXPECT_EQ(feedRow("beta"), -1);
    EXPECT_EQ(cell(feeds(), 0, 1), "1");
}

// The rows each dataChanged of the spy named, in order.
std::vector<int> announcedRows(const QSignalSpy& changes)
{
    std::vector<int> rows;
    for (const QList<QVariant>& change : changes) {
        for (int row = change.at(0).toModelIndex().row(); row <= change.at(1).toModelIndex().row(); ++row)
            rows.push_back(row);
    }
    return rows;
}

TEST_F(ReadingTest, MarkingOneArticleReadAnnouncesOnlyItsRowAndItsFeedsRows)
{
    QSettings().setValue("FeedShelf/markReadOnSelect", false);
    click(feedView, feedRow("Alpha"));
    click(articleView, articleRow("Alpha new"));
    const auto* feedProxy = qobject_cast<QSortFilterProxyModel*>(feeds());
    const auto* articleProxy = qobject_cast<QSortFilterProxyModel*>(articles());
    ASSERT_TRUE(feedProxy && articleProxy);
    const QAbstractItemModel* feedModel = feedProxy->sourceModel();
    const QAbstractItemModel* articleModel = articleProxy->sourceModel();
    const int alphaRow = feedProxy->mapToSource(feeds()->index(feedRow("Alpha"), 0)).row();
    const int articleSourceRow = articleProxy->mapToSource(articles()->index(articleRow("Alpha new"), 0)).row();
    QSignalSpy feedChanges(feedModel, &QAbstractItemModel::dataChanged);
    QSignalSpy articleChanges(articleModel, &QAbstractItemModel::dataChanged);
    QSignalSpy feedResets(feedModel, &QAbstractItemModel::modelReset);
    QSignalSpy articleResets(articleModel, &QAbstractItemModel::modelReset);

    articleView->setFocus();
    press(Qt::Key_M);
    ASSERT_EQ(isReadInFile("Alpha new"), 1);
    EXPECT_EQ(announcedRows(articleChanges), std::vector<int>{articleSourceRow});
    EXPECT_EQ(announcedRows(feedChanges), (std::vector<int>{0, alphaRow})) << "All Unread's total and the feed's count";
    EXPECT_EQ(feedResets.count() + articleResets.count(), 0);
}

TEST_F(ReadingTest, LoadImagesShowsForAnArticleWithRemoteImagesAndAsksThePreviewForThem)
{
    QSettings().setValue("FeedShelf/markReadOnSelect", false);
    seed("https://example.org/pictures.xml", "Pictures",
         {{"With picture", 9'000'000, false, "<p>Look</p><img src=\"http://127.0.0.1:1/x.png\">"},
          {"Words only", 8'000'000, false, "<p>Text</p>"}});
    reloadShelf();
    auto* button = view->findChild<QAbstractButton*>("_loadImagesButton");
    ASSERT_TRUE(button);
    click(feedView, feedRow("Pictures"));
    click(articleView, articleRow("Words only"));
    EXPECT_FALSE(button->isVisible());
    click(articleView, articleRow("With picture"));
    ASSERT_TRUE(button->isVisible());
    EXPECT_TRUE(previewText->toPlainText().contains("Look"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->isVisible()) << "asked for once";
    click(articleView, articleRow("Words only"));
    EXPECT_FALSE(button->isVisible());
}

} // namespace
