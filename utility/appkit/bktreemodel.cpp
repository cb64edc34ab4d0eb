/*
 * Builds a tree of nodes from plain objects, read through key paths, and serves it as an item
 * model. An index carries its node in its internal pointer; below the root, nodes are made in
 * childNodes, once for each parent. New content, sort order, or children, folder or column key
 * paths discard the whole tree in a model reset, so neither nodes nor indexes may be kept past
 * one. A change inside the objects does not alter rows already made. Nodes do not own their
 * objects; a destroyed one leaves a row without data.
 */
#include "utility/appkit/bktreemodel.h"

#include "platform/ui/keyvaluecoding.h"
#include "platform/ui/outlineview.h"

#include <algorithm>

// The parent node is also the QObject parent and so owns this one: deleting the root frees the
// whole tree.
BKTreeNode::BKTreeNode(QObject* observedObject, BKTreeNode* parentNode, int row)
    : QObject(parentNode)
    , _observedObject(observedObject)
    , _parentNode(parentNode)
    , _row(row)
{
}

BKTreeModel::BKTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
    , _root(std::make_unique<BKTreeNode>(nullptr, nullptr, 0))
{
}

BKTreeModel::~BKTreeModel() = default;

void BKTreeModel::setChildrenKeyPath(const QString& keyPath)
{
    _childrenKeyPath = keyPath;
    rebuild();
}

void BKTreeModel::setFolderKeyPath(const QString& keyPath)
{
    _folderKeyPath = keyPath;
    rebuild();
}

void BKTreeModel::setColumnKeyPaths(const QStringList& keyPaths)
{
    _columnKeyPaths = keyPaths;
    rebuild();
}

void BKTreeModel::setContent(const QList<QObject*>& content)
{
    _content = content;
    rebuild();
}

void BKTreeModel::setSortDescriptors(const QList<platform::SortDescriptor>& sortDescriptors)
{
    _sortDescriptors = sortDescriptors;
    rebuild();
}

void BKTreeModel::rebuild()
{
    beginResetModel();
    // The old nodes must die between the two reset calls, because existing indexes point straight
    // at them. Only the root is made here; rows follow when views ask again.
    _root = std::make_unique<BKTreeNode>(nullptr, nullptr, 0);
    endResetModel();
}

QList<QObject*> BKTreeModel::childObjects(const QObject* object) const
{
    if (!object)
        return _content;
    return platform::objectListValue(platform::valueForKeyPath(object, _childrenKeyPath));
}

bool BKTreeModel::isFolder(const QObject* object) const
{
    // Without a folder key path, the kind of value the children key path answers decides, not how
    // many children there are.
    if (_folderKeyPath.isEmpty())
        return platform::isObjectList(platform::valueForKeyPath(object, _childrenKeyPath));
    return platform::valueForKeyPath(object, _folderKeyPath).toBool();
}

const std::vector<BKTreeNode*>& BKTreeModel::childNodes(BKTreeNode* node) const
{
    if (node->_childrenMade)
        return node->_childNodes;
    // An empty list cannot tell "not asked yet" from "has none", so the flag records the asking,
    // and leaves are not examined again.
    node->_childrenMade = true;
    const QObject* object = node == _root.get() ? nullptr : node->observedObject();
    if (node != _root.get() && !(object && isFolder(object)))
        return node->_childNodes;
    QList<QObject*> children = childObjects(object);
    // A folder that holds one of its own folders ends there: the tree stays finite.
    children.removeIf([node](const QObject* child) {
        // The walk starts at the node itself. If A holds B and B holds A, the A under B is
        // dropped; an object in two separate branches stays in both. Null children go at the first
        // step.
        for (const BKTreeNode* above = node; above; above = above->parentNode()) {
            if (!child || (above->observedObject() && above->observedObject() == child))
                return true;
        }
        return false;
    });
    const QList<QObject*> arranged = platform::sortedArrayUsingDescriptors(children, _sortDescriptors);
    node->_childNodes.reserve(arranged.size());
    // The list's size before each append is the new node's row: 0, 1, 2. It must match the
    // position in the list, since indexForNode builds indexes from it.
    for (QObject* child : arranged)
        node->_childNodes.push_back(new BKTreeNode(child, node, static_cast<int>(node->_childNodes.size())));
    return node->_childNodes;
}

