#pragma once

#include <QColumnView>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>

namespace platform {

class Cell;
class ColumnBrowser;

// What a column browser asks its delegate. Columns are numbered from 0 at
// the left; a row is the row within its column.
class ColumnBrowserDelegate {
public:
    virtual ~ColumnBrowserDelegate() = default;
    // Just before a row's cell is drawn.
    virtual void browserWillDisplayCellAtRowColumn(ColumnBrowser* browser, Cell* cell, int row, int column);
};

// Columns of rows, each listing the children of the row selected in the
// column before it, over QColumnView. Each row has a cell of its own
// (a BrowserCell), kept while the row exists, so what the delegate set on
// it stays until it sets something else.
//
// Set in a nib: "content" (a QAbstractItemModel, with an optional
// "selectionModel" property, as for OutlineView) and "delegate"
// (a ColumnBrowserDelegate). A double click or Return sends the double
// action to the target.
class ColumnBrowser : public QColumnView {
    Q_OBJECT
    Q_PROPERTY(QObject* delegate READ delegateObject WRITE setDelegate)
    Q_PROPERTY(QObject* content READ content WRITE setContent)

public:
    Q_INVOKABLE explicit ColumnBrowser(QWidget* parent = nullptr);
    ~ColumnBrowser() override;

    QObject* delegateObject() const { return _delegate; }
    void setDelegate(QObject* delegate);
    QObject* content() const { return _content; }
    void setContent(QObject* controller);

    void setTarget(QObject* target) { _target = target; }
    QObject* target() const { return _target; }
    void setDoubleAction(const QByteArray& action) { _doubleAction = action; }
    const QByteArray& doubleAction() const { return _doubleAction; }

    // 0: no border; anything else: the style's frame.
    void setBorderType(int borderType);
    int borderType() const { return _borderType; }

    // The row selected in that column, or -1.
    int selectedRowInColumn(int column) const;
    // The row of that column as the model holds it; invalid when the
    // column or the row is not shown.
    QModelIndex indexAtRowColumn(int row, int column) const;
    // The cell of a row, made when first asked.
    Cell* cellAtRowColumn(int row, int column);
    Cell* cellForIndex(const QModelIndex& index);

protected:
    QAbstractItemView* createColumn(const QModelIndex& rootIndex) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ColumnBrowserDelegate* delegate() const;
    void sendDoubleAction();
    // Drops the cells of rows that are gone.
    void forgetStaleCells();

    QPointer<QObject> _delegate;
    QPointer<QObject> _content;
    QPointer<QObject> _target;
    QByteArray _doubleAction;
    int _borderType = 1;
    QHash<QPersistentModelIndex, Cell*> _cells;
    QList<QMetaObject::Connection> _modelConnections;
};

} // namespace platform
