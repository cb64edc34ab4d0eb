/*
 * Tests the column browser on a small tree of titled rows, mostly through a fixture that joins it
 * to a model, a recording delegate and an action target. Making an item current opens the columns
 * along its path, and drawing them calls the delegate with a cell for each row. The tests then
 * compare cells, pixels, frames and sent actions with what the tree predicts. Tests that draw or
 * send input show the window first. The last test uses no fixture, because it supplies a selection
 * model from outside.
 */
#include "platform/ui/columnbrowser.h"

#include "platform/ui/cell.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include "itemviewfixture.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace {

using RowColumn = std::pair<int, int>;

// Keeps the latest cell announced for each place. The pointers are borrowed, and an entry stays in
// the map after its row is gone.
class RecordingBrowserDelegate : public QObject, public platform::ColumnBrowserDelegate {
public:
    void browserWillDisplayCellAtRowColumn(platform::ColumnBrowser*, platform::Cell* cell, int row,
                                           int column) override
    {
        cells[{row, column}] = cell;
        // One cell alone gets the image, so a test can tell whether it leaks into other rows.
        // Until a test sets firstImage, it is a null icon.
        if (row == 0 && column == 0)
            cell->setImage(firstImage);
    }

    std::map<RowColumn, platform::Cell*> cells;
    QIcon firstImage;
};

QIcon solidImage(const QColor& color)
{
    QPixmap pixmap(64, 64);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// The tree has A, B and C at the top, a1 and a2 under A, x and y under a2, and b1 under B. That
// gives a path three columns deep and, in C, a row without children.
class ColumnBrowserTest : public ::testing::Test {
protected:
    ColumnBrowserTest()
    {
        fillModel(model, QStringLiteral("A(a1,a2(x,y)),B(b1),C"));
        browser.setContent(&model);
        browser.setDelegate(&delegate);
        browser.setTarget(&target);
        browser.setDoubleAction("openAction");
        browser.resize(1000, 300);
    }

    // Waits until the window is exposed, so that geometry and input are ready for the test.
    void show()
    {
        browser.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
    }

    QModelIndex item(const QString& title) const { return itemTitled(model, title); }

    void setCurrent(const QString& title)
    {
        // Goes through the selection model, as another view would, rather than through a call on
        // the browser.
        browser.selectionModel()->setCurrentIndex(item(title), QItemSelectionModel::ClearAndSelect);
    }

    // The columns shown, left to right.
    QList<QListView*> columns() const
    {
        QList<QListView*> shown;
        // The search stays at direct children, so a list nested inside a column is not taken for a
        // column.
        for (QListView* column : browser.viewport()->findChildren<QListView*>(Qt::FindDirectChildrenOnly)) {
            if (!column->isHidden())
                shown.append(column);
        }
        // findChildren does not promise an order by position, so the columns are sorted by their
        // left edges.
        std::sort(shown.begin(), shown.end(), [](QListView* a, QListView* b) { return a->x() < b->x(); });
        return shown;
    }

    // Members are destroyed in reverse order: the browser goes first, while the model, delegate
    // and target it was given still exist.
    QStandardItemModel model;
    RecordingBrowserDelegate delegate;
    ActionTarget target;
    platform::ColumnBrowser browser;
};

TEST_F(ColumnBrowserTest, SelectedRowInColumnFollowsTheCurrentRow)
{
    struct Case {
        const char* name;
        QString current;
        // A column past the current path expects -1. For y the path is A, a2, y, which are rows 0,
        // 1 and 1, and column 3 has none.
        QList<int> rows; // in columns 0 to 3
    };
    const Case cases[] = {
        {"nothing current", {}, {-1, -1, -1, -1}},
        {"top-level row", "B", {1, -1, -1, -1}},
        {"deep row", "y", {0, 1, 1, -1}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        if (test.current.isEmpty())
            browser.selectionModel()->clearCurrentIndex();
        else
            setCurrent(test.current);
        for (int column = 0; column < test.rows.size(); ++column)
            EXPECT_EQ(browser.selectedRowInColumn(column), test.rows[column]) << "column " << column;
        // A column number below the range gives -1 too, rather than failing.
        EXPECT_EQ(browser.selectedRowInColumn(-1), -1);
    }
}

// Follows cells through drawing, redrawing, and rows being inserted and removed. What must hold is
// that a cell belongs to its item and not to a row number.
TEST_F(ColumnBrowserTest, DelegateSetsUpEachRowsOwnCell)
{
    show();
    setCurrent(QStringLiteral("a2"));
    // a2 has children, so making it current shows the top level, A's children and a2's children.
    ASSERT_EQ(columns().size(), 3);
    // grab draws at once, and the drawing is what makes the browser call the delegate.
    browser.grab();

    // Top level: A B C; A's children: a1 a2; a2's children: x y.
    const std::map<RowColumn, platform::Cell*> first = delegate.cells;
    std::vector<RowColumn> drawn;
    for (const auto& [place, cell] : first)
        drawn.push_back(place);
    // The map sorts by row and then column, so row 0 of all three columns comes first. Row 2
    // exists in the top level alone, since the other two columns have two rows each.
    EXPECT_EQ(drawn, (std::vector<RowColumn>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}}));
    std::set<platform::Cell*> distinct;
    for (const auto& [place, cell] : first) {
        EXPECT_EQ(cell, browser.cellAtRowColumn(place.first, place.second));
        EXPECT_NE(dynamic_cast<platform::BrowserCell*>(cell), nullptr);
        distinct.insert(cell);
    }
    // Two places sharing a cell would make the set smaller than the map.
    EXPECT_EQ(distinct.size(), first.size()) << "each row has a cell of its own";
    EXPECT_EQ(browser.cellForIndex(item(QStringLiteral("y"))), first.at({1, 2}));
    EXPECT_EQ(browser.cellAtRowColumn(0, 3), nullptr);
    EXPECT_EQ(browser.cellAtRowColumn(5, 0), nullptr);

    // Emptying the map shows that the second drawing calls the delegate again for every row, and
    // with the same cells.
    delegate.cells.clear();
    browser.grab();
    EXPECT_EQ(delegate.cells, first) << "the rows keep their cells";

    // Rows move down and up again: each keeps its cell; B goes, and its cell with it.
    model.insertRow(0, new QStandardItem(QStringLiteral("Z")));
    // Z at the top moves A, B and C from rows 0, 1 and 2 to 1, 2 and 3.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(browser.cellAtRowColumn(row + 1, 0), first.at({row, 0})) << "row " << row;
    // A QPointer becomes null when its object is destroyed, so the end of B's cell can be seen
    // without touching freed memory.
    const QPointer<platform::Cell> cellOfB = first.at({1, 0});
    // B is at row 2 while Z is above it. Removing Z afterwards leaves A at row 0 and C, once at
    // row 2, at row 1.
    model.removeRow(2);
    model.removeRow(0);
    EXPECT_FALSE(cellOfB);
    EXPECT_EQ(browser.cellAtRowColumn(0, 0), first.at({0, 0}));
    EXPECT_EQ(browser.cellAtRowColumn(1, 0), first.at({2, 0}));
}

