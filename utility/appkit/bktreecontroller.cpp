#include "utility/appkit/bktreecontroller.h"

#include "platform/ui/keyvaluecoding.h"
#include "platform/system/objectcontext.h"
#include "platform/ui/pasteboard.h"

#include <QMimeData>
#include <QSet>

#include <algorithm>

BKTreeNode::BKTreeNode(QObject* observedObject, BKTreeNode* parentNode, int row)
    : QObject(parentNode)
    , _observedObject(observedObject)
    , _parentNode(parentNode)
    , _row(row)
{
}

namespace {

// The rows from the top down to the index.
QList<int> indexPath(QModelIndex index)
{
    QList<int> path;
    for (; index.isValid(); index = index.parent())
        path.prepend(index.row());
    return path;
}

} // namespace

BKTreeController::BKTreeController(QObject* parent)
    : QAbstractItemModel(parent)
    , _selectionModel(new QItemSelectionModel(this, this))
    , _root(std::make_unique<BKTreeNode>(nullptr, nullptr, 0))
{
    connect(_selectionModel, &QItemSelectionModel::selectionChanged, this, &BKTreeController::selectionDidChange);
    connect(this, &QAbstractItemModel::modelReset, this, &BKTreeController::selectionDidChange);
}

BKTreeController::~BKTreeController() = default;

void BKTreeController::setChildrenKeyPath(const QString& keyPath)
{
    _childrenKeyPath = keyPath;
    rebuild();
}

void BKTreeController::setFolderKeyPath(const QString& keyPath)
{
    _folderKeyPath = keyPath;
    rebuild();
}

void BKTreeController::setColumnKeyPaths(const QStringList& keyPaths)
{
    _columnKeyPaths = keyPaths;
    rebuild();
}

void BKTreeController::setContent(const QList<QObject*>& content)
{
    _content = content;
    rebuild();
}

void BKTreeController::prepareContent()
{
    auto* provider = dynamic_cast<platform::ObjectContextProvider*>(_contextProvider.data());
    platform::ObjectContext* context = provider ? provider->managedObjectContext() : nullptr;
    // The context of the host's bookmarks is a QObject that names its tree
    // through properties.
    const auto* contextObject = dynamic_cast<const QObject*>(context);
    if (!contextObject || _contentKeyPath.isEmpty())
        return;
    setContent(platform::objectListValue(platform::valueForKeyPath(contextObject, _contentKeyPath)));
}

void BKTreeController::setSortDescriptors(const QList<platform::SortDescriptor>& sortDescriptors)
{
    _sortDescriptors = sortDescriptors;
    rebuild();
}

void BKTreeController::setFilterPredicate(std::function<bool(QObject*)> predicate)
{
    _filterPredicate = std::move(predicate);
    rebuild();
}

void BKTreeController::rebuild()
{
    beginResetModel();
    _shown.clear();
    _root = std::make_unique<BKTreeNode>(nullptr, nullptr, 0);
    endResetModel();
}

QList<QObject*> BKTreeController::childObjects(const QObject* object) const
{
    if (!object)
        return _content;
    return platform::objectListValue(platform::valueForKeyPath(object, _childrenKeyPath));
}

bool BKTreeController::isFolder(const QObject* object) const
{
    if (_folderKeyPath.isEmpty())
        return platform::isObjectList(platform::valueForKeyPath(object, _childrenKeyPath));
    return platform::valueForKeyPath(object, _folderKeyPath).toBool();
}

bool BKTreeController::isShown(QObject* object) const
{
    if (!_filterPredicate)
        return true;
    if (const auto known = _shown.constFind(object); known != _shown.cend())
        return *known;
    // Marked first, so a tree that holds itself ends here.
    _shown.insert(object, false);
    bool shown = _filterPredicate(object);
    if (!shown && isFolder(object)) {
        const QList<QObject*> children = childObjects(object);
        shown = std::any_of(children.begin(), children.end(), [this](QObject* child) { return isShown(child); });
    }
    _shown.insert(object, shown);
    return shown;
}

QList<QObject*> BKTreeController::shownObjects(const QList<QObject*>& objects) const
{
    QList<QObject*> shown;
    shown.reserve(objects.size());
    for (QObject* object : objects) {
        if (object && isShown(object))
            shown.append(object);
    }
    return shown;
}

QList<QObject*> BKTreeController::arrangedObjects(const QList<QObject*>& objects) const
{
    return platform::sortedArrayUsingDescriptors(shownObjects(objects), _sortDescriptors);
}

