/*
 * A filtering proxy over a tree model it creates itself: key paths and objects go into that tree,
 * and views read rows back through the proxy. Indexes thus come in two kinds, and lookups by node
 * or object map between them. A reset of either model empties the shared selection and is
 * announced as a selection change. Drags, from an outline or another view, end in one function
 * that hands the delegate tree nodes, not the objects they stand for.
 */
#include "utility/appkit/bktreecontroller.h"

#include "platform/system/objectcontext.h"
#include "platform/ui/keyvaluecoding.h"
#include "platform/ui/pasteboard.h"

#include <QMimeData>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

// The rows from the top down to the index.
QList<int> indexPath(QModelIndex index)
{
    QList<int> path;
    // Prepending while climbing puts the top-level row first: the third child of the first row
    // gives {0, 2}.
    for (; index.isValid(); index = index.parent())
        path.prepend(index.row());
    return path;
}

} // namespace

BKTreeController::BKTreeController(QObject* parent)
    : QSortFilterProxyModel(parent)
    , _tree(new BKTreeModel(this))
    , _selectionModel(new QItemSelectionModel(this, this))
{
    // A folder is shown when it or anything below it matches.
    setRecursiveFilteringEnabled(true);
    setSourceModel(_tree);
    connect(_selectionModel, &QItemSelectionModel::selectionChanged, this, &BKTreeController::selectionDidChange);
    // The selection model drops its selection on a reset without emitting selectionChanged, so the
    // reset is relayed too. Its own connection, made in its constructor, comes first, so listeners
    // find the selection already empty.
    connect(this, &QAbstractItemModel::modelReset, this, &BKTreeController::selectionDidChange);
}

BKTreeController::~BKTreeController() = default;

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

void BKTreeController::setFilterPredicate(std::function<bool(QObject*)> predicate)
{
    // The reset makes views ask everything again, including hasChildren, whose answer can change
    // with the predicate even for rows that stay shown.
    beginResetModel();
    _filterPredicate = std::move(predicate);
    endResetModel();
}

bool BKTreeController::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (!_filterPredicate)
        return true;
    const BKTreeNode* node = _tree->nodeForIndex(_tree->index(sourceRow, 0, sourceParent));
    // Only the row itself is judged here; the recursive filter looks below it. Under a predicate,
    // a row whose object has been destroyed does not match.
    return node && node->observedObject() && _filterPredicate(node->observedObject());
}

bool BKTreeController::hasChildren(const QModelIndex& parent) const
{
    // Unfiltered, an empty folder still opens, as folders do; under a
    // filter only what leads to a match does.
    if (!_filterPredicate)
        return _tree->hasChildren(mapToSource(parent));
    return QSortFilterProxyModel::hasChildren(parent);
}

BKTreeNode* BKTreeController::nodeForIndex(const QModelIndex& index) const
{
    // The proxy keeps its own data in an index's internal pointer, so its indexes must be mapped
    // before the tree reads a node from them.
    if (index.model() == this)
        return _tree->nodeForIndex(mapToSource(index));
    return _tree->nodeForIndex(index);
}

QModelIndex BKTreeController::indexForNode(const BKTreeNode* node) const
{
    return mapFromSource(_tree->indexForNode(node));
}

QModelIndex BKTreeController::indexForObject(const QObject* object) const
{
    return mapFromSource(_tree->indexForObject(object));
}

QList<QObject*> BKTreeController::selectedObjects() const
{
    // Each row's path worked out once, not at every comparison.
    std::vector<std::pair<QList<int>, QModelIndex>> rows;
    for (const QModelIndex& row : _selectionModel->selectedRows(0))
        rows.emplace_back(indexPath(row), row);
    // Paths compare number by number and a parent sorts before its children: {1}, then {1, 0},
    // then {2}.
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
    // There is no outline view here, so the delegate gets null for it. When nothing is written the
    // data object is freed, and null tells the view not to drag.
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
        // A view may pass one index for each column of a row: three rows in two columns are six
        // indexes but three nodes, kept in order of first appearance.
        if (node && !taken.contains(node)) {
            taken.insert(node);
            nodes.append(node);
        }
    }
    delegate->bkTreeControllerOutlineViewWriteItemsToPasteboard(this, outlineView, nodes, pasteboard);
    return !pasteboard->formats().isEmpty();
}