TEST_F(ColumnBrowserTest, BrowserCellDrawsItsImageAndAnArrowForFolders)
{
    show();
    // Set after show; the grab below draws again, and the delegate then hands this image to A's
    // cell.
    delegate.firstImage = solidImage(Qt::red);
    QListView* column = columns().value(0);
    ASSERT_NE(column, nullptr);
    const QImage image = column->viewport()->grab().toImage();

    // QRect's right and bottom are the last pixels inside it, hence the inclusive loops.
    const auto countPixels = [&](const QRect& area, const std::function<bool(QColor)>& wanted) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                count += wanted(image.pixelColor(x, y)) ? 1 : 0;
        }
        return count;
    };
    // The strip is 12 pixels wide at the right end of the row. For a row covering x 0 to 199,
    // right() is 199 and the strip covers 187 to 198.
    const auto arrowArea = [&](const QString& title) {
        const QRect row = column->visualRect(item(title));
        return QRect(row.right() - 12, row.top(), 12, row.height());
    };
    // Takes the strip's top left pixel as the background and counts what differs from it, so the
    // test needs no knowledge of the theme's colours. The arrow must not reach that corner.
    const auto inked = [&](const QString& title) {
        const QColor background = image.pixelColor(arrowArea(title).topLeft());
        return countPixels(arrowArea(title), [&](QColor pixel) { return pixel != background; });
    };
    EXPECT_GT(inked(QStringLiteral("A")), 0) << "A has children";
    EXPECT_EQ(inked(QStringLiteral("C")), 0) << "C has none";

    const QRect rowA = column->visualRect(item(QStringLiteral("A")));
    const QRect leftOfA(rowA.left(), rowA.top(), rowA.height() + 4, rowA.height());
    // The limits leave room for slight changes of colour when the icon is scaled and drawn.
    const auto red = [](QColor pixel) { return pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60; };
    EXPECT_GT(countPixels(leftOfA, red), 100);
    const QRect rowB = column->visualRect(item(QStringLiteral("B")));
    EXPECT_EQ(countPixels(rowB, red), 0) << "only A's cell was given the image";
}

