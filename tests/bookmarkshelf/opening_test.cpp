// Opening bookmarks, and the context menus.
#include "bookmarkshelffixture.h"

namespace {

using OpeningTest = BookmarkShelfTest;

// Gives null when the data holds another type, such as the list stored for several bookmarks, so
// it suits the items of a single bookmark or folder.
QObject* representedObject(const QAction* item)
{
    return item->data().value<QObject*>();
}

TEST_F(OpeningTest, TheMenuOfOneBookmarkFollowsThePreferenceAndShift)
{
    load();
    // Both orders begin with 4000 and end with 4001; the middle pair changes. In tabsFirst 4001
    // therefore occurs twice, and the tags are compared as ordered lists.
    const QList<int> windowsFirst = {4000, 4004, 4005, 4001};
    const QList<int> tabsFirst = {4000, 4001, 4002, 4001};
    // The preference as a program or a person writes it; none: not set.
    const struct {
        QVariant selectNewTabs;
        Qt::KeyboardModifiers modifiers;
        QList<int> tags;
    } cases[] = {
        {false, Qt::NoModifier, windowsFirst},
        {true, Qt::ShiftModifier, windowsFirst},
        {true, Qt::NoModifier, tabsFirst},
        {false, Qt::ShiftModifier, tabsFirst},
        {QVariant(), Qt::NoModifier, windowsFirst},
        {QVariant(), Qt::ShiftModifier, tabsFirst},
        {"no", Qt::NoModifier, windowsFirst},
        {"off", Qt::NoModifier, windowsFirst},
        {"0", Qt::NoModifier, windowsFirst},
        {"False", Qt::NoModifier, windowsFirst},
        {"maybe", Qt::NoModifier, windowsFirst},
        {"no", Qt::ShiftModifier, tabsFirst},
        {"yes", Qt::NoModifier, tabsFirst},
        {" On ", Qt::NoModifier, tabsFirst},
        {"1", Qt::NoModifier, tabsFirst},
        {"true", Qt::NoModifier, tabsFirst},
        {"yes", Qt::ShiftModifier, windowsFirst},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << "selectNewTabs \"" << row.selectNewTabs.toString().toStdString()
                                        << "\", shift " << row.modifiers.testFlag(Qt::ShiftModifier));
        // An invalid variant removes the key instead of storing an empty value, so those rows run
        // with the preference really unset even after an earlier row wrote one.
        if (row.selectNewTabs.isValid())
            QSettings().setValue(TNTabSelectNewTabs, row.selectNewTabs);
        else
            QSettings().remove(TNTabSelectNewTabs);
        // Another row is selected first, so finding Atom alone selected afterwards proves that the
        // secondary click moved the selection.
        click(rss);
        QMenu* menu = secondaryClick(rowCentre(rowOf(atom)), row.modifiers);
        ASSERT_TRUE(menu);
        EXPECT_EQ(tagsOf(menu), row.tags);
        for (const QAction* item : menu->actions())
            EXPECT_EQ(representedObject(item), atom);
        EXPECT_EQ(selectedTitles(), QStringList({"Atom"})) << "the clicked row alone";
    }
    closeMenus();
}

TEST_F(OpeningTest, FoldersAndSeveralBookmarksGetOpenInTabsAlone)
{
    load();
    // A folder.
    QMenu* menu = secondaryClick(rowCentre(rowOf(reading)));
    ASSERT_TRUE(menu);
    EXPECT_EQ(tagsOf(menu), QList<int>({4003}));
    EXPECT_EQ(representedObject(menu->actions()[0]), reading);

    // A click on one of several selected rows keeps them all.
    click(qt);
    click(rss, Qt::ControlModifier);
    menu = secondaryClick(rowCentre(rowOf(rss)));
    ASSERT_TRUE(menu);
    EXPECT_EQ(selectedTitles(), QStringList({"Qt", "RSS"}));
    EXPECT_EQ(tagsOf(menu), QList<int>({4003}));
    // For several bookmarks the item carries a list in place of a single object, so it is read
    // here without representedObject.
    EXPECT_EQ(menu->actions()[0]->data().value<QList<QObject*>>(), QList<QObject*>({qt, rss}));

    // Choosing the item opens the selection in tabs.
    menu->actions()[0]->trigger();
    EXPECT_EQ(browser.calls, QStringList({"tabs: Qt, RSS"}));
    closeMenus();
}

TEST_F(OpeningTest, AClickBelowTheRowsUsesTheSelection)
{
    load();
    const QPoint below(10, outline().viewport()->height() - 5);
    // rowAtPoint takes the outline's own coordinates, so the viewport point is mapped first. The
    // assertion makes sure that the rows do not reach this far down; otherwise the click would hit
    // a bookmark.
    ASSERT_EQ(outline().rowAtPoint(outline().viewport()->mapTo(&outline(), below)), -1);
    EXPECT_EQ(secondaryClick(below), nullptr) << "nothing selected, no menu";

    click(qt);
    QMenu* menu = secondaryClick(below);
    ASSERT_TRUE(menu);
    EXPECT_EQ(tagsOf(menu), QList<int>({4000, 4004, 4005, 4001}));
    EXPECT_EQ(representedObject(menu->actions()[0]), qt);
    closeMenus();
}

