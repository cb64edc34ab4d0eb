/*
 * Gives a view its controller's model and shared selection, then deletes the selection models left
 * over. The order counts: setModel gives the view a fresh selection model, which the shared one
 * can then replace.
 */
#include "platform/itemviewcontent.h"

#include "platform/keyvaluecoding.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace platform {

void showContentOfController(QAbstractItemView& view, QObject* controller)
{
    QItemSelectionModel* previous = view.selectionModel();
    auto* model = qobject_cast<QAbstractItemModel*>(controller);
    view.setModel(model);
    auto* shared = qobject_cast<QItemSelectionModel*>(objectValue(valueForKey(controller, "selectionModel")));
    if (shared && shared->model() == model)
        view.setSelectionModel(shared);
    // Qt leaves a replaced selection model undeleted. Looking only at the view's direct children
    // spares one parented elsewhere.
    const QList<QItemSelectionModel*> own = view.findChildren<QItemSelectionModel*>(Qt::FindDirectChildrenOnly);
    for (QItemSelectionModel* selection : own) {
        if (selection != view.selectionModel() && (selection == previous || selection->model() == model))
            delete selection;
    }
}

} // namespace platform
