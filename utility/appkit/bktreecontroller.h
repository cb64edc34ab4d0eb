#pragma once

#include "platform/ui/outlineview.h"
#include "platform/ui/sortdescriptor.h"
#include "utility/appkit/bktreemodel.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QSortFilterProxyModel>

#include <functional>

class BKTreeController;
class QMimeData;

// What a tree controller asks its delegate when rows are dragged.
class BKTreeControllerDelegate {
public:
    virtual ~BKTreeControllerDelegate() = default;
    // Write the dragged items (tree nodes, in the order dragged) to the
    // pasteboard, adding types to it; writing nothing means no drag.
    virtual void bkTreeControllerOutlineViewWriteItemsToPasteboard(BKTreeController* treeController,
                                                                   platform::OutlineView* outlineView,
                                                                   const QList<QObject*>& items,
                                                                   QMimeData* pasteboard) = 0;
};

// A tree of objects for outline views and column browsers: the rows of its
// BKTreeModel that the filter shows. The views that show it share its
// selection (`selectionModel`).
//
// Set in a nib:
//   contextProvider  an object answering the object context to fetch from
//                    (a platform::ObjectContextProvider: the File's Owner)
//   contentKeyPath   the key path, on that context, of the top-level objects
//   childrenKeyPath  each object's children ("children")
//   folderKeyPath    true for objects that can hold children ("isFolder")
//   columnKeyPaths   the value shown in each column ("title")
//   toolTipKeyPaths  values shown, one a line, in a row's tool tip
class BKTreeController : public QSortFilterProxyModel, public platform::OutlineViewDataSource {
    Q_OBJECT
    Q_PROPERTY(QObject* contextProvider READ contextProvider WRITE setContextProvider)
    Q_PROPERTY(QString contentKeyPath READ contentKeyPath WRITE setContentKeyPath)
    Q_PROPERTY(QString childrenKeyPath READ childrenKeyPath WRITE setChildrenKeyPath)
    Q_PROPERTY(QString folderKeyPath READ folderKeyPath WRITE setFolderKeyPath)
    Q_PROPERTY(QStringList columnKeyPaths READ columnKeyPaths WRITE setColumnKeyPaths)
    Q_PROPERTY(QStringList toolTipKeyPaths READ toolTipKeyPaths WRITE setToolTipKeyPaths)
    Q_PROPERTY(QItemSelectionModel* selectionModel READ selectionModel CONSTANT)
    // The one selected object, or null when none or several are selected.
    Q_PROPERTY(QObject* selection READ selection NOTIFY selectionDidChange)

public:
    Q_INVOKABLE explicit BKTreeController(QObject* parent = nullptr);
    ~BKTreeController() override;

    QObject* contextProvider() const { return _contextProvider; }
    void setContextProvider(QObject* provider) { _contextProvider = provider; }
    const QString& contentKeyPath() const { return _contentKeyPath; }
    void setContentKeyPath(const QString& keyPath) { _contentKeyPath = keyPath; }
    const QString& childrenKeyPath() const { return _tree->childrenKeyPath(); }
    void setChildrenKeyPath(const QString& keyPath) { _tree->setChildrenKeyPath(keyPath); }
    const QString& folderKeyPath() const { return _tree->folderKeyPath(); }
    void setFolderKeyPath(const QString& keyPath) { _tree->setFolderKeyPath(keyPath); }
    const QStringList& columnKeyPaths() const { return _tree->columnKeyPaths(); }
    void setColumnKeyPaths(const QStringList& keyPaths) { _tree->setColumnKeyPaths(keyPaths); }
    const QStringList& toolTipKeyPaths() const { return _tree->toolTipKeyPaths(); }
    void setToolTipKeyPaths(const QStringList& keyPaths) { _tree->setToolTipKeyPaths(keyPaths); }

    // The top-level objects, as given (unsorted).
    const QList<QObject*>& content() const { return _tree->content(); }
    void setContent(const QList<QObject*>& content) { _tree->setContent(content); }
    // Fetches the content from the context provider's context; with no
    // provider, context or content key path, the content stays as it is.
    void prepareContent();

    const QList<platform::SortDescriptor>& sortDescriptors() const { return _tree->sortDescriptors(); }
    void setSortDescriptors(const QList<platform::SortDescriptor>& sortDescriptors)
    {
        _tree->setSortDescriptors(sortDescriptors);
    }
    // The key that orders siblings; kept for those who ask.
    const QString& indexKeyPath() const { return _indexKeyPath; }
    void setIndexKeyPath(const QString& keyPath) { _indexKeyPath = keyPath; }

    // A BKTreeControllerDelegate.
    void setDelegate(QObject* delegate) { _delegate = delegate; }
    QObject* delegate() const { return _delegate; }

    // Shows only the objects the predicate accepts and the folders that
    // lead to them; an empty predicate shows everything again. Either way
    // the rows start afresh: closed, nothing selected.
    void setFilterPredicate(std::function<bool(QObject*)> predicate);
    bool isFiltered() const { return static_cast<bool>(_filterPredicate); }

    QItemSelectionModel* selectionModel() const { return _selectionModel; }
    // The objects of the selected rows, in the order of the tree.
    QList<QObject*> selectedObjects() const;
    QObject* selection() const;

    // The node of a row (of this model or of its tree), and the row of a
    // node (column 0), invalid when the filter hides it.
    BKTreeNode* nodeForIndex(const QModelIndex& index) const;
    QModelIndex indexForNode(const BKTreeNode* node) const;
    // The row of the object's node, made on the way; invalid when the
    // object is not in the tree as shown.
    QModelIndex indexForObject(const QObject* object) const;

    // QAbstractItemModel
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    // platform::OutlineViewDataSource: hands the dragged rows' nodes to the
    // delegate.
    bool outlineViewWriteItemsToPasteboard(platform::OutlineView* outlineView, const QModelIndexList& items,
                                           QMimeData* pasteboard) override;

signals:
    void selectionDidChange();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    BKTreeModel* _tree;
    QPointer<QObject> _contextProvider;
    QString _contentKeyPath;
    QString _indexKeyPath;
    QPointer<QObject> _delegate;
    std::function<bool(QObject*)> _filterPredicate;
    QItemSelectionModel* _selectionModel;
};
