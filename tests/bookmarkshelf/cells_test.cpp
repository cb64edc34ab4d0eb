// Icons in both views, and bookmarks dragged out.
#include "bookmarkshelffixture.h"

#include "platform/ui/cell.h"
#include "platform/ui/pasteboard.h"
#include "utility/appkit/bkimagetextfieldcell.h"

#include <QHash>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>

namespace {

QIcon solid(const QColor& colour)
{
    // One flat colour lets a single pixel identify the icon; the tests sample (8, 8), the middle
    // of the 16 by 16 image.
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Whether a row of a view's grab shows the colour near its left end, where
// the cell draws the image.
bool rowShows(const QImage& image, const QRect& row, const QColor& colour)
{
    // The scan follows the row's centre line for at most 40 pixels and needs an exact match, so it
    // suits icons that are drawn untinted.
    for (int x = row.left(); x < row.left() + 40 && x < image.width(); ++x) {
        if (image.pixelColor(x, row.center().y()) == colour)
            return true;
    }
    return false;
}

// The base constructor has already made the bookmarks, so the icons are in place before a test
// calls load(). Mark, RSS and the deeper bookmarks get none; the tests use Mark and RSS for the
// case without an icon.
class CellsTest : public BookmarkShelfTest {
protected:
    CellsTest()
    {
        bar->setIcon(solid(Qt::red));
        reading->setIcon(solid(Qt::green));
        news->setIcon(solid(Qt::blue));
        qt->setIcon(solid(Qt::magenta));
        wiki->setIcon(solid(Qt::cyan));
    }

    // The node of a bookmark's row, as the outline hands items out.
    QModelIndex item(QObject* bookmark) { return shelf->bookmarkTreeController()->indexForObject(bookmark); }
};

TEST_F(CellsTest, TheOutlineDrawsEachBookmarksIcon)
{
    load();
    // Called for its side effect: it opens the bar's folder, so that the rows of Qt and Wiki are
    // on screen when the viewport is grabbed.
    rowOf(qt);
    const QImage image = outline().viewport()->grab().toImage();
    const struct {
        TestBookmark* bookmark;
        QColor colour;
    } rows[] = {{bar, Qt::red}, {qt, Qt::magenta}, {wiki, Qt::cyan}, {reading, Qt::green}, {news, Qt::blue}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bookmark->title.toStdString());
        EXPECT_TRUE(rowShows(image, outline().visualRect(item(row.bookmark)), row.colour));
    }
}

TEST_F(CellsTest, TheOutlineSetsOnlyTheTitleColumnsImageOfItsOwnRows)
{
    load();
    platform::TableColumn* title = outline().tableColumnWithIdentifier("title");
    ASSERT_TRUE(title);
    EXPECT_TRUE(qobject_cast<BKImageTextFieldCell*>(title->dataCell())) << "the image cell replaced the text cell";

    // A cell of the test's own is passed straight to the shelf's method, so the result comes from
    // that call and not from painting.
    platform::Cell cell;
    const QIcon earlier = solid(Qt::yellow);
    // The cell is reset to yellow before each call, so yellow afterwards means the call left the
    // image alone.
    const auto after = [&](auto&& display) {
        cell.setImage(earlier);
        display();
        return cell.image().pixmap(16).toImage().pixelColor(8, 8);
    };
    EXPECT_EQ(after([&] { shelf->outlineViewWillDisplayCellForTableColumnItem(&outline(), &cell, title, item(qt)); }),
              QColor(Qt::magenta));
    // Without an icon the cell keeps what it had.
    EXPECT_EQ(after([&] { shelf->outlineViewWillDisplayCellForTableColumnItem(&outline(), &cell, title, item(rss)); }),
              QColor(Qt::yellow));
    // From here each call differs from the magenta one above in a single argument: a foreign
    // outline, a column that is not the title's, and lastly an invalid item. Each must leave the
    // cell untouched.
    platform::OutlineView otherOutline;
    platform::TableColumn otherColumn("address", &outline());
    EXPECT_EQ(after([&] { shelf->outlineViewWillDisplayCellForTableColumnItem(&otherOutline, &cell, title, item(qt)); }),
              QColor(Qt::yellow));
    EXPECT_EQ(after([&] { shelf->outlineViewWillDisplayCellForTableColumnItem(&outline(), &cell, &otherColumn, item(qt)); }),
              QColor(Qt::yellow));
    EXPECT_EQ(after([&] { shelf->outlineViewWillDisplayCellForTableColumnItem(&outline(), &cell, title, QModelIndex()); }),
              QColor(Qt::yellow));
}

TEST_F(CellsTest, TheColumnBrowserWalksTheSelectedPathForEachIcon)
{
    load();
    // Style 2 is the column browser.
    shelf->setDisplayStyle(2);
    platform::ColumnBrowser* columns = shelf->browser();
    BKTreeController* controller = shelf->bookmarkTreeController();
    // The answer is 0 even for column 0, which has three top-level rows, so this method must not
    // be relied on for the real number of rows.
    EXPECT_EQ(shelf->browserNumberOfRowsInColumn(columns, 0), 0);
    EXPECT_EQ(shelf->browserNumberOfRowsInColumn(columns, 5), 0);

    platform::Cell cell;
    // There are three outcomes: yellow when the call changed nothing, an invalid colour when it
    // cleared the image, and otherwise the colour of the icon it set.
    const auto imageAt = [&](int row, int column) -> QColor {
        cell.setImage(solid(Qt::yellow));
        shelf->browserWillDisplayCellAtRowColumn(columns, &cell, row, column);
        return cell.image().isNull() ? QColor() : cell.image().pixmap(16).toImage().pixelColor(8, 8);
    };
    // Column 0: the top level in "index" order.
    EXPECT_EQ(imageAt(0, 0), QColor(Qt::red));
    EXPECT_EQ(imageAt(1, 0), QColor(Qt::green));
    EXPECT_EQ(imageAt(2, 0), QColor(Qt::blue));
    EXPECT_EQ(imageAt(3, 0), QColor(Qt::yellow)) << "past the end: unchanged";
    EXPECT_EQ(imageAt(0, 1), QColor(Qt::yellow)) << "nothing selected in column 0";

    // Selecting the bar makes its children column 1: Qt, Wiki and Mark at rows 0, 1 and 2. Column
    // 2 stays without a parent until something in column 1 is selected.
    controller->selectionModel()->setCurrentIndex(item(bar), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(imageAt(1, 1), QColor(Qt::cyan));
    // Unlike the outline, which keeps the cell's earlier image, the column browser clears it for a
    // bookmark without an icon.
    EXPECT_EQ(imageAt(2, 1), QColor()) << "no icon: none";
    EXPECT_EQ(imageAt(0, 2), QColor(Qt::yellow)) << "nothing selected in column 1";
    controller->selectionModel()->setCurrentIndex(item(qt), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(imageAt(0, 2), QColor(Qt::yellow)) << "a page has no children";

    // And drawn: the columns of the selected path show their icons.
    QApplication::processEvents();
    const QList<QAbstractItemView*> lists = columnLists();
    ASSERT_GE(lists.size(), 2);
    const QImage top = lists[0]->viewport()->grab().toImage();
    // Reading and Wiki are sampled because they lie off the selected path of the bar and Qt; the
    // icon of a selected row is drawn tinted and would not match exactly.
    EXPECT_TRUE(rowShows(top, lists[0]->visualRect(item(reading)), Qt::green));
    const QImage second = lists[1]->viewport()->grab().toImage();
    EXPECT_TRUE(rowShows(second, lists[1]->visualRect(item(wiki)), Qt::cyan));
}

TEST_F(CellsTest, TheColumnsOfASearchShowTheIconsOfTheirOwnRows)
{
    // Every bookmark a colour of its own.
    QHash<const QObject*, QColor> colours;
    // Eleven bookmarks in steps of 30 take the hues 0 to 300, which stay distinct and below the
    // limit of 359.
    int hue = 0;
    for (TestBookmark* bookmark : {bar, qt, wiki, mark, reading, rss, atom, deeper, xml, news, daily}) {
        // The detour through rgb() stores the colour in RGB form. QColor's comparison also looks
        // at the form, and pixelColor() answers in RGB, so an HSV colour would not compare equal.
        colours.insert(bookmark, QColor::fromRgb(QColor::fromHsv(hue, 255, 255).rgb()));
        bookmark->setIcon(solid(colours[bookmark]));
        hue += 30;
    }
    load();
    auto* search = shelf->mainView()->findChild<QLineEdit*>("_searchField");
    ASSERT_TRUE(search);
    BKTreeController* controller = shelf->bookmarkTreeController();
    // A search shifts rows away from their "index". With "atom", Atom has index 1 but is row 0 of
    // Reading's column, so an icon looked up by the unfiltered position would be that of RSS. The
    // empty text checks the whole tree again.
    const struct {
        const char* text;
        // Clicked in the columns, one a column.
        QList<TestBookmark*> path;
    } cases[] = {
        {"w3.org", {reading, deeper}},
        {"daily", {news}},
        {"atom", {reading}},
        {"", {reading, deeper}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        search->clear();
        QTest::keyClicks(search, row.text);
        // Typing a search switches to the outline, so the columns have to be chosen again for each
        // case.
        QTest::mouseClick(shelf->browserButton(), Qt::LeftButton);
        clickInColumns(row.path);
        // The last folder's column too.
        ASSERT_TRUE(waitUntil([&] { return columnLists().size() > row.path.size(); }));
        const QList<QAbstractItemView*> lists = columnLists();
        // The bound is inclusive because each clicked folder opens one more column: a path of two
        // folders shows three columns.
        for (int column = 0; column <= row.path.size(); ++column) {
            // Drawn, so that each row's cell was set up; a selected row's
            // icon is drawn tinted, so the cell's own image is compared.
            QAbstractItemView* list = lists[column];
            list->viewport()->grab();
            for (int at = 0; at < controller->rowCount(list->rootIndex()); ++at) {
                const QModelIndex index = controller->index(at, 0, list->rootIndex());
                const QObject* bookmark = controller->nodeForIndex(index)->observedObject();
                const QIcon image = shelf->browser()->cellForIndex(index)->image();
                EXPECT_EQ(image.pixmap(16).toImage().pixelColor(8, 8), colours.value(bookmark))
                    << "column " << column << ", " << index.data().toString().toStdString();
            }
        }
    }
}

TEST_F(CellsTest, DraggedBookmarksBecomeAddressesWithTitles)
{
    load();
    TestBookmark* untitled = make("", 3, bar)->page(TNBookmarkTypeHTML, "https://untitled.example/");
    untitled->title = QString();
    TestBookmark* broken = make("Broken", 4, bar)->page(TNBookmarkTypeHTML, "https://exa mple.org/");
    TestBookmark* folderOnly = make("Folder", 5, bar)->folder(TNBookmarkTypeFolder);
    // The three bookmarks above were added after load(), so the controller's content is prepared
    // again before their rows are looked up.
    shelf->bookmarkTreeController()->prepareContent();

    // The result owns the pasteboard; a null one means that the outline refused the drag.
    const auto drag = [&](const QList<QObject*>& bookmarks) {
        QModelIndexList items;
        for (QObject* bookmark : bookmarks) {
            rowOf(bookmark);
            items.append(item(bookmark));
        }
        return std::unique_ptr<QMimeData>(outline().pasteboardForDraggingItems(items));
    };

    // The second has no title: the first and the third.
    const auto pasteboard = drag({qt, untitled, atom});
    ASSERT_TRUE(pasteboard);
    EXPECT_TRUE(pasteboard->hasFormat(WebURLsWithTitlesPboardType));
    for (const char* format : {"text/uri-list", "text/x-moz-url", "text/plain"})
        EXPECT_TRUE(pasteboard->hasFormat(format)) << format;
    // Reading the addresses back checks that both lists skip the same bookmark and so still pair
    // up.
    const platform::URLsWithTitles written = platform::readURLsAndTitlesFromPasteboard(pasteboard.get());
    EXPECT_EQ(written.urls, QList<QUrl>({QUrl("https://doc.qt.io/"), QUrl("https://atom.example/")}));
    EXPECT_EQ(written.titles, QStringList({"Qt", "Atom"}));
    EXPECT_EQ(pasteboard->text(), "https://doc.qt.io/\nhttps://atom.example/\n");

    // Addresses that do not parse are left out ("%s" is no escape).
    const auto parsed = drag({broken, wiki, rss});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(platform::readURLsAndTitlesFromPasteboard(parsed.get()).titles, QStringList({"RSS"}));

    // The folder has a title but was given no address, and the untitled page has the reverse, so
    // neither qualifies.
    EXPECT_FALSE(drag({folderOnly, untitled})) << "nothing with both address and title: no drag";
    EXPECT_FALSE(drag({broken})) << "nothing that parses: no drag";
}

} // namespace