TEST_F(OpeningTest, TheContextButtonPopsUpTheMenuOfTheSelection)
{
    load();
    QSettings().setValue(TNTabSelectNewTabs, false);
    click(qt);
    // The preference is false, so Shift turns the order into the tabsFirst of the first test,
    // where index 2 is tag 4002.
    QMenu* menu = contextButtonMenu(Qt::ShiftModifier);
    ASSERT_TRUE(menu);
    EXPECT_EQ(tagsOf(menu), QList<int>({4000, 4001, 4002, 4001}));
    EXPECT_EQ(representedObject(menu->actions()[2]), qt);
    // Open in Background Tab.
    menu->actions()[2]->trigger();
    EXPECT_EQ(browser.calls, QStringList({"tab, behind: Qt"}));
    closeMenus();

    outline().clearSelection();
    EXPECT_EQ(contextButtonMenu(), nullptr) << "no selection, no menu";
}

TEST_F(OpeningTest, EachActionOpensWhatItSays)
{
    load();
    using Action = void (TNSafariBookmarkShelf::*)(QObject*);
    // The three lists are the expected calls for Qt alone, for the bar followed by Qt and Wiki,
    // and for Qt and Wiki. Outside the tabs action just the first bookmark counts, and a folder in
    // first place opens nothing.
    const struct {
        const char* name;
        Action action;
        QStringList onePage;
        QStringList folderFirst;
        QStringList twoPages;
    } cases[] = {
        {"open", &TNSafariBookmarkShelf::openBookmarkAction, {"tab: Qt"}, {}, {"tab: Qt"}},
        {"new window", &TNSafariBookmarkShelf::openBookmarkInNewWindowAction, {"window: Qt"}, {}, {"window: Qt"}},
        {"background tab", &TNSafariBookmarkShelf::openBookmarkInNewBackgroundTabAction, {"tab, behind: Qt"}, {},
         {"tab, behind: Qt"}},
        {"new tab", &TNSafariBookmarkShelf::openBookmarkInNewTabAction, {"tab, selected: Qt"}, {},
         {"tab, selected: Qt"}},
        {"tabs", &TNSafariBookmarkShelf::openBookmarkInTabsAction, {"tabs: Qt"}, {"tabs: Bookmarks Bar, Qt, Wiki"},
         {"tabs: Qt, Wiki"}},
        {"background window", &TNSafariBookmarkShelf::openBookmarkInNewBackgroundWindowAction,
         {"window, behind: Qt"}, {}, {"window, behind: Qt"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // After the clear, Ctrl-clicks add up to the wanted selection. The calls are emptied last,
        // so what comes back stems from the action alone.
        const auto run = [&](const QList<TestBookmark*>& selection) {
            outline().clearSelection();
            for (TestBookmark* bookmark : selection)
                click(bookmark, Qt::ControlModifier);
            browser.calls.clear();
            (shelf.get()->*row.action)(nullptr);
            return browser.calls;
        };
        EXPECT_EQ(run({qt}), row.onePage);
        // The plain open action is not run with a folder in front, so the empty folderFirst in its
        // row is not compared.
        if (row.action != &TNSafariBookmarkShelf::openBookmarkAction) {
            EXPECT_EQ(run({bar, qt, wiki}), row.folderFirst);
        }
        EXPECT_EQ(run({qt, wiki}), row.twoPages);
        EXPECT_TRUE(run({}).isEmpty());
    }

    // Without a browser controller nothing opens, and nothing breaks.
    shelf->setBrowserController(nullptr);
    click(qt);
    shelf->openBookmarkAction(nullptr);
    shelf->openBookmarkInTabsAction(nullptr);
}

TEST_F(OpeningTest, ADoubleClickOpensABookmarkAndOpensOrClosesAFolder)
{
    load();
    const int readingRow = rowOf(reading);
    // Starts from a closed folder, so the first double click must open it and the second close it.
    // The row number stays right because closing hides the rows under the folder, not its own.
    outline().collapseItem(outline().itemAtRow(readingRow));
    doubleClick(&outline(), rowCentre(readingRow));
    EXPECT_TRUE(outline().isItemExpanded(outline().itemAtRow(readingRow)));
    doubleClick(&outline(), rowCentre(readingRow));
    EXPECT_FALSE(outline().isItemExpanded(outline().itemAtRow(readingRow)));
    EXPECT_TRUE(browser.calls.isEmpty());

    doubleClick(&outline(), rowCentre(rowOf(atom)));
    EXPECT_EQ(browser.calls, QStringList({"tab: Atom"}));

    // A folder closed over the selected one deselects it: nothing to open.
    click(deeper);
    outline().collapseItem(outline().itemAtRow(rowOf(reading)));
    EXPECT_EQ(outline().selectedRow(), -1);
    EXPECT_TRUE(selectedTitles().isEmpty());
    shelf->openBookmarkAction(nullptr);
    // The one call left is the double click on Atom; the action without a selection added none.
    EXPECT_EQ(browser.calls.size(), 1);
}

TEST_F(OpeningTest, TheColumnBrowserOpensOnADoubleClickToo)
{
    load();
    shelf->setDisplayStyle(2);
    platform::ColumnBrowser* columns = shelf->browser();
    BKTreeController* controller = shelf->bookmarkTreeController();
    // Selects through the controller's model rather than by a click; the columns must follow, with
    // row 0 in the first column and row 0 in the second leading to Qt.
    controller->selectionModel()->setCurrentIndex(controller->indexForObject(qt),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
    EXPECT_EQ(columns->selectedRowInColumn(0), 0);
    EXPECT_EQ(columns->selectedRowInColumn(1), 0);
    // value gives null when there is no second column, which the next line catches before the
    // pointer is used.
    QAbstractItemView* column = columnLists().value(1);
    ASSERT_TRUE(column);
    doubleClick(column, column->visualRect(controller->indexForObject(qt)).center());
    EXPECT_EQ(browser.calls, QStringList({"tab: Qt"}));
}

} // namespace
