// The bar, the two display styles and the lower pane.
#include "bookmarkshelffixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

using LayoutTest = BookmarkShelfTest;

TEST_F(LayoutTest, TheBarHoldsFourViewsOfTheirSizes)
{
    load();
    // An absent button list becomes an empty one, so the size check below fails and ends the test
    // before anything is indexed.
    const QList<QWidget*> views = shelf->rightBarButtons().value_or(QList<QWidget*>());
    ASSERT_EQ(views.size(), 4);
    EXPECT_EQ(views[0], shelf->tableButton());
    EXPECT_EQ(views[1], shelf->browserButton());
    EXPECT_EQ(views[2], shelf->dividerView());
    EXPECT_EQ(views[3], shelf->contextButton());
    const QSize sizes[] = {{25, 19}, {25, 19}, {2, 19}, {31, 19}};
    for (int at = 0; at < 4; ++at)
        EXPECT_EQ(views[at]->size(), sizes[at]) << at;
    EXPECT_FALSE(shelf->leftBarButtons().has_value());

    // The cast gives the braced list a single element type; with mixed pointer types the loop
    // could not deduce one.
    for (BKButton* button : {shelf->tableButton(), shelf->browserButton(), static_cast<BKButton*>(shelf->contextButton())}) {
        EXPECT_EQ(button->buttonType(), 5);
        EXPECT_EQ(button->bezelStyle(), 2);
        EXPECT_FALSE(button->isBordered());
        EXPECT_FALSE(button->image().isNull()) << "the bundle's artwork";
        EXPECT_FALSE(button->selectedImage().isNull());
    }
    EXPECT_EQ(shelf->contextButton()->delegate(), shelf.get());
    EXPECT_FALSE(shelf->dividerView()->image().isNull());
    EXPECT_EQ(shelf->splitView()->splitType(), 1);
    // The proposed position of 180 comes back as it was given: the shelf sets no smaller limit for
    // this divider there.
    EXPECT_EQ(shelf->splitViewConstrainMaxCoordinateOfSubviewAt(shelf->splitView(), 180.0, 0), 180.0);
}

TEST_F(LayoutTest, TheDisplayButtonsSwitchBetweenOutlineAndColumns)
{
    load();
    BKButton* table = shelf->tableButton();
    BKButton* columns = shelf->browserButton();
    platform::TabView* tabs = shelf->tabView();
    // Checks the buttons and the shown tab separately, because they can part ways: at the end of
    // this test neither button is selected and the outline is still shown.
    const auto expectStyle = [&](bool tableSelected, bool columnsSelected, const char* shown) {
        EXPECT_EQ(table->isSelected(), tableSelected);
        EXPECT_EQ(columns->isSelected(), columnsSelected);
        EXPECT_EQ(tabs->identifierOfSelectedTabViewItem(), shown);
        QWidget* view = QString(shown) == "outline" ? static_cast<QWidget*>(shelf->outlineView()) : shelf->browser();
        EXPECT_EQ(view->geometry(), tabs->bounds());
        EXPECT_TRUE(view->isVisible());
    };

    SCOPED_TRACE("right after loading");
    expectStyle(true, false, "outline");

    QTest::mouseClick(columns, Qt::LeftButton);
    expectStyle(false, true, "browser");
    // Any other sender changes nothing.
    shelf->selectDisplayAction(shelf->contextButton());
    shelf->selectDisplayAction(nullptr);
    expectStyle(false, true, "browser");
    QTest::mouseClick(table, Qt::LeftButton);
    expectStyle(true, false, "outline");

    // Styles other than 1 and 2 keep the buttons and show what they imply.
    shelf->setDisplayStyle(2);
    // Style 0 follows style 2, so the column button is still selected and the columns stay; style
    // 3 gives the same result for the same reason.
    shelf->setDisplayStyle(0);
    expectStyle(false, true, "browser");
    shelf->setDisplayStyle(3);
    expectStyle(false, true, "browser");
    // With neither button selected, style 3 falls back to the outline. The result depends on the
    // column button's state, not on the view shown before, which was the columns.
    columns->setSelected(false);
    shelf->setDisplayStyle(3);
    expectStyle(false, false, "outline");
}

