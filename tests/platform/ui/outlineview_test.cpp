/*
 * Drives platform::OutlineView over small trees and checks its rows, selection, menus, double
 * action, cells, columns and drags. The fixture joins the view to a model, a delegate that records
 * its calls and an action target; tests act through the view's methods or through simulated input,
 * then read the view and the records. Row numbers count only the rows shown, from 0 at the top, so
 * opening or closing a folder renumbers those below it, and items are mostly looked up by title.
 * Tests that use the mouse call show() first, because they need the rows laid out on screen.
 */
#include "platform/ui/outlineview.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include "itemviewfixture.h"

#include <functional>
#include <memory>
#include <set>

#include "support/qtapplication.h"

namespace {

// Records what the view tells it and answers as its flags say. The lists grow until a test clears
// them, so a loop that counts calls per case has to clear first.
class RecordingOutlineDelegate : public QObject, public platform::OutlineViewDelegate {
public:
    struct WillDisplay {
        platform::Cell* cell;
        platform::TableColumn* column;
        // A plain index, not a persistent one: it is good only as long as the model keeps its rows
        // and columns.
        QModelIndex item;
    };

    void outlineViewWillDisplayCellForTableColumnItem(platform::OutlineView*, platform::Cell* cell,
                                                      platform::TableColumn* column, const QModelIndex& item) override
    {
        willDisplay.push_back({cell, column, item});
        if (log)
            log->append(QStringLiteral("will %1 %2").arg(column->identifier(), item.data().toString()));
    }

    void outlineViewSelectionDidChange(QObject* notificationObject) override
    {
        selectionChanges.append(notificationObject);
    }

    QMenu* outlineViewMenuForEvent(platform::OutlineView*, const platform::Event& event) override
    {
        // Recorded before the answer is chosen, so a test can count the question even when the
        // answer is null.
        menuEvents.push_back(event);
        if (!answersMenu)
            return nullptr;
        // Made without a parent: the side that asked for the menu has to delete it.
        auto* menu = new QMenu;
        menu->addAction(QStringLiteral("Open"));
        lastMenu = menu;
        return menu;
    }

    std::vector<WillDisplay> willDisplay;
    // Null unless a test wants the order of calls. The same list then goes to the RecordingCells,
    // so the delegate's lines and the cells' lines stand in it in the order they happened.
    QStringList* log = nullptr;
    QList<QObject*> selectionChanges;
    std::vector<platform::Event> menuEvents;
    bool answersMenu = true;
    // Watches without owning: it turns null when the menu is deleted, which is how a test sees
    // that the view has let it go.
    QPointer<QMenu> lastMenu;
};

// Logs each row it draws, after the view's delegate had its say.
class RecordingCell : public platform::Cell {
public:
    RecordingCell(QString name, QStringList* log)
        : _name(std::move(name))
        , _log(log)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Names the row by its title in column 0 whichever column is drawn. For the `note` column
        // of row B the line is `paint note B`, which pairs with the delegate's `will note B`.
        _log->append(QStringLiteral("paint %1 %2").arg(_name, index.siblingAtColumn(0).data().toString()));
        platform::Cell::paint(painter, option, index);
    }

private:
    QString _name;
    QStringList* _log;
};

// A model that writes dragged rows as it is told.
class DataSourceModel : public QStandardItemModel, public platform::OutlineViewDataSource {
public:
    bool outlineViewWriteItemsToPasteboard(platform::OutlineView*, const QModelIndexList& items,
                                           QMimeData* pasteboard) override
    {
        QStringList titles;
        for (const QModelIndex& item : items)
            titles.append(item.data().toString());
        // Independent of the answer, so that a test can have text written and the drag refused all
        // the same.
        if (writes)
            pasteboard->setText(titles.join(QLatin1Char('\n')));
        return answer;
    }

    bool answer = true;
    bool writes = true;
};