TEST_F(ColumnBrowserTest, DoubleClickAndReturnInAColumnSendTheDoubleAction)
{
    show();
    QListView* column = columns().value(0);
    ASSERT_NE(column, nullptr);
    const QRect lastRow = column->visualRect(item(QStringLiteral("C")));
    // Keys go to the column itself, while the mouse gestures go to its viewport, where a scroll
    // area receives them.
    const auto press = [&](Qt::Key key, bool withCurrentRow) {
        if (withCurrentRow)
            setCurrent(QStringLiteral("B"));
        else
            browser.selectionModel()->clearCurrentIndex();
        QTest::keyClick(column, key);
    };
    struct Case {
        const char* name;
        std::function<void()> gesture;
        int sends;
    };
    // C is the last top-level row, so 40 pixels below its centre lies past the rows as long as a
    // row is less than 80 pixels high.
    const Case cases[] = {
        {"double click on a row",
         [&] { QTest::mouseDClick(column->viewport(), Qt::LeftButton, {}, lastRow.center()); }, 1},
        {"double click below the rows",
         [&] { QTest::mouseDClick(column->viewport(), Qt::LeftButton, {}, lastRow.center() + QPoint(0, 40)); }, 0},
        {"Return with a current row", [&] { press(Qt::Key_Return, true); }, 1},
        {"Enter with a current row", [&] { press(Qt::Key_Enter, true); }, 1},
        {"Return without a current row", [&] { press(Qt::Key_Return, false); }, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        target.senders.clear();
        test.gesture();
        // The total and the browser's own count must agree, which rules out a second action sent
        // by the column.
        EXPECT_EQ(target.senders.size(), test.sends);
        EXPECT_EQ(target.senders.count(&browser), test.sends) << "the browser is the sender";
    }
}

TEST_F(ColumnBrowserTest, BorderType)
{
    browser.setBorderType(0);
    EXPECT_EQ(browser.frameShape(), QFrame::NoFrame);
    // The columns for this path open after the border was set, so the frameless style has to reach
    // them as well.
    setCurrent(QStringLiteral("a2"));
    for (QListView* column : columns())
        EXPECT_EQ(column->frameShape(), QFrame::NoFrame);
    browser.setBorderType(1);
    EXPECT_EQ(browser.frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(browser.borderType(), 1);
}

TEST(ColumnBrowserContent, SharesTheControllersSelection)
{
    QStandardItemModel controller;
    qsizetype at = 0;
    appendRows(controller.invisibleRootItem(), QStringLiteral("A(a1,a2),B"), at);
    QItemSelectionModel shared(&controller);
    // Stored as a plain QObject pointer under this property name, and set before setContent, after
    // which the browser must use this selection model.
    controller.setProperty("selectionModel", QVariant::fromValue<QObject*>(&shared));

    auto browser = std::make_unique<platform::ColumnBrowser>();
    browser->setContent(&controller);
    EXPECT_EQ(browser->content(), &controller);
    ASSERT_EQ(browser->selectionModel(), &shared);

    // Another view makes a2 current.
    const QModelIndex a2 = controller.index(1, 0, controller.index(0, 0));
    shared.setCurrentIndex(a2, QItemSelectionModel::ClearAndSelect);
    // a2 is row 1 under A, which is row 0, so a change made outside the browser shows in both
    // columns.
    EXPECT_EQ(browser->selectedRowInColumn(0), 0);
    EXPECT_EQ(browser->selectedRowInColumn(1), 1);

    // Destroys the browser while the controller and the selection are still alive; it must not
    // delete a selection model it was lent.
    browser.reset();
    EXPECT_EQ(shared.currentIndex(), a2) << "the shared selection outlives the browser";
}

} // namespace