TEST_F(LayoutTest, TheLowerPaneShowsTheDetailViewOfTheSelectedType)
{
    load();
    BKScrollView* pane = shelf->scrollView();
    EXPECT_EQ(pane->documentView(), nullptr) << "nothing selected at first";

    TestBookmark* top = make("Top", 9, &app.context.root)->page(TNBookmarkTypeRoot, QString());
    // Its address starts like a script's, but the table below expects no view for it: the type
    // given first decides, not the address.
    TestBookmark* misspelt = make("Elsewhere", 10, &app.context.root)->page("JavaScript", "javascript:void(0)");
    // The two bookmarks were added after loading, so the controller prepares its content again
    // before they are clicked.
    shelf->bookmarkTreeController()->prepareContent();

    // A null view means that the pane must be empty. The row for top comes straight after wiki, so
    // there the pane has to drop a view it was showing.
    const struct {
        TestBookmark* bookmark;
        BKColoredView* view;
    } cases[] = {
        {qt, shelf->bookmarkView()},    {reading, shelf->folderView()}, {bar, shelf->folderView()},
        {news, shelf->folderView()},    {mark, shelf->javaScriptView()}, {wiki, shelf->smartView()},
        {top, nullptr},                 {misspelt, nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.bookmark->title.toStdString());
        click(row.bookmark);
        EXPECT_EQ(pane->documentView(), row.view);
        if (row.view) {
            EXPECT_TRUE(row.view->isVisible());
            EXPECT_EQ(row.view->pos(), QPoint(0, 0));
            EXPECT_EQ(row.view->width(), pane->contentSize().width());
        }
    }

    // What the detail views show.
    click(qt);
    // The fields are looked up by object name, so these names must match the ones the widgets
    // carry.
    EXPECT_EQ(shelf->bookmarkView()->findChild<QLineEdit*>("_bookmarkTitleField")->text(), "Qt");
    EXPECT_EQ(shelf->bookmarkView()->findChild<QLineEdit*>("_bookmarkAddressField")->text(), "https://doc.qt.io/");
    click(mark);
    EXPECT_EQ(shelf->javaScriptView()->findChild<QPlainTextEdit*>("_scriptText")->toPlainText(), "javascript:alert(1)");
    click(wiki);
    EXPECT_EQ(shelf->smartView()->findChild<QLineEdit*>("_smartQueryField")->text(), "https://wiki.example/?q=%s");
    click(reading);
    EXPECT_EQ(shelf->folderTitleTextField()->text(), "Reading");
    EXPECT_FALSE(shelf->folderAutoTabCheckBox()->isChecked());

    // The folder view stays put from a folder to the bookmark bar.
    shelf->folderView()->setGeometry(0, 0, 123, shelf->folderView()->height());
    // The folder view is already in the pane from the click on reading. A fresh layout would give
    // it the pane's content width, as the loop above checks, so a width still at 123 shows that it
    // was not placed again.
    click(bar);
    EXPECT_EQ(pane->documentView(), shelf->folderView());
    EXPECT_EQ(shelf->folderView()->width(), 123);

    // Two selected: the pane keeps what it showed; none: it empties.
    click(qt, Qt::ControlModifier);
    ASSERT_EQ(selectedTitles(), QStringList({"Bookmarks Bar", "Qt"}));
    EXPECT_EQ(pane->documentView(), shelf->folderView());
    outline().clearSelection();
    EXPECT_EQ(pane->documentView(), nullptr);
}

TEST_F(LayoutTest, TheJavaScriptViewFillsThePaneAndKeepsItsLeastHeight)
{
    load();
    EXPECT_EQ(TNSafariBookmarkShelf::_javaScriptViewMinHeight, 100.0f) << "the nib's height";
    BKScrollView* pane = shelf->scrollView();
    BKColoredView* script = shelf->javaScriptView();
    click(mark);
    ASSERT_EQ(pane->documentView(), script);

    // Below, at and above the minimum: 60 gives a script view of 100, 100 gives 100, and 250 gives
    // 250.
    for (const int height : {60, 100, 250}) {
        SCOPED_TRACE(height);
        // The fixed height covers the frame too, so the part of the pane outside its content is
        // added. With a pane of 204 around a content of 200, asking for 60 sets 64.
        pane->setFixedHeight(height + pane->height() - pane->contentSize().height());
        QApplication::processEvents();
        ASSERT_EQ(pane->contentSize().height(), height);
        EXPECT_EQ(script->height(), std::max(height, 100));
        EXPECT_EQ(script->width(), pane->contentSize().width());
    }
    // Another detail view shown: the pane's changes leave it alone.
    click(qt);
    const QRect before = shelf->bookmarkView()->geometry();
    pane->setFixedHeight(pane->height() + 40);
    QApplication::processEvents();
    EXPECT_EQ(shelf->bookmarkView()->geometry(), before);
}

TEST_F(LayoutTest, AMissingNibLeavesAnEmptyShelfThatWorks)
{
    const std::string copy = folder / "BookmarkShelf.shelf";
    // The bundle is copied first, so the removals below leave the original intact for other tests.
    std::filesystem::copy(bookmarkShelfPath.toStdString(), copy, std::filesystem::copy_options::recursive);
    std::filesystem::remove(copy + "/Resources/BookmarkShelf.ui");
    std::filesystem::remove(copy + "/Resources/shelfContext.svg");
    // Capturing starts before the load, since the message is written while the shelf loads.
    testing::internal::CaptureStderr();
    load(QString::fromStdString(copy));
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(said.count("Failed to load nib file, BookmarkShelf\n"), 1) << said.toStdString();
    EXPECT_EQ(shelf->mainView(), nullptr);
    // The bar still works; without its artwork the context button is blank.
    ASSERT_EQ(shelf->rightBarButtons()->size(), 4);
    EXPECT_TRUE(shelf->contextButton()->image().isNull());
    QTest::mouseClick(shelf->browserButton(), Qt::LeftButton);
    EXPECT_TRUE(shelf->browserButton()->isSelected());
    // Without the nib there is no view to select in, and the action must end without calling the
    // browser.
    shelf->openBookmarkAction(nullptr);
    EXPECT_TRUE(browser.calls.isEmpty());
}

} // namespace
