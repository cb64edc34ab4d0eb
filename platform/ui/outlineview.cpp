#include "platform/ui/outlineview.h"

#include "platform/ui/itemviewcontent.h"
#include "platform/ui/targetaction.h"

#include <QDrag>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include <algorithm>
#include <memory>
#include <utility>

namespace platform {

namespace {

// The widest a drag image of a row gets.
constexpr int dragImageMaxWidth = 240;

// Draws a column's rows with the column's data cell, letting the view's
// delegate set the cell up for each row first.
class ColumnPainter : public QStyledItemDelegate {
public:
    explicit ColumnPainter(TableColumn* column)
        : QStyledItemDelegate(column)
        , _column(column)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        OutlineView* view = _column->outlineView();
        if (auto* delegate = dynamic_cast<OutlineViewDelegate*>(view->delegateObject()))
            delegate->outlineViewWillDisplayCellForTableColumnItem(view, _column->dataCell(), _column,
                                                                   index.siblingAtColumn(0));
        // Asked again: the delegate may have given the column another cell.
        if (Cell* cell = _column->dataCell())
            cell->paint(painter, option, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        Cell* cell = _column->dataCell();
        return cell ? cell->sizeHint(option, index) : QStyledItemDelegate::sizeHint(option, index);
    }

private:
    TableColumn* _column;
};

// The first row shown, or an invalid index when no row is.
QModelIndex firstShownItem(const QTreeView& view)
{
    const QAbstractItemModel* model = view.model();
    if (!model)
        return {};
    const QModelIndex root = view.rootIndex();
    const int count = model->rowCount(root);
    for (int row = 0; row < count; ++row) {
        if (!view.isRowHidden(row, root))
            return model->index(row, 0, root);
    }
    return {};
}

// Calls visit(row, item) for the rows as shown, top to bottom, until it
// answers false. indexBelow starts its search where the last one ended, so a
// whole walk stays linear.
template <typename Visit>
void forEachShownRow(const QTreeView& view, Visit visit)
{
    int row = 0;
    for (QModelIndex item = firstShownItem(view); item.isValid(); item = view.indexBelow(item), ++row) {
        if (!visit(row, item))
            return;
    }
}

// Sibling rows that follow each other become one range, so that selecting
// thousands of rows leaves a selection that is quick to ask.
QItemSelection selectionOfItems(const QModelIndexList& items)
{
    QItemSelection selection;
    QModelIndex first;
    QModelIndex last;
    for (const QModelIndex& item : items) {
        if (last.isValid() && item.parent() == last.parent() && item.row() == last.row() + 1) {
            last = item;
            continue;
        }
        if (first.isValid())
            selection.append(QItemSelectionRange(first, last));
        first = last = item;
    }
    if (first.isValid())
        selection.append(QItemSelectionRange(first, last));
    return selection;
}

// Off: the outline column fills the view and no more; on: it is as wide as
// its rows, which grow as folders open.
void fitOutlineColumn(QHeaderView* header, bool autoresizes)
{
    if (header->count() == 0)
        return;
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, autoresizes ? QHeaderView::ResizeToContents : QHeaderView::Stretch);
}

} // namespace

// TableColumn

TableColumn::TableColumn(QString identifier, OutlineView* outlineView)
    : QObject(outlineView)
    , _identifier(std::move(identifier))
    , _outlineView(outlineView)
    , _dataCell(new Cell(this))
{
}

void TableColumn::setDataCell(Cell* cell)
{
    if (cell == _dataCell)
        return;
    Cell* previous = _dataCell;
    _dataCell = cell;
    if (cell)
        cell->setParent(this);
    if (previous && previous->parent() == this)
        delete previous;
}

int TableColumn::columnIndex() const
{
    const std::vector<TableColumn*>& columns = _outlineView->tableColumns();
    const auto found = std::find(columns.begin(), columns.end(), this);
    return found == columns.end() ? -1 : static_cast<int>(found - columns.begin());
}

// OutlineViewDelegate

