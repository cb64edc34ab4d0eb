/*
 * Puts a controller's model and shared selection into a view, and finds rows by walking a model
 * title by title.
 */
#include "platform/ui/itemviewcontent.h"

#include "platform/ui/keyvaluecoding.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace platform {

void showContentOfController(QAbstractItemView& view, QObject* controller)
{
    // Read before setModel(), which gives the view a new selection model and does not delete the
    // old one.
    QItemSelectionModel* previous = view.selectionModel();
    auto* model = qobject_cast<QAbstractItemModel*>(controller);
    view.setModel(model);
    auto* shared = qobject_cast<QItemSelectionModel*>(objectValue(valueForKey(controller, "selectionModel")));
    if (shared && shared->model() == model)
        view.setSelectionModel(shared);
    // Direct children only: a selection model parented elsewhere, such as a controller's, is not
    // deleted here.
    const QList<QItemSelectionModel*> own = view.findChildren<QItemSelectionModel*>(Qt::FindDirectChildrenOnly);
    for (QItemSelectionModel* selection : own) {
        if (selection != view.selectionModel() && (selection == previous || selection->model() == model))
            delete selection;
    }
}

QModelIndex indexAtTitlePath(const QAbstractItemModel& model, const QStringList& titles,
                             Qt::CaseSensitivity sensitivity)
{
    const Qt::MatchFlags flags =
        sensitivity == Qt::CaseSensitive ? Qt::MatchFixedString | Qt::MatchCaseSensitive : Qt::MatchFixedString;
    QModelIndex parent;
    for (const QString& title : titles) {
        if (!model.hasChildren(parent))
            return {};
        // One hit is asked for, from row 0 down, so among equal titles the first row wins; if its
        // children lack the next title, later twins are not tried.
        const QModelIndexList found = model.match(model.index(0, 0, parent), Qt::DisplayRole, title, 1, flags);
        if (found.isEmpty())
            return {};
        parent = found.first();
    }
    return parent;
}

} // namespace platform
