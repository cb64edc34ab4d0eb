#pragma once

#include "platform/ui/outlineview.h"
#include "platform/ui/sortdescriptor.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QItemSelectionModel>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class BKTreeController;
class QMimeData;

// A row of the tree: the object it stands for, and its children, made when
// first asked for.
class BKTreeNode : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* observedObject READ observedObject CONSTANT)

public:
    BKTreeNode(QObject* observedObject, BKTreeNode* parentNode, int row);

    QObject* observedObject() const { return _observedObject; }
    BKTreeNode* parentNode() const { return _parentNode; }
    int row() const { return _row; }

private:
    friend class BKTreeController;

    QPointer<QObject> _observedObject;
    BKTreeNode* _parentNode;
    int _row;
    bool _childrenMade = false;
    std::vector<BKTreeNode*> _childNodes;
};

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

// A tree of objects for outline views and column browsers: the content's
// top-level objects, each with the children its `childrenKeyPath` answers,
// siblings in the order of the sort descriptors. The views that show it
// share its selection (`selectionModel`).
//
// Set in a nib:
//   contextProvider  an object answering the object context to fetch from
//                    (a platform::ObjectContextProvider: the File's Owner)
//   contentKeyPath   the key path, on that context, of the top-level objects
//   childrenKeyPath  each object's children ("children")
//   folderKeyPath    true for objects that can hold children ("isFolder")
//   columnKeyPaths   the value shown in each column ("title")
//   toolTipKeyPaths  values shown, one a line, in a row's tool tip
class BKTreeController : public QAbstractItemModel, public platform::OutlineViewDataSource {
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
    const QString& childrenKeyPath() const { return _childrenKeyPath; }
    void setChildrenKeyPath(const QString& keyPath);
    const QString& folderKeyPath() const { return _folderKeyPath; }
    void setFolderKeyPath(const QString& keyPath);
    const QStringList& columnKeyPaths() const { return _columnKeyPaths; }
    void setColumnKeyPaths(const QStringList& keyPaths);
    const QStringList& toolTipKeyPaths() const { return _toolTipKeyPaths; }
    void setToolTipKeyPaths(const QStringList& keyPaths) { _toolTipKeyPaths = keyPaths; }

    // The top-level objects, as given (unsorted).
    const QList<QObject*>& content() const { return _content; }
    void setContent(const QList<QObject*>& content);
    // Fetches the content from the context provider's context; with no
    // provider, context or content key path, the content stays as it is.
    void prepareContent();

    const QList<platform::SortDescriptor>& sortDescriptors() const { return _sortDescriptors; }
    void setSortDescriptors(const QList<platform::SortDescriptor>& sortDescriptors);
    // The key that orders siblings; kept for those who ask.
    const QString& indexKeyPath() const { return _indexKeyPath; }
    void setIndexKeyPath(const QString& keyPath) { _indexKeyPath = keyPath; }

    // A BKTreeControllerDelegate.
    void setDelegate(QObject* delegate) { _delegate = delegate; }
    QObject* delegate() const { return _delegate; }

    // Shows only the objects the predicate accepts and the folders that
    // lead to them; an empty predicate shows everything again.
    void setFilterPredicate(std::function<bool(QObject*)> predicate);
    bool isFiltered() const { return static_cast<bool>(_filterPredicate); }
    // Those of the objects that are shown under the filter, in their order.
    QList<QObject*> shownObjects(const QList<QObject*>& objects) const;

    QItemSelectionModel* selectionModel() const { return _selectionModel; }
    // The objects of the selected rows, in the order of the tree.
    QList<QObject*> selectedObjects() const;
    QObject* selection() const;

    // The node of a row, and the row of a node (column 0).
    BKTreeNode* nodeForIndex(const QModelIndex& index) const;
    QModelIndex indexForNode(const BKTreeNode* node) const;
    // The row of the object's node, made on the way; invalid when the
    // object is not in the tree as shown.
    QModelIndex indexForObject(const QObject* object) const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    // platform::OutlineViewDataSource: hands the dragged rows' nodes to the
    // delegate.
    bool outlineViewWriteItemsToPasteboard(platform::OutlineView* outlineView, const QModelIndexList& items,
                                           QMimeData* pasteboard) override;

signals:
    void selectionDidChange();

private:
    void rebuild();
    const std::vector<BKTreeNode*>& childNodes(BKTreeNode* node) const;
    QList<QObject*> arrangedObjects(const QList<QObject*>& objects) const;
    QList<QObject*> childObjects(const QObject* object) const;
    bool isShown(QObject* object) const;
    bool isFolder(const QObject* object) const;
    BKTreeNode* nodeForObject(BKTreeNode* from, const QObject* object) const;

    QPointer<QObject> _contextProvider;
    QString _contentKeyPath;
    QString _childrenKeyPath = QStringLiteral("children");
    QString _folderKeyPath;
    QStringList _columnKeyPaths = {QStringLiteral("title")};
    QStringList _toolTipKeyPaths;
    QList<QObject*> _content;
    QList<platform::SortDescriptor> _sortDescriptors;
    QString _indexKeyPath;
    QPointer<QObject> _delegate;
    std::function<bool(QObject*)> _filterPredicate;
    // Whether an object is shown under the filter, as last worked out.
    mutable QHash<const QObject*, bool> _shown;
    QItemSelectionModel* _selectionModel;
    // The invisible root; its children are the top-level rows.
    std::unique_ptr<BKTreeNode> _root;
};