void OutlineViewDelegate::outlineViewWillDisplayCellForTableColumnItem(OutlineView*, Cell*, TableColumn*,
                                                                       const QModelIndex&)
{
}

void OutlineViewDelegate::outlineViewSelectionDidChange(QObject*) {}

QMenu* OutlineViewDelegate::outlineViewMenuForEvent(OutlineView*, const Event&)
{
    return nullptr;
}

// OutlineView

OutlineView::OutlineView(QWidget* parent)
    : QTreeView(parent)
{
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setUniformRowHeights(true);
    // The double action decides what a double click on a folder does.
    setExpandsOnDoubleClick(false);
    setDragEnabled(true);
    setDragDropMode(DragOnly);
    connect(header(), &QHeaderView::sectionCountChanged, this,
            [this] { fitOutlineColumn(header(), _autoresizesOutlineColumn); });
    // Closed by a click on its arrow, a key or a call alike.
    connect(this, &QTreeView::collapsed, this, &OutlineView::deselectHiddenItems);
}

OutlineView::~OutlineView() = default;

void OutlineView::setDelegate(QObject* delegate)
{
    _delegate = delegate;
}

OutlineViewDelegate* OutlineView::delegate() const
{
    return dynamic_cast<OutlineViewDelegate*>(_delegate.data());
}

void OutlineView::setContent(QObject* controller)
{
    _content = controller;
    showContentOfController(*this, controller);
    fitOutlineColumn(header(), _autoresizesOutlineColumn);
}

QStringList OutlineView::tableColumnIdentifiers() const
{
    QStringList identifiers;
    for (const TableColumn* column : _tableColumns)
        identifiers.append(column->identifier());
    return identifiers;
}

void OutlineView::setTableColumnIdentifiers(const QStringList& identifiers)
{
    for (int index = 0; index < static_cast<int>(_tableColumns.size()); ++index)
        setItemDelegateForColumn(index, nullptr);
    const std::vector<TableColumn*> previous = std::exchange(_tableColumns, {});
    for (TableColumn* column : previous)
        delete column;

    for (const QString& identifier : identifiers) {
        auto* column = new TableColumn(identifier, this);
        setItemDelegateForColumn(static_cast<int>(_tableColumns.size()), new ColumnPainter(column));
        _tableColumns.push_back(column);
    }
}

TableColumn* OutlineView::tableColumnWithIdentifier(const QString& identifier) const
{
    const auto found = std::find_if(_tableColumns.begin(), _tableColumns.end(),
                                    [&](const TableColumn* column) { return column->identifier() == identifier; });
    return found == _tableColumns.end() ? nullptr : *found;
}

void OutlineView::setAutoresizesOutlineColumn(bool autoresizes)
{
    _autoresizesOutlineColumn = autoresizes;
    fitOutlineColumn(header(), autoresizes);
}

int OutlineView::numberOfRows() const
{
    int count = 0;
    forEachShownRow(*this, [&](int row, const QModelIndex&) {
        count = row + 1;
        return true;
    });
    return count;
}

QModelIndex OutlineView::itemAtRow(int row) const
{
    QModelIndex found;
    if (row < 0)
        return found;
    forEachShownRow(*this, [&](int shownRow, const QModelIndex& item) {
        if (shownRow < row)
            return true;
        found = item;
        return false;
    });
    return found;
}

bool OutlineView::isShownItem(const QModelIndex& item) const
{
    for (QModelIndex parent = item.parent(); parent.isValid() && parent != rootIndex(); parent = parent.parent()) {
        if (!isExpanded(parent))
            return false;
    }
    return true;
}

int OutlineView::rowForItem(const QModelIndex& item) const
{
    const QModelIndex wanted = item.siblingAtColumn(0);
    if (!wanted.isValid() || wanted.model() != model())
        return -1;
    // Inside a closed folder: not shown, no need to walk.
    if (!isShownItem(wanted))
        return -1;
    int found = -1;
    forEachShownRow(*this, [&](int row, const QModelIndex& shown) {
        if (shown != wanted)
            return true;
        found = row;
        return false;
    });
    return found;
}

