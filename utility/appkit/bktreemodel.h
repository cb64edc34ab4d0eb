#pragma once

#include "platform/ui/sortdescriptor.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

class BKTreeModel;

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
    friend class BKTreeModel;

    QPointer<QObject> _observedObject;
    BKTreeNode* _parentNode;
    int _row;
    bool _childrenMade = false;
    std::vector<BKTreeNode*> _childNodes;
};

// Every object of a tree: the content's top-level objects, each with the
// children its `childrenKeyPath` answers, siblings in the order of the sort
// descriptors. Nothing is left out here; BKTreeController filters it.
class BKTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit BKTreeModel(QObject* parent = nullptr);
    ~BKTreeModel() override;

    const QString& childrenKeyPath() const { return _childrenKeyPath; }
    void setChildrenKeyPath(const QString& keyPath);
    const QString& folderKeyPath() const { return _folderKeyPath; }
    void setFolderKeyPath(const QString& keyPath);
    const QStringList& columnKeyPaths() const { return _columnKeyPaths; }
    void setColumnKeyPaths(const QStringList& keyPaths);
    const QStringList& toolTipKeyPaths() const { return _toolTipKeyPaths; }
    void setToolTipKeyPaths(const QStringList& keyPaths) { _toolTipKeyPaths = keyPaths; }
    const QList<QObject*>& content() const { return _content; }
    void setContent(const QList<QObject*>& content);
    const QList<platform::SortDescriptor>& sortDescriptors() const { return _sortDescriptors; }
    void setSortDescriptors(const QList<platform::SortDescriptor>& sortDescriptors);

    bool isFolder(const QObject* object) const;

    // The node of a row, and the row of a node (column 0).
    BKTreeNode* nodeForIndex(const QModelIndex& index) const;
    QModelIndex indexForNode(const BKTreeNode* node) const;
    // The row of the object's node, made on the way; invalid when the
    // object is not in the tree.
    QModelIndex indexForObject(const QObject* object) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // An empty folder still opens, as folders do.
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void rebuild();
    const std::vector<BKTreeNode*>& childNodes(BKTreeNode* node) const;
    QList<QObject*> childObjects(const QObject* object) const;
    BKTreeNode* nodeForObject(BKTreeNode* from, const QObject* object) const;

    QString _childrenKeyPath = QStringLiteral("children");
    QString _folderKeyPath;
    QStringList _columnKeyPaths = {QStringLiteral("title")};
    QStringList _toolTipKeyPaths;
    QList<QObject*> _content;
    QList<platform::SortDescriptor> _sortDescriptors;
    // The invisible root; its children are the top-level rows.
    std::unique_ptr<BKTreeNode> _root;
};
