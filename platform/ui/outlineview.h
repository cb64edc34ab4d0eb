#pragma once

#include "platform/ui/cell.h"
#include "platform/ui/event.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTreeView>

#include <vector>

class QMenu;
class QMimeData;

namespace platform {

class OutlineView;

// The model role under which a row's item object is found (for a tree
// controller, its tree node).
inline constexpr int ItemObjectRole = Qt::UserRole + 0x4e4f;

// A column of an outline view: shows the model column of the same number,
// drawn with its data cell.
class TableColumn : public QObject {
    Q_OBJECT

public:
    TableColumn(QString identifier, OutlineView* outlineView);

    const QString& identifier() const { return _identifier; }
    // The cell that draws the column's rows; a plain text cell at first.
    // The column keeps the cell it is given (it becomes the cell's parent)
    // and lets the previous one go.
    Cell* dataCell() const { return _dataCell; }
    void setDataCell(Cell* cell);
    OutlineView* outlineView() const { return _outlineView; }
    int columnIndex() const;

private:
    QString _identifier;
    OutlineView* _outlineView;
    QPointer<Cell> _dataCell;
};

// What an outline view asks its delegate. Rows and items: an item is the
// model index of a row (column 0); its object is the item's ItemObjectRole.
class OutlineViewDelegate {
public:
    virtual ~OutlineViewDelegate() = default;
    // Just before a cell draws the item's value in a column.
    virtual void outlineViewWillDisplayCellForTableColumnItem(OutlineView* outlineView, Cell* cell,
                                                              TableColumn* tableColumn, const QModelIndex& item);
    // After the selection changed; the argument is the outline view.
    virtual void outlineViewSelectionDidChange(QObject* notificationObject);
    // The menu for a secondary click or the menu key, or null for none. The
    // view shows the menu and deletes it once closed.
    virtual QMenu* outlineViewMenuForEvent(OutlineView* outlineView, const Event& event);
};

// What an outline view asks its data source when rows are dragged: write
// them to the pasteboard, answering whether anything was written.
class OutlineViewDataSource {
public:
    virtual ~OutlineViewDataSource() = default;
    virtual bool outlineViewWriteItemsToPasteboard(OutlineView* outlineView, const QModelIndexList& items,
                                                   QMimeData* pasteboard) = 0;
};

// A tree of rows with columns, over QTreeView. Rows are counted as shown,
// top to bottom, with the rows of expanded items between their parents and
// the next row; rows of collapsed items are not counted.
//
// What is selected is always shown: an item selected inside closed folders
// (by another view of the same selection) opens them, and closing a folder
// deselects the items it hides, as file managers do.
//
// Set in a nib (dynamic properties and connections):
//   tableColumns  the identifiers of its columns, in order ("title")
//   content       the controller whose rows it shows: a QAbstractItemModel,
//                 whose "selectionModel" property, when it has one, is the
//                 selection the view shares; the model is also the data
//                 source for drags when it is an OutlineViewDataSource
//   delegate      an OutlineViewDelegate
// A double click or Return sends the double action to the target.
class OutlineView : public QTreeView {
    Q_OBJECT
    Q_PROPERTY(QObject* delegate READ delegateObject WRITE setDelegate)
    Q_PROPERTY(QObject* content READ content WRITE setContent)
    Q_PROPERTY(QStringList tableColumns READ tableColumnIdentifiers WRITE setTableColumnIdentifiers)

public:
    Q_INVOKABLE explicit OutlineView(QWidget* parent = nullptr);
    ~OutlineView() override;

    QObject* delegateObject() const { return _delegate; }
    void setDelegate(QObject* delegate);
    QObject* content() const { return _content; }
    void setContent(QObject* controller);

    QStringList tableColumnIdentifiers() const;
    void setTableColumnIdentifiers(const QStringList& identifiers);
    const std::vector<TableColumn*>& tableColumns() const { return _tableColumns; }
    // The column with that identifier, or null.
    TableColumn* tableColumnWithIdentifier(const QString& identifier) const;

    void setTarget(QObject* target) { _target = target; }
    QObject* target() const { return _target; }
    void setDoubleAction(const QByteArray& action) { _doubleAction = action; }
    const QByteArray& doubleAction() const { return _doubleAction; }

    // On: the first column widens to its contents as items open. Off: it
    // keeps to the view's width.
    void setAutoresizesOutlineColumn(bool autoresizes);
    bool autoresizesOutlineColumn() const { return _autoresizesOutlineColumn; }

    // Rows, as shown.
    int numberOfRows() const;
    QModelIndex itemAtRow(int row) const;
    // -1 for an item that is not shown.
    int rowForItem(const QModelIndex& item) const;
    // The row at a point of the view's own coordinates, or -1; always -1
    // while the view is not shown.
    int rowAtPoint(const QPoint& point) const;
    // The row last added to the selection, or -1 when none is selected.
    int selectedRow() const;
    // The selected rows, ascending.
    QList<int> selectedRowIndexes() const;
    int numberOfSelectedRows() const;
    bool isRowSelected(int row) const;
    // Selects the rows; without extending, the earlier selection is dropped.
    void selectRowIndexesByExtendingSelection(const QList<int>& rows, bool extend);

    bool isItemExpanded(const QModelIndex& item) const;
    void expandItem(const QModelIndex& item);
    void collapseItem(const QModelIndex& item);

    // What a drag of these rows carries: asks the data source to write them
    // to a new pasteboard; null when it wrote nothing (no drag then).
    QMimeData* pasteboardForDraggingItems(const QModelIndexList& items);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    OutlineViewDelegate* delegate() const;
    void sendDoubleAction();
    bool isShownItem(const QModelIndex& item) const;
    void revealItems(const QItemSelection& items);
    void deselectHiddenItems();

    QPointer<QObject> _delegate;
    QPointer<QObject> _content;
    QPointer<QObject> _target;
    QByteArray _doubleAction;
    bool _autoresizesOutlineColumn = true;
    std::vector<TableColumn*> _tableColumns;
    QPersistentModelIndex _lastSelected;
};

} // namespace platform
