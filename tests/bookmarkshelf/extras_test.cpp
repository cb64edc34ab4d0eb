// What people expect of a bookmark sidebar beyond opening: search, keys, tool
// tips and a shelf that looks as it was left.
#include "bookmarkshelffixture.h"

#include "bookmarkshelf/bookmarkshelfstate.h"

#include <QLineEdit>

namespace {

using ExtrasTest = BookmarkShelfTest;

// Rows inside closed folders are not counted, so the lists expected below also check which folders
// are open.
QStringList shownRows(platform::OutlineView& outline)
{
    QStringList rows;
    for (int row = 0; row < outline.numberOfRows(); ++row)
        rows.append(outline.itemAtRow(row).data().toString());
    return rows;
}

TEST_F(ExtrasTest, SearchKeepsTheFoldersOfMatchesAndComesBack)
{
    load();
    // The columns are chosen first so that the end of the test can tell whether leaving the search
    // restores the earlier style.
    QTest::mouseClick(shelf->browserButton(), Qt::LeftButton);
    auto* search = shelf->mainView()->findChild<QLineEdit*>("_searchField");
    ASSERT_TRUE(search);
    // No title contains this text, so the match comes from XML's address; Reading and Deeper stay
    // because they lead to it.
    QTest::keyClicks(search, "w3.org");
    EXPECT_EQ(shownRows(outline()), QStringList({"Reading", "Deeper", "XML"}));
    EXPECT_TRUE(shelf->tableButton()->isSelected()) << "results show as a tree";

    // Down goes on to the results; Return opens the first.
    QTest::keyClick(search, Qt::Key_Down);
    EXPECT_TRUE(outline().hasFocus());
    EXPECT_EQ(selectedTitles(), QStringList({"Reading"}));
    // Two steps lead from Reading past Deeper to XML, the rows listed above.
    QTest::keyClick(&outline(), Qt::Key_Down);
    QTest::keyClick(&outline(), Qt::Key_Down);
    EXPECT_EQ(selectedTitles(), QStringList({"XML"}));
    QTest::keyClick(&outline(), Qt::Key_Return);
    EXPECT_EQ(browser.calls, QStringList({"tab: XML"}));

    // Titles match too, whatever their case; Escape ends the search.
    search->clear();
    QTest::keyClicks(search, "ATOM");
    EXPECT_EQ(shownRows(outline()), QStringList({"Reading", "Atom"}));
    click(atom);
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_TRUE(search->text().isEmpty());
    // The bar was filtered out by the search, so its return as the first row shows that the full
    // tree is back.
    EXPECT_EQ(shownRows(outline()).first(), "Bookmarks Bar");
    EXPECT_EQ(selectedTitles(), QStringList({"Atom"})) << "the selection survives";
    EXPECT_TRUE(shelf->browserButton()->isSelected()) << "back to the columns";
}

TEST_F(ExtrasTest, RowsTellTheirAddressAndKeysMoveThroughThem)
{
    load();
    const QModelIndex qtRow = shelf->bookmarkTreeController()->indexForObject(qt);
    EXPECT_EQ(qtRow.data(Qt::ToolTipRole).toString(), "Qt\nhttps://doc.qt.io/");

    click(bar);
    outline().setFocus();
    QTest::keyClick(&outline(), Qt::Key_Right);
    EXPECT_TRUE(outline().isItemExpanded(outline().itemAtRow(0)));
    // Qt is the next row only because Right opened the bar; with the bar closed, Down would reach
    // Reading.
    QTest::keyClick(&outline(), Qt::Key_Down);
    EXPECT_EQ(selectedTitles(), QStringList({"Qt"}));
    EXPECT_EQ(shelf->scrollView()->documentView(), shelf->bookmarkView()) << "the lower pane follows";
    QTest::keyClick(&outline(), Qt::Key_Enter);
    EXPECT_EQ(browser.calls, QStringList({"tab: Qt"}));
}

TEST_F(ExtrasTest, TheShelfComesBackAsItWasLeft)
{
    load();
    QTest::mouseClick(shelf->browserButton(), Qt::LeftButton);
    outline().expand(shelf->bookmarkTreeController()->indexForObject(reading));
    outline().expand(shelf->bookmarkTreeController()->indexForObject(deeper));
    shelf->splitView()->setSizes({400, 150});
    // QSplitter emits this signal when its handle is moved, not from setSizes(), so the test emits
    // it to stand for a person's drag.
    emit shelf->splitView()->splitterMoved(400, 1);
    // The sizes are read back because the splitter may fit the requested 400 and 150 to the space
    // it has.
    const QList<int> sizes = shelf->splitView()->sizes();
    // The window goes first, as in the fixture's destructor. With the old shelf gone too, what the
    // next load() brings back must have been kept outside both.
    window.reset();
    shelf.reset();

    load();
    // The style chosen is kept for the host, which brings it back after
    // loading; the shelf itself starts with the outline.
    EXPECT_EQ(QSettings().value("BookmarkShelf/displayStyle").toInt(), 2);
    EXPECT_TRUE(shelf->tableButton()->isSelected());
    EXPECT_FALSE(shelf->browserButton()->isSelected());
    EXPECT_EQ(shelf->tabView()->identifierOfSelectedTabViewItem(), "outline");
    EXPECT_TRUE(outline().isExpanded(shelf->bookmarkTreeController()->indexForObject(deeper)));
    // The bar was left closed, which tells a restored state from one where every folder is simply
    // opened.
    EXPECT_FALSE(outline().isExpanded(shelf->bookmarkTreeController()->indexForObject(bar)));
    EXPECT_EQ(shelf->splitView()->sizes(), sizes);
}

} // namespace