BKTreeNode* BKTreeModel::nodeForIndex(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<BKTreeNode*>(index.internalPointer());
}

QModelIndex BKTreeModel::indexForNode(const BKTreeNode* node) const
{
    // The root has no index of its own; Qt's invalid index stands for it, which also makes it the
    // parent of top-level rows.
    if (!node || node == _root.get())
        return {};
    return createIndex(node->row(), 0, const_cast<BKTreeNode*>(node));
}

BKTreeNode* BKTreeModel::nodeForObject(BKTreeNode* from, const QObject* object) const
{
    // Direct children are tried before anything deeper, so an object both here and inside an
    // earlier sibling is found here. The search makes nodes as it goes, and a miss makes the
    // entire tree.
    for (BKTreeNode* child : childNodes(from)) {
        if (child->observedObject() == object)
            return child;
    }
    for (BKTreeNode* child : childNodes(from)) {
        if (BKTreeNode* found = nodeForObject(child, object))
            return found;
    }
    return nullptr;
}

QModelIndex BKTreeModel::indexForObject(const QObject* object) const
{
    // Null is turned away first because it would match a node whose object has been destroyed.
    return object ? indexForNode(nodeForObject(_root.get(), object)) : QModelIndex();
}

QModelIndex BKTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount(parent))
        return {};
    BKTreeNode* parentNode = parent.isValid() ? nodeForIndex(parent) : _root.get();
    if (!parentNode)
        return {};
    const std::vector<BKTreeNode*>& nodes = childNodes(parentNode);
    if (row >= static_cast<int>(nodes.size()))
        return {};
    return createIndex(row, column, nodes[row]);
}

QModelIndex BKTreeModel::parent(const QModelIndex& index) const
{
    const BKTreeNode* node = nodeForIndex(index);
    return node ? indexForNode(node->parentNode()) : QModelIndex();
}

int BKTreeModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children. An invalid parent has column -1, so it passes on to the root.
    if (parent.column() > 0)
        return 0;
    BKTreeNode* node = parent.isValid() ? nodeForIndex(parent) : _root.get();
    return node ? static_cast<int>(childNodes(node).size()) : 0;
}

int BKTreeModel::columnCount(const QModelIndex&) const
{
    // At least one column remains without key paths, so rows still exist; data then gives them
    // empty text.
    return static_cast<int>(std::max<qsizetype>(1, _columnKeyPaths.size()));
}

bool BKTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return rowCount(parent) > 0;
    const BKTreeNode* node = nodeForIndex(parent);
    // Answered from the folder test without making child nodes, so this can be true where rowCount
    // is 0.
    return node && parent.column() == 0 && node->observedObject() && isFolder(node->observedObject());
}

QVariant BKTreeModel::data(const QModelIndex& index, int role) const
{
    BKTreeNode* node = nodeForIndex(index);
    const QObject* object = node ? node->observedObject() : nullptr;
    if (!object)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        return index.column() < _columnKeyPaths.size()
                   ? platform::valueForKeyPath(object, _columnKeyPaths[index.column()]).toString()
                   : QString();
    case Qt::ToolTipRole: {
        QStringList lines;
        for (const QString& keyPath : _toolTipKeyPaths) {
            const QString line = platform::valueForKeyPath(object, keyPath).toString();
            if (!line.isEmpty())
                lines.append(line);
        }
        return lines.isEmpty() ? QVariant() : QVariant(lines.join(QLatin1Char('\n')));
    }
    case platform::ItemObjectRole:
        // The node is handed out, not its object; receivers reach the object through the node's
        // observedObject property. The variant is typed QObject* so they need not know the node
        // class.
        return QVariant::fromValue<QObject*>(node);
    default:
        return {};
    }
}

Qt::ItemFlags BKTreeModel::flags(const QModelIndex& index) const
{
    const BKTreeNode* node = nodeForIndex(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    // Empty folders do not get this flag, in agreement with hasChildren; leaves and rows whose
    // object is gone do.
    if (!node->observedObject() || !isFolder(node->observedObject()))
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}