int OutlineView::rowAtPoint(const QPoint& point) const
{
    // A hidden view (the other display style) has no row under any point.
    const QPoint inViewport = viewport()->mapFrom(this, point);
    if (!isVisible() || !viewport()->rect().contains(inViewport) || !model())
        return -1;
    // A row is a row across the whole width, past the last column too.
    const QModelIndex item = indexAt(QPoint(columnViewportPosition(0), inViewport.y()));
    return item.isValid() ? rowForItem(item) : -1;
}

int OutlineView::selectedRow() const
{
    if (selectionModel() && _lastSelected.isValid() && selectionModel()->isSelected(_lastSelected)) {
        const int row = rowForItem(_lastSelected);
        if (row >= 0)
            return row;
    }
    const QList<int> rows = selectedRowIndexes();
    return rows.isEmpty() ? -1 : rows.last();
}

QList<int> OutlineView::selectedRowIndexes() const
{
    QList<int> rows;
    const QItemSelectionModel* selection = selectionModel();
    if (!selection || !selection->hasSelection())
        return rows;
    forEachShownRow(*this, [&](int row, const QModelIndex& item) {
        if (selection->isSelected(item))
            rows.append(row);
        return true;
    });
    return rows;
}

int OutlineView::numberOfSelectedRows() const
{
    return static_cast<int>(selectedRowIndexes().size());
}

bool OutlineView::isRowSelected(int row) const
{
    const QModelIndex item = itemAtRow(row);
    return item.isValid() && selectionModel() && selectionModel()->isSelected(item);
}

void OutlineView::selectRowIndexesByExtendingSelection(const QList<int>& rows, bool extend)
{
    QItemSelectionModel* selection = selectionModel();
    if (!selection)
        return;
    QList<int> wanted = rows;
    std::sort(wanted.begin(), wanted.end());
    QModelIndexList items;
    QModelIndex lastItem;
    qsizetype next = 0;
    forEachShownRow(*this, [&](int row, const QModelIndex& item) {
        while (next < wanted.size() && wanted[next] < row)
            ++next;
        if (next == wanted.size())
            return false;
        if (wanted[next] == row) {
            items.append(item);
            if (row == rows.last())
                lastItem = item;
        }
        return true;
    });
    const QItemSelectionModel::SelectionFlags command =
        extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
    selection->select(selectionOfItems(items), command | QItemSelectionModel::Rows);
    if (lastItem.isValid())
        selection->setCurrentIndex(lastItem, QItemSelectionModel::NoUpdate);
}

bool OutlineView::isItemExpanded(const QModelIndex& item) const
{
    return isExpanded(item.siblingAtColumn(0));
}

void OutlineView::expandItem(const QModelIndex& item)
{
    expand(item.siblingAtColumn(0));
}

void OutlineView::collapseItem(const QModelIndex& item)
{
    collapse(item.siblingAtColumn(0));
}

QMimeData* OutlineView::pasteboardForDraggingItems(const QModelIndexList& items)
{
    if (!model() || items.isEmpty())
        return nullptr;
    std::unique_ptr<QMimeData> pasteboard;
    if (auto* source = dynamic_cast<OutlineViewDataSource*>(model())) {
        pasteboard = std::make_unique<QMimeData>();
        if (!source->outlineViewWriteItemsToPasteboard(this, items, pasteboard.get()))
            return nullptr;
    } else {
        pasteboard.reset(model()->mimeData(items));
    }
    if (!pasteboard || pasteboard->formats().isEmpty())
        return nullptr;
    return pasteboard.release();
}

void OutlineView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    OutlineViewDelegate* viewDelegate = delegate();
    if (!viewDelegate)
        return;
    Event menuEvent = Event::fromContextMenuEvent(*event);
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // From the keyboard: the menu belongs to the current row.
        const QRect cell = visualRect(currentIndex());
        if (cell.isValid())
            menuEvent.globalLocation =
                viewport()->mapToGlobal(QRect(0, cell.top(), viewport()->width(), cell.height()).center());
    }
    QMenu* menu = viewDelegate->outlineViewMenuForEvent(this, menuEvent);
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup, not exec: nothing waits for the menu to close.
    menu->popup(menuEvent.globalLocation);
}

