#include "platform/ui/columnbrowser.h"

#include "platform/ui/cell.h"
#include "platform/ui/event.h"
#include "platform/ui/itemviewcontent.h"
#include "platform/ui/targetaction.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <algorithm>

namespace platform {

namespace {

// The rows from the top level down to the index, top level first.
QModelIndexList chainTo(const QModelIndex& index, const QModelIndex& root)
{
    QModelIndexList chain;
    for (QModelIndex at = index; at.isValid() && at != root; at = at.parent())
        chain.append(at);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// The column that lists the index: how many rows lie above it below the root.
int columnOf(const QModelIndex& index, const QModelIndex& root)
{
    int column = -1;
    for (QModelIndex at = index; at.isValid() && at != root; at = at.parent())
        ++column;
    return column;
}

// Draws every column's rows, each with the row's own cell, letting the
// browser's delegate set the cell up first.
class RowPainter : public QStyledItemDelegate {
public:
    explicit RowPainter(ColumnBrowser* browser)
        : QStyledItemDelegate(browser)
        , _browser(browser)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        Cell* cell = _browser->cellForIndex(index);
        if (!cell) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        if (auto* delegate = dynamic_cast<ColumnBrowserDelegate*>(_browser->delegateObject())) {
            delegate->browserWillDisplayCellAtRowColumn(_browser, cell, index.row(),
                                                        columnOf(index, _browser->rootIndex()));
        }
        cell->paint(painter, option, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        Cell* cell = _browser->cellForIndex(index);
        return cell ? cell->sizeHint(option, index) : QStyledItemDelegate::sizeHint(option, index);
    }

private:
    ColumnBrowser* _browser;
};

// A double click on a row of a column, or Return in it, sends the browser's
// double action.
class ColumnEvents : public QObject {
public:
    ColumnEvents(ColumnBrowser* browser, QAbstractItemView* column)
        : QObject(column)
        , _browser(browser)
        , _column(column)
    {
        column->installEventFilter(this);
        column->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick && watched == _column->viewport()) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && _column->indexAt(mouse->position().toPoint()).isValid())
                sendDoubleAction();
            return false;
        }
        if (event->type() == QEvent::KeyPress && watched == _column) {
            if (isReturnKey(static_cast<QKeyEvent*>(event)) && _column->currentIndex().isValid()) {
                sendDoubleAction();
                return true;
            }
        }
        return false;
    }

private:
    void sendDoubleAction() const
    {
        if (_browser)
            sendAction(_browser->target(), _browser->doubleAction(), _browser);
    }

    QPointer<ColumnBrowser> _browser;
    QAbstractItemView* _column;
};

} // namespace

// ColumnBrowserDelegate

void ColumnBrowserDelegate::browserWillDisplayCellAtRowColumn(ColumnBrowser*, Cell*, int, int) {}

// ColumnBrowser

ColumnBrowser::ColumnBrowser(QWidget* parent)
    : QColumnView(parent)
{
    // Every column the base makes takes the browser's item delegate: ours
    // then, in place of the one that draws the base's arrows.
    setTextElideMode(Qt::ElideRight);
    QAbstractItemDelegate* arrows = itemDelegate();
    setItemDelegate(new RowPainter(this));
    delete arrows;
}

void ColumnBrowser::resizeEvent(QResizeEvent* event)
{
    // Two columns to the width in a narrow side panel: the chosen row's
    // column and the one after it; wider, the usual column width.
    constexpr int leastColumnWidth = 120;
    constexpr int widestColumnWidth = 256;
    const int width = std::clamp(viewport()->width() / 2, leastColumnWidth, widestColumnWidth);
    QList<int> widths = columnWidths();
    for (int& column : widths)
        column = width;
    widths.append(QList<int>(32, width));
    setColumnWidths(widths);
    QColumnView::resizeEvent(event);
}

ColumnBrowser::~ColumnBrowser()
{
    for (const QMetaObject::Connection& connection : std::as_const(_modelConnections))
        disconnect(connection);
    // The cells are children of the browser; the hash only files them.
    _cells.clear();
}