const std::vector<BKTreeNode*>& BKTreeController::childNodes(BKTreeNode* node) const
{
    if (!node->_childrenMade) {
        node->_childrenMade = true;
        const QObject* object = node == _root.get() ? nullptr : node->observedObject();
        if (node == _root.get() || (object && isFolder(object))) {
            const QList<QObject*> arranged = arrangedObjects(childObjects(object));
            node->_childNodes.reserve(arranged.size());
            for (QObject* child : arranged)
                node->_childNodes.push_back(new BKTreeNode(child, node, static_cast<int>(node->_childNodes.size())));
        }
    }
    return node->_childNodes;
}

BKTreeNode* BKTreeController::nodeForIndex(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<BKTreeNode*>(index.internalPointer());
}

QModelIndex BKTreeController::indexForNode(const BKTreeNode* node) const
{
    if (!node || node == _root.get())
        return {};
    return createIndex(node->row(), 0, const_cast<BKTreeNode*>(node));
}

BKTreeNode* BKTreeController::nodeForObject(BKTreeNode* from, const QObject* object) const
{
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

QModelIndex BKTreeController::indexForObject(const QObject* object) const
{
    return object ? indexForNode(nodeForObject(_root.get(), object)) : QModelIndex();
}

QList<QObject*> BKTreeController::selectedObjects() const
{
    // Each row's path worked out once, not at every comparison.
    std::vector<std::pair<QList<int>, QModelIndex>> rows;
    for (const QModelIndex& row : _selectionModel->selectedRows(0))
        rows.emplace_back(indexPath(row), row);
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QObject*> objects;
    for (const auto& [path, row] : rows) {
        if (BKTreeNode* node = nodeForIndex(row); node && node->observedObject())
            objects.append(node->observedObject());
    }
    return objects;
}

QObject* BKTreeController::selection() const
{
    const QList<QObject*> objects = selectedObjects();
    return objects.size() == 1 ? objects.first() : nullptr;
}

QModelIndex BKTreeController::index(int row, int column, const QModelIndex& parent) const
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

QModelIndex BKTreeController::parent(const QModelIndex& index) const
{
    const BKTreeNode* node = nodeForIndex(index);
    return node ? indexForNode(node->parentNode()) : QModelIndex();
}

int BKTreeController::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    BKTreeNode* node = parent.isValid() ? nodeForIndex(parent) : _root.get();
    return node ? static_cast<int>(childNodes(node).size()) : 0;
}

int BKTreeController::columnCount(const QModelIndex&) const
{
    return static_cast<int>(std::max<qsizetype>(1, _columnKeyPaths.size()));
}

bool BKTreeController::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return rowCount(parent) > 0;
    const BKTreeNode* node = nodeForIndex(parent);
    if (!node || parent.column() > 0 || !node->observedObject() || !isFolder(node->observedObject()))
        return false;
    // An empty folder still opens, as folders do; under a filter only what
    // leads to a match does.
    return !_filterPredicate || rowCount(parent) > 0;
}

QVariant BKTreeController::data(const QModelIndex& index, int role) const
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
        return QVariant::fromValue<QObject*>(node);
    default:
        return {};
    }
}

Qt::ItemFlags BKTreeController::flags(const QModelIndex& index) const
{
    const BKTreeNode* node = nodeForIndex(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (!node->observedObject() || !isFolder(node->observedObject()))
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QStringList BKTreeController::mimeTypes() const
{
    return {QString::fromLatin1(platform::webURLsWithTitlesFormat), QStringLiteral("text/uri-list"),
            QStringLiteral("text/x-moz-url"), QStringLiteral("text/plain")};
}

Qt::DropActions BKTreeController::supportedDragActions() const
{
    return Qt::CopyAction | Qt::LinkAction;
}

QMimeData* BKTreeController::mimeData(const QModelIndexList& indexes) const
{
    // Drags that start in a view other than an outline (a column browser).
    auto pasteboard = std::make_unique<QMimeData>();
    if (!const_cast<BKTreeController*>(this)->outlineViewWriteItemsToPasteboard(nullptr, indexes, pasteboard.get()))
        return nullptr;
    return pasteboard.release();
}

bool BKTreeController::outlineViewWriteItemsToPasteboard(platform::OutlineView* outlineView,
                                                         const QModelIndexList& items, QMimeData* pasteboard)
{
    auto* delegate = dynamic_cast<BKTreeControllerDelegate*>(_delegate.data());
    if (!delegate || !pasteboard)
        return false;
    QList<QObject*> nodes;
    QSet<const BKTreeNode*> taken;
    for (const QModelIndex& item : items) {
        BKTreeNode* node = nodeForIndex(item);
        if (node && !taken.contains(node)) {
            taken.insert(node);
            nodes.append(node);
        }
    }
    delegate->bkTreeControllerOutlineViewWriteItemsToPasteboard(this, outlineView, nodes, pasteboard);
    return !pasteboard->formats().isEmpty();
}