void OutlineView::keyPressEvent(QKeyEvent* event)
{
    if (isReturnKey(event) && currentIndex().isValid() && state() != EditingState) {
        event->accept();
        sendDoubleAction();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void OutlineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base tells a double click on a row from one on an arrow or on a
    // row other than the one pressed: it says doubleClicked for the first only.
    bool onRow = false;
    const QMetaObject::Connection connection =
        connect(this, &QAbstractItemView::doubleClicked, this, [&onRow] { onRow = true; });
    QTreeView::mouseDoubleClickEvent(event);
    disconnect(connection);
    if (onRow && event->button() == Qt::LeftButton)
        sendDoubleAction();
}

void OutlineView::sendDoubleAction()
{
    sendAction(_target, _doubleAction, this);
}

void OutlineView::startDrag(Qt::DropActions supportedActions)
{
    QModelIndexList items;
    const QItemSelectionModel* selection = selectionModel();
    forEachShownRow(*this, [&](int, const QModelIndex& item) {
        if (selection && selection->isSelected(item))
            items.append(item);
        return true;
    });
    if (items.isEmpty())
        return;
    QMimeData* pasteboard = pasteboardForDraggingItems(items);
    if (!pasteboard)
        return;

    auto* drag = new QDrag(this);
    drag->setMimeData(pasteboard);
    QRect firstRow = visualRect(items.first()).intersected(viewport()->rect());
    firstRow.setWidth(std::min(firstRow.width(), dragImageMaxWidth));
    if (!firstRow.isEmpty()) {
        drag->setPixmap(viewport()->grab(firstRow));
        drag->setHotSpot(QPoint(firstRow.width() / 2, firstRow.height() / 2));
    }
    // Qt deletes the drag once it is over.
    drag->exec(supportedActions, Qt::CopyAction);
}

void OutlineView::revealItems(const QItemSelection& items)
{
    for (const QItemSelectionRange& range : items) {
        QModelIndexList closed;
        for (QModelIndex folder = range.parent(); folder.isValid() && folder != rootIndex(); folder = folder.parent()) {
            if (!isExpanded(folder))
                closed.prepend(folder);
        }
        for (const QModelIndex& folder : std::as_const(closed))
            expand(folder);
    }
}

void OutlineView::deselectHiddenItems()
{
    QItemSelectionModel* selection = selectionModel();
    if (!selection || !selection->hasSelection())
        return;
    // The items of a range are siblings: one is shown when all are.
    QItemSelection hidden;
    for (const QItemSelectionRange& range : selection->selection()) {
        if (!isShownItem(range.topLeft()))
            hidden.append(range);
    }
    if (hidden.isEmpty())
        return;
    selection->select(hidden, QItemSelectionModel::Deselect);
    // The keys go on from the folder that hid the current row.
    QModelIndex current = selection->currentIndex();
    while (current.isValid() && !isShownItem(current))
        current = current.parent();
    if (current != selection->currentIndex())
        selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
}

void OutlineView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // Selected through another view of the same selection (a column
    // browser): its folders open, so that the rows stand for it.
    revealItems(selected);
    QTreeView::selectionChanged(selected, deselected);
    // The row the person just clicked or moved to, when it is among those
    // added; else the last one added.
    if (const QModelIndex current = currentIndex().siblingAtColumn(0); current.isValid() && selected.contains(current))
        _lastSelected = current;
    else if (!selected.isEmpty())
        _lastSelected = QModelIndex(selected.last().bottomRight()).siblingAtColumn(0);
    // The base also calls this, with nothing in it, when it changes selection models.
    if (selected.isEmpty() && deselected.isEmpty())
        return;
    if (OutlineViewDelegate* viewDelegate = delegate())
        viewDelegate->outlineViewSelectionDidChange(this);
}

} // namespace platform
