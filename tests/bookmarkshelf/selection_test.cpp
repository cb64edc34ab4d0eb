// One selection in both display styles: what looks selected is what the
// context menu, the open actions and the detail pane act on.
#include "bookmarkshelffixture.h"

namespace {

using DetailView = BKColoredView* (TNSafariBookmarkShelf::*)() const;

// The order for a single bookmark when no preference is set and Shift is not held; the tests here
// do neither.
const QList<int> pageTags = {4000, 4004, 4005, 4001};
const QList<int> folderTags = {4003};

// What the shelf does with its selection, each way a person can ask.
struct Outcome {
    // The first title also names the bookmark that every item of the menu must carry, so an
    // outcome with a menu describes a single selected row.
    QStringList selected;
    // Empty means that no menu may appear and that the open actions must do nothing.
    QList<int> tags;
    // The lower pane's view; null: none.
    DetailView detail;
    // What the menu's first item opened.
    QStringList opened;
};

// The tests reach a selection in different ways and hand the expected result to expectOutcome,
// which compares titles, pane and menu and then triggers the menu's first item to see what opens.
class SelectionOutcomeTest : public BookmarkShelfTest {
protected:
    void expectOutcome(const Outcome& expected)
    {
        EXPECT_EQ(selectedTitles(), expected.selected);
        EXPECT_EQ(shelf->scrollView()->documentView(), expected.detail ? (shelf.get()->*expected.detail)() : nullptr);

        browser.calls.clear();
        QMenu* menu = contextButtonMenu();
        if (expected.tags.isEmpty()) {
            EXPECT_EQ(menu, nullptr);
            shelf->openBookmarkAction(nullptr);
            shelf->openBookmarkInTabsAction(nullptr);
            EXPECT_TRUE(browser.calls.isEmpty());
            return;
        }
        // A failed assertion here leaves this helper, not the calling test, whose loop goes on
        // with its next row.
        ASSERT_TRUE(menu);
        EXPECT_EQ(tagsOf(menu), expected.tags);
        for (const QAction* item : menu->actions()) {
            const QObject* subject = item->data().value<QObject*>();
            ASSERT_TRUE(subject);
            EXPECT_EQ(subject->property("title").toString(), expected.selected.value(0));
        }
        menu->actions().first()->trigger();
        closeMenus();
        EXPECT_EQ(browser.calls, expected.opened);
    }
};

TEST_F(SelectionOutcomeTest, ClicksInColumnsAreTheSelectionOfEveryAction)
{
    load();
    QTest::mouseClick(shelf->browserButton(), Qt::LeftButton);
    // The path names the row to click in each column from the left: for XML that is Reading, then
    // Deeper, then the page itself.
    const struct {
        const char* name;
        QList<TestBookmark*> path;
        Outcome outcome;
    } cases[] = {
        {"a page in a folder", {reading, rss}, {{"RSS"}, pageTags, &TNSafariBookmarkShelf::bookmarkView, {"tab: RSS"}}},
        {"a page two folders deep",
         {reading, deeper, xml},
         {{"XML"}, pageTags, &TNSafariBookmarkShelf::bookmarkView, {"tab: XML"}}},
        {"a script in the bar",
         {bar, mark},
         {{"Mark"}, pageTags, &TNSafariBookmarkShelf::javaScriptView, {"tab: Mark"}}},
        {"a folder in a folder",
         {reading, deeper},
         {{"Deeper"}, folderTags, &TNSafariBookmarkShelf::folderView, {"tabs: Deeper"}}},
        {"a folder at the top", {news}, {{"News"}, folderTags, &TNSafariBookmarkShelf::folderView, {"tabs: News"}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        clickInColumns(row.path);
        ASSERT_EQ(shelf->tabView()->identifierOfSelectedTabViewItem(), "browser");
        expectOutcome(row.outcome);
    }
}

TEST_F(SelectionOutcomeTest, ClosingAFolderDeselectsWhatItHides)
{
    load();
    // Two rows are selected, and closing the folder must leave just the ones still visible.
    // Closing Reading over RSS while Qt is selected too leaves Qt, so the menu is the one for a
    // single page.
    const struct {
        const char* name;
        TestBookmark* first;
        // Ctrl-clicked after the first.
        TestBookmark* second;
        // Closed by its arrow.
        TestBookmark* folder;
        Outcome outcome;
    } cases[] = {
        {"a page and a folder elsewhere",
         rss, news, reading,
         {{"News"}, folderTags, &TNSafariBookmarkShelf::folderView, {"tabs: News"}}},
        {"a page and a page elsewhere",
         rss, qt, reading,
         {{"Qt"}, pageTags, &TNSafariBookmarkShelf::bookmarkView, {"tab: Qt"}}},
        {"a page two folders deep",
         xml, daily, reading,
         {{"Daily"}, pageTags, &TNSafariBookmarkShelf::bookmarkView, {"tab: Daily"}}},
        {"the closed folder itself stays",
         reading, atom, reading,
         {{"Reading"}, folderTags, &TNSafariBookmarkShelf::folderView, {"tabs: Reading"}}},
        {"every selected row hidden", atom, rss, reading, {{}, {}, nullptr, {}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        outline().clearSelection();
        click(row.first);
        click(row.second, Qt::ControlModifier);
        ASSERT_EQ(shelf->selectedBookmarks().size(), 2);
        clickArrow(row.folder);
        ASSERT_FALSE(outline().isExpanded(shelf->bookmarkTreeController()->indexForObject(row.folder)));
        // Checks the outline's own count beside the shelf's titles, so that a hidden row left
        // selected in the view would be noticed.
        EXPECT_EQ(outline().numberOfSelectedRows(), row.outcome.selected.size());
        expectOutcome(row.outcome);
    }
}

} // namespace