void ColumnBrowser::setDelegate(QObject* delegate)
{
    _delegate = delegate;
}

ColumnBrowserDelegate* ColumnBrowser::delegate() const
{
    return dynamic_cast<ColumnBrowserDelegate*>(_delegate.data());
}

void ColumnBrowser::setContent(QObject* controller)
{
    _content = controller;
    for (const QMetaObject::Connection& connection : std::as_const(_modelConnections))
        disconnect(connection);
    _modelConnections.clear();
    qDeleteAll(_cells);
    _cells.clear();

    showContentOfController(*this, controller);
    QAbstractItemModel* model = this->model();
    if (!model)
        return;

    const auto forget = [this] { forgetStaleCells(); };
    // Where rows can go.
    _modelConnections = {
        connect(model, &QAbstractItemModel::rowsRemoved, this, forget),
        connect(model, &QAbstractItemModel::columnsRemoved, this, forget),
        connect(model, &QAbstractItemModel::layoutChanged, this, forget),
        connect(model, &QAbstractItemModel::modelReset, this, forget),
    };
}

void ColumnBrowser::forgetStaleCells()
{
    // A persistent index follows its row as rows move, and turns invalid
    // when the row goes; its hash stays (Qt hashes its shared data).
    for (auto entry = _cells.begin(); entry != _cells.end();) {
        if (entry.key().isValid()) {
            ++entry;
            continue;
        }
        delete entry.value();
        entry = _cells.erase(entry);
    }
}

void ColumnBrowser::setBorderType(int borderType)
{
    _borderType = borderType;
    setFrameStyle(borderType == 0 ? QFrame::NoFrame : QFrame::StyledPanel | QFrame::Sunken);
    if (borderType != 0)
        return;
    const QList<QAbstractItemView*> columns =
        viewport()->findChildren<QAbstractItemView*>(Qt::FindDirectChildrenOnly);
    for (QAbstractItemView* column : columns)
        column->setFrameShape(QFrame::NoFrame);
}

int ColumnBrowser::selectedRowInColumn(int column) const
{
    if (!selectionModel())
        return -1;
    const QModelIndexList chain = chainTo(selectionModel()->currentIndex(), rootIndex());
    return column >= 0 && column < chain.size() ? chain[column].row() : -1;
}

QModelIndex ColumnBrowser::indexAtRowColumn(int row, int column) const
{
    if (!model() || row < 0 || column < 0)
        return {};
    // Column c lists the children of the row selected in column c - 1.
    QModelIndex parent = rootIndex();
    if (column > 0) {
        const QModelIndexList chain =
            chainTo(selectionModel() ? selectionModel()->currentIndex() : QModelIndex(), rootIndex());
        if (column > chain.size())
            return {};
        parent = chain[column - 1];
    }
    return model()->index(row, 0, parent);
}

Cell* ColumnBrowser::cellAtRowColumn(int row, int column)
{
    return cellForIndex(indexAtRowColumn(row, column));
}

Cell* ColumnBrowser::cellForIndex(const QModelIndex& index)
{
    if (!index.isValid() || index.model() != model())
        return nullptr;
    const QPersistentModelIndex row(index.siblingAtColumn(0));
    if (Cell* cell = _cells.value(row))
        return cell;
    Cell* cell = new BrowserCell(this);
    _cells.insert(row, cell);
    return cell;
}

QAbstractItemView* ColumnBrowser::createColumn(const QModelIndex& rootIndex)
{
    QAbstractItemView* column = QColumnView::createColumn(rootIndex);
    // The base gave it the browser's item delegate, the row painter.
    new ColumnEvents(this, column);
    if (_borderType == 0)
        column->setFrameShape(QFrame::NoFrame);
    return column;
}

void ColumnBrowser::keyPressEvent(QKeyEvent* event)
{
    if (isReturnKey(event) && currentIndex().isValid()) {
        event->accept();
        sendDoubleAction();
        return;
    }
    QColumnView::keyPressEvent(event);
}

void ColumnBrowser::sendDoubleAction()
{
    sendAction(_target, _doubleAction, this);
}

} // namespace platform