class OutlineViewTest : public ::testing::Test {
protected:
    OutlineViewTest()
    {
        // Commas part siblings and brackets hold children: A, B and C are at the top, a1 and a2 in
        // A, x in a2, and b1 in B.
        fillModel(model, QStringLiteral("A(a1,a2(x)),B(b1),C"));
        view.setTableColumnIdentifiers({QStringLiteral("title")});
        view.setContent(&model);
        view.setDelegate(&delegate);
        view.setTarget(&target);
        // The action is given by name. The target keeps the sender of each action in `senders`,
        // which the double click test counts.
        view.setDoubleAction("openAction");
        view.resize(320, 400);
    }

    void show()
    {
        view.show();
        // Clicks and rectangles mean little before the window is up. The ASSERT leaves only this
        // helper: the failure is recorded, but the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    QModelIndex item(const QString& title) const { return itemTitled(model, title); }

    // Goes through numberOfRows() and itemAtRow(), so a comparison with the expected titles checks
    // the count and the order together.
    QStringList shownTitles() const
    {
        QStringList titles;
        for (int row = 0; row < view.numberOfRows(); ++row)
            titles.append(view.itemAtRow(row).data().toString());
        return titles;
    }

    // The centre of a row, in the viewport's coordinates.
    QPoint rowCentre(int row) const { return view.visualRect(view.itemAtRow(row)).center(); }

    // The model, delegate and target are declared before the view. Members are destroyed in
    // reverse order, so the view goes while they still exist.
    QStandardItemModel model;
    RecordingOutlineDelegate delegate;
    ActionTarget target;
    platform::OutlineView view;
};

TEST_F(OutlineViewTest, RowsAsShownFollowExpansion)
{
    struct Case {
        const char* name;
        QStringList expanded;
        QStringList shown;
    };
    const Case cases[] = {
        {"all closed", {}, {"A", "B", "C"}},
        {"one folder open", {"A"}, {"A", "a1", "a2", "B", "C"}},
        {"nested folders open", {"A", "a2"}, {"A", "a1", "a2", "x", "B", "C"}},
        {"inner folder open in a closed one", {"a2"}, {"A", "B", "C"}},
        {"last folder open", {"B"}, {"A", "B", "b1", "C"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Starts every case from a closed tree. Otherwise A, opened by an earlier case, would
        // still show its rows in the cases that expect it closed.
        view.collapseAll();
        for (const QString& title : test.expanded)
            view.expandItem(item(title));

        EXPECT_EQ(shownTitles(), test.shown);
        // rowForItem() has to undo itemAtRow(): with A and a2 open, row 3 is x and x is row 3.
        for (int row = 0; row < test.shown.size(); ++row)
            EXPECT_EQ(view.rowForItem(item(test.shown[row])), row) << test.shown[row].toStdString();
        EXPECT_FALSE(view.itemAtRow(static_cast<int>(test.shown.size())).isValid());
        EXPECT_FALSE(view.itemAtRow(-1).isValid());
        // An item inside a closed folder exists in the model but has no row, so the answer is -1.
        // Where x is shown, the loop above has checked its row.
        if (!test.shown.contains(QStringLiteral("x"))) {
            EXPECT_EQ(view.rowForItem(item(QStringLiteral("x"))), -1);
        }
    }
    EXPECT_EQ(view.rowForItem({}), -1);
}

// Asks for rows at the far end of a long list. No time limit is set, so a lookup that grows slow
// with the number of rows shows only as a slow run.
TEST(OutlineViewRows, TenThousandRows)
{
    QStandardItemModel model;
    for (int row = 0; row < 10000; ++row)
        model.appendRow(new QStandardItem(QString::number(row)));
    platform::OutlineView view;
    view.setContent(&model);

    EXPECT_EQ(view.numberOfRows(), 10000);
    EXPECT_EQ(view.itemAtRow(9999).data().toString(), QStringLiteral("9999"));
    EXPECT_EQ(view.rowForItem(model.index(9998, 0)), 9998);

    QList<int> all;
    for (int row = 0; row < 10000; ++row)
        all.append(row);
    // The list ends with 9999, which therefore counts as the row added last and is what
    // selectedRow() returns.
    view.selectRowIndexesByExtendingSelection(all, false);
    EXPECT_EQ(view.numberOfSelectedRows(), 10000);
    EXPECT_EQ(view.selectedRow(), 9999);
}

TEST_F(OutlineViewTest, SelectedRowIsTheRowLastAdded)
{
    show();
    EXPECT_EQ(view.selectedRow(), -1);

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowCentre(2));
    EXPECT_EQ(view.selectedRow(), 2);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(0));
    EXPECT_EQ(view.selectedRow(), 0);
    // Given in ascending order, not in the order of the clicks: row 2 was clicked first.
    EXPECT_EQ(view.selectedRowIndexes(), (QList<int>{0, 2}));
    // Row 0 leaves the selection: the greatest selected row stands in.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(0));
    EXPECT_EQ(view.selectedRow(), 2);
    EXPECT_EQ(view.numberOfSelectedRows(), 1);

    // Opening A puts a1 and a2 above B, so the selected C moves from row 2 to row 4. Adding row 1,
    // which is now a1, makes {1, 4}.
    view.expandItem(item(QStringLiteral("A")));
    view.selectRowIndexesByExtendingSelection({1}, true);
    EXPECT_EQ(view.selectedRowIndexes(), (QList<int>{1, 4}));
    EXPECT_EQ(view.selectedRow(), 1);
    EXPECT_EQ(view.currentIndex(), item(QStringLiteral("a1")));
    // Its folder closes: the row is no longer shown, C (now row 2) stands in.
    view.collapseItem(item(QStringLiteral("A")));
    EXPECT_EQ(view.selectedRow(), 2);
    EXPECT_TRUE(view.isRowSelected(2));
    // Closing A may make it the current row, but it must not become selected by that.
    EXPECT_FALSE(view.isRowSelected(0));

    // Without extending, the list replaces the selection, and its last row becomes the current
    // one: row 1, which is B now that A is closed.
    view.selectRowIndexesByExtendingSelection({0, 1}, false);
    EXPECT_EQ(view.selectedRowIndexes(), (QList<int>{0, 1}));
    EXPECT_EQ(view.currentIndex(), item(QStringLiteral("B")));
    // An empty list that does not extend clears the selection.
    view.selectRowIndexesByExtendingSelection({}, false);
    EXPECT_EQ(view.selectedRow(), -1);
}

TEST_F(OutlineViewTest, TellsTheDelegateOfEverySelectionChange)
{
    view.selectRowIndexesByExtendingSelection({1}, false);
    view.selectRowIndexesByExtendingSelection({0}, true);
    // Done on the selection model and not through the view. The delegate must hear of this change
    // too, with the view as the notification's object.
    view.selectionModel()->clearSelection();
    EXPECT_EQ(delegate.selectionChanges, (QList<QObject*>{&view, &view, &view}));

    view.setDelegate(nullptr);
    view.selectRowIndexesByExtendingSelection({2}, false);
    EXPECT_EQ(delegate.selectionChanges.size(), 3);
}

TEST_F(OutlineViewTest, RowAtPoint)
{
    show();
    // rowAtPoint() takes points in the view's coordinates. The header stands above the viewport,
    // so the viewport's (5, 0) lies lower down in the view, and every point taken from a row is
    // mapped first.
    const auto inView = [&](QPoint point) { return view.viewport()->mapTo(&view, point); };
    const QRect lastRow = view.visualRect(view.itemAtRow(2));
    struct Case {
        const char* name;
        QPoint point;
        int row;
    };
    const Case cases[] = {
        {"centre of a row", inView(rowCentre(1)), 1},
        {"right end of a row", inView(QPoint(view.viewport()->width() - 1, rowCentre(1).y())), 1},
        {"first row's top edge", inView(QPoint(5, 0)), 0},
        {"below the last row", inView(QPoint(5, lastRow.bottom() + 4)), -1},
        {"over the header", view.header()->geometry().center(), -1},
        {"left of the view", QPoint(-5, inView(rowCentre(1)).y()), -1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(view.rowAtPoint(test.point), test.row);
    }
    view.hide();
    EXPECT_EQ(view.rowAtPoint(inView(rowCentre(1))), -1) << "a hidden view has no rows under a point";
}

TEST_F(OutlineViewTest, ASelectionMadeElsewhereOpensItsFolders)
{
    view.collapseAll();
    // x lies two levels down in a closed tree. Both A and a2 have to open for it to be seen, which
    // puts it at row 3.
    view.selectionModel()->select(item(QStringLiteral("x")),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(shownTitles(), QStringList({"A", "a1", "a2", "x", "B", "C"}));
    EXPECT_EQ(view.selectedRowIndexes(), QList<int>({3}));
}

TEST_F(OutlineViewTest, ClosingAFolderDeselectsTheRowsItHides)
{
    show();
    const auto arrowOf = [&](const char* title) {
        const QRect row = view.visualRect(item(QString::fromLatin1(title)));
        // An item's rectangle starts after its indentation, and the arrow stands in the last step
        // of it. Half a step left of the rectangle is the middle of the arrow.
        return QPoint(row.left() - view.indentation() / 2, row.center().y());
    };
    struct Case {
        const char* name;
        // Selected in this order: the last is the current row.
        QStringList selected;
        // Called only once the tree is open and the rows are selected, so arrowOf() measures the
        // row where it then stands.
        std::function<void()> close;
        QStringList kept;
        // A current row that gets hidden hands over to the nearest folder still shown. With x
        // current, closing a2 makes a2 current, and closing everything makes A current. The folder
        // is not selected by this.
        const char* current;
    };
    const Case cases[] = {
        {"by its arrow", {"B", "a1"}, [&] { QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, arrowOf("A")); },
         {"B"}, "A"},
        {"inside an open folder", {"a1", "x"}, [&] { view.collapseItem(item(QStringLiteral("a2"))); }, {"a1"}, "a2"},
        {"all at once", {"B", "x"}, [&] { view.collapseAll(); }, {"B"}, "A"},
        {"the folder itself stays", {"A", "a1"}, [&] { view.collapseItem(item(QStringLiteral("A"))); }, {"A"}, "A"},
        {"a shown current row stays", {"a1", "C"}, [&] { view.collapseItem(item(QStringLiteral("A"))); }, {"C"}, "C"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        view.expandAll();
        // Looked up after expandAll(), since the numbers depend on what is open. With everything
        // open B is row 4 and a1 is row 1, so the first case selects {4, 1} and a1 is current.
        QList<int> rows;
        for (const QString& title : test.selected)
            rows.append(view.rowForItem(item(title)));
        view.selectRowIndexesByExtendingSelection(rows, false);
        test.close();
        QStringList kept;
        for (int row : view.selectedRowIndexes())
            kept.append(view.itemAtRow(row).data().toString());
        EXPECT_EQ(kept, test.kept);
        // Asks the selection model as well, because a selected item inside a closed folder has no
        // row number by which the view could report it.
        EXPECT_EQ(view.selectionModel()->selectedRows().size(), test.kept.size()) << "nothing selected out of sight";
        EXPECT_EQ(view.currentIndex().data().toString(), test.current);
    }
}

TEST_F(OutlineViewTest, SecondaryClickAsksTheDelegateForAMenuAndShowsIt)
{
    show();
    const struct {
        const char* name;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {{"plain", Qt::NoModifier}, {"with Shift", Qt::ShiftModifier}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        delegate.menuEvents.clear();
        const QPoint inViewport = rowCentre(1);
        // Sent to the window and not to the widget: Qt makes the context menu event from a right
        // click while it handles the window's mouse input, and a click sent straight to a widget
        // skips that. The view is the window here, hence its coordinates.
        QTest::mouseClick(view.windowHandle(), Qt::RightButton, test.modifiers,
                          view.viewport()->mapTo(&view, inViewport));

        ASSERT_EQ(delegate.menuEvents.size(), 1u);
        EXPECT_EQ(delegate.menuEvents[0].modifierFlags, test.modifiers);
        EXPECT_EQ(delegate.menuEvents[0].globalLocation, view.viewport()->mapToGlobal(inViewport));
        EXPECT_EQ(view.rowAtPoint(view.mapFromGlobal(delegate.menuEvents[0].globalLocation)), 1);
        const QPointer<QMenu> menu = delegate.lastMenu;
        ASSERT_TRUE(menu);
        EXPECT_TRUE(menu->isVisible());

        menu->close();
        // A pending deleteLater() takes effect only in the event loop, which does not run here, so
        // this line carries it out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(menu) << "the view deletes the menu once closed";
    }
}

TEST_F(OutlineViewTest, NoMenuWhenTheDelegateHasNone)
{
    show();
    delegate.answersMenu = false;
    QTest::mouseClick(view.windowHandle(), Qt::RightButton, {}, view.viewport()->mapTo(&view, rowCentre(0)));
    // The delegate is still asked once; its null answer must not leave an empty popup on the
    // screen.
    EXPECT_EQ(delegate.menuEvents.size(), 1u);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(OutlineViewTest, KeyboardMenuBelongsToTheCurrentRow)
{
    show();
    view.setCurrentIndex(item(QStringLiteral("C")));
    // The event carries a point near the view's corner, away from row C. A menu placed by that
    // point would fail the check of the location below.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2), view.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&view, &event);

    ASSERT_EQ(delegate.menuEvents.size(), 1u);
    const QRect row = view.visualRect(item(QStringLiteral("C")));
    // The middle of the row across the whole viewport, not of the item's own rectangle, which
    // starts only after the indentation.
    const QPoint centre = QRect(0, row.top(), view.viewport()->width(), row.height()).center();
    EXPECT_EQ(delegate.menuEvents[0].globalLocation, view.viewport()->mapToGlobal(centre));
    ASSERT_TRUE(delegate.lastMenu);
    // Closed and deleted here, so that the popup does not stay open into the next test.
    delegate.lastMenu->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(OutlineViewTest, DoubleClickAndReturnSendTheDoubleAction)
{
    show();
    const QRect lastRow = view.visualRect(view.itemAtRow(2));
    const auto doubleClick = [&](QPoint point) {
        // As a person does it: the press of the first click, then the double click.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, point);
    };
    const auto press = [&](Qt::Key key, bool withCurrentRow) {
        if (withCurrentRow)
            view.setCurrentIndex(item(QStringLiteral("B")));
        else
            view.selectionModel()->clearCurrentIndex();
        QTest::keyClick(&view, key);
    };
    struct Case {
        const char* name;
        std::function<void()> gesture;
        int sends;
    };
    const Case cases[] = {
        {"double click on a folder", [&] { doubleClick(rowCentre(0)); }, 1},
        {"double click below the rows", [&] { doubleClick(QPoint(5, lastRow.bottom() + 10)); }, 0},
        {"Return with a current row", [&] { press(Qt::Key_Return, true); }, 1},
        {"Enter with a current row", [&] { press(Qt::Key_Enter, true); }, 1},
        {"Return without a current row", [&] { press(Qt::Key_Return, false); }, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        target.senders.clear();
        test.gesture();
        EXPECT_EQ(target.senders.size(), test.sends);
        // The size above and this count are both compared with the same number, so no other object
        // can be among the senders.
        EXPECT_EQ(target.senders.count(&view), test.sends) << "the view is the sender";
    }
    // Qt's tree views open a folder on a double click by default. Here A was double clicked in the
    // first case and must still be closed.
    EXPECT_FALSE(view.isItemExpanded(item(QStringLiteral("A")))) << "the double action decides what a folder does";
}

TEST_F(OutlineViewTest, DelegateSetsUpEachColumnsCellBeforeItDraws)
{
    model.setColumnCount(2);
    // The second column needs items of its own. Only the top rows get one, which is enough while
    // the folders are closed.
    for (int row = 0; row < model.rowCount(); ++row)
        model.setItem(row, 1, new QStandardItem(QStringLiteral("note")));
    view.setTableColumnIdentifiers({QStringLiteral("title"), QStringLiteral("note")});
    QStringList log;
    delegate.log = &log;
    // Each column takes over its new cell, so the cells need no other owner.
    for (platform::TableColumn* column : view.tableColumns())
        column->setDataCell(new RecordingCell(column->identifier(), &log));
    // Draws the view into a pixmap, which paints the cells without putting a window on the screen.
    view.grab();

    ASSERT_FALSE(log.isEmpty());
    ASSERT_EQ(log.size() % 2, 0);
    std::set<QString> painted;
    // Reads the log in pairs. Dropping the 5 characters of `will ` from `will title A` leaves
    // `title A`, and the next line has to be `paint title A`. A set gathers the names, since a
    // cell may be drawn more than once.
    for (qsizetype at = 0; at < log.size(); at += 2) {
        ASSERT_TRUE(log[at].startsWith(QStringLiteral("will "))) << log[at].toStdString();
        EXPECT_EQ(log[at + 1], QStringLiteral("paint ") + log[at].mid(5));
        painted.insert(log[at].mid(5));
    }
    for (const char* row : {"A", "B", "C"}) {
        EXPECT_TRUE(painted.count(QStringLiteral("title %1").arg(row))) << row;
        EXPECT_TRUE(painted.count(QStringLiteral("note %1").arg(row))) << row;
    }
    for (const RecordingOutlineDelegate::WillDisplay& call : delegate.willDisplay) {
        // The cell the delegate gets is the very one that draws, so what it sets there shows. The
        // item is the row's index in column 0, for the `note` column too.
        EXPECT_EQ(call.cell, call.column->dataCell());
        EXPECT_EQ(call.item.column(), 0);
    }
}

TEST_F(OutlineViewTest, TableColumnsAndTheirCells)
{
    view.setTableColumnIdentifiers({QStringLiteral("title"), QStringLiteral("date")});
    EXPECT_EQ(view.tableColumnIdentifiers(), (QStringList{"title", "date"}));
    platform::TableColumn* date = view.tableColumnWithIdentifier(QStringLiteral("date"));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->columnIndex(), 1);
    EXPECT_EQ(date->outlineView(), &view);
    EXPECT_EQ(view.tableColumnWithIdentifier(QStringLiteral("none")), nullptr);

    // A column has a cell before anybody sets one. The pointer turns null when that cell is
    // deleted.
    const QPointer<platform::Cell> first = date->dataCell();
    ASSERT_TRUE(first);
    auto* second = new platform::BrowserCell;
    date->setDataCell(second);
    EXPECT_EQ(date->dataCell(), second);
    EXPECT_EQ(second->parent(), date);
    // No events are processed since the change, so the old cell must be deleted at once and not by
    // a pending deleteLater(). The same holds for the column replaced below.
    EXPECT_FALSE(first) << "the column lets its previous cell go";

    const QPointer<platform::TableColumn> replaced = date;
    view.setTableColumnIdentifiers({QStringLiteral("title")});
    EXPECT_FALSE(replaced);
    view.grab(); // no painter of the old column is left behind
}

TEST_F(OutlineViewTest, OutlineColumnWidth)
{
    const QString longTitle(120, QLatin1Char('w'));
    // The long title goes inside C, so the contents become wider than the view only when C opens.
    model.item(2)->appendRow(new QStandardItem(longTitle));
    view.resize(200, 300);
    show();

    const struct {
        const char* name;
        bool autoresizes;
    } cases[] = {{"fixed", false}, {"fitting its rows", true}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        view.collapseAll();
        view.setAutoresizesOutlineColumn(test.autoresizes);
        view.expandItem(item(QStringLiteral("C")));
        const int viewportWidth = view.viewport()->width();
        if (test.autoresizes) {
            // The column may be fitted later, from the event loop, so the test waits for it.
            EXPECT_TRUE(waitUntil([&] { return view.columnWidth(0) > viewportWidth; }));
        } else {
            QCoreApplication::processEvents();
            EXPECT_EQ(view.columnWidth(0), viewportWidth);
            // The new size stays in force for the next case, which reads the viewport's width
            // afresh.
            view.resize(260, 300);
            QCoreApplication::processEvents();
            EXPECT_EQ(view.columnWidth(0), view.viewport()->width()) << "it still fills the view";
        }
    }
}

TEST_F(OutlineViewTest, DragPasteboard)
{
    // Model and data source in one object: no data source is set apart, so the view has to find it
    // in its content.
    DataSourceModel source;
    fillModel(source, QStringLiteral("A,B,C"));
    view.setContent(&source);
    const QModelIndexList items = {source.index(0, 0), source.index(2, 0)};
    struct Case {
        const char* name;
        bool answer;
        bool writes;
        // True only if the source both agrees and has written something; otherwise the view
        // returns null. In the refused case the text has been written and is still dropped.
        bool pasteboard;
    };
    const Case cases[] = {
        {"written", true, true, true},
        {"nothing written", true, false, false},
        {"refused", false, true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        source.answer = test.answer;
        source.writes = test.writes;
        // The caller owns the pasteboard that comes back.
        const std::unique_ptr<QMimeData> pasteboard(view.pasteboardForDraggingItems(items));
        ASSERT_EQ(pasteboard != nullptr, test.pasteboard);
        if (pasteboard) {
            EXPECT_EQ(pasteboard->text(), QStringLiteral("A\nC"));
        }
    }

    // Without a data source, the model's own drag data.
    view.setContent(&model);
    const std::unique_ptr<QMimeData> pasteboard(view.pasteboardForDraggingItems({item(QStringLiteral("B"))}));
    ASSERT_NE(pasteboard, nullptr);
    EXPECT_EQ(pasteboard->formats(), model.mimeTypes());
}

TEST(OutlineViewContent, SharesTheControllersSelection)
{
    QStandardItemModel controller;
    fillModel(controller, QStringLiteral("A,B,C"));
    QItemSelectionModel shared(&controller);
    // The controller offers its selection model through a dynamic property, held as a QObject
    // pointer. It has to be there before setContent(), which looks for it.
    controller.setProperty("selectionModel", QVariant::fromValue<QObject*>(&shared));
    RecordingOutlineDelegate delegate;

    auto view = std::make_unique<platform::OutlineView>();
    view->setDelegate(&delegate);
    view->setContent(&controller);
    EXPECT_EQ(view->content(), &controller);
    EXPECT_EQ(view->model(), &controller);
    ASSERT_EQ(view->selectionModel(), &shared);

    view->selectRowIndexesByExtendingSelection({1}, false);
    EXPECT_TRUE(shared.isSelected(controller.index(1, 0)));
    // Another view changes the shared selection.
    shared.select(controller.index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(view->selectedRow(), 2);
    // One change came through the view and one from outside. Taking over the shared selection
    // model must not count as a change itself.
    EXPECT_EQ(delegate.selectionChanges.size(), 2);

    view.reset();
    EXPECT_TRUE(shared.isSelected(controller.index(2, 0))) << "the shared selection outlives the view";
}

TEST(CellTest, DrawsItsTextInItsOwnFont)
{
    QStandardItemModel model;
    // The icon is 64 pixels high and the model's font 60, so either of them would push the height
    // well over the limit of 30 checked below.
    auto* row = new QStandardItem(QIcon(QPixmap(64, 64)), QStringLiteral("Title"));
    QFont huge;
    huge.setPixelSize(60);
    row->setFont(huge);
    model.appendRow(row);
    platform::Cell cell;
    QFont small;
    small.setPixelSize(10);
    cell.setFont(small);

    const QStyleOptionViewItem option;
    const QSize size = cell.sizeHint(option, model.index(0, 0));
    // Neither the model's font nor its icon.
    EXPECT_LT(size.height(), 30);
    // The 20 pixels leave room for margins but not for the icon.
    EXPECT_LT(size.width(), QFontMetrics(small).horizontalAdvance(QStringLiteral("Title")) + 20);

    QFont large;
    large.setPixelSize(30);
    cell.setFont(large);
    // The larger font has to raise the height, so a hint that ignores the cell's font fails here.
    EXPECT_GE(cell.sizeHint(option, model.index(0, 0)).height(), QFontMetrics(large).height());
}

} // namespace
