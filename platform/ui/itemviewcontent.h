#pragma once

#include <QModelIndex>
#include <QStringList>

class QAbstractItemModel;
class QAbstractItemView;
class QObject;

namespace platform {

// Shows a controller's content in a view: the controller is the view's
// model (a QAbstractItemModel), and its "selectionModel" property, when it
// holds one for that model, is the selection the view shares with the
// controller's other views. Selection models the view made itself are
// deleted; the shared one is never the view's.
void showContentOfController(QAbstractItemView& view, QObject* controller);

// The row reached from the top by following titles (the display role of
// column 0), or an invalid index when a title is not found.
QModelIndex indexAtTitlePath(const QAbstractItemModel& model, const QStringList& titles,
                             Qt::CaseSensitivity sensitivity = Qt::CaseSensitive);

} // namespace platform
