#pragma once

class QAbstractItemView;
class QObject;

namespace platform {

// Shows a controller's content in a view: the controller is the view's
// model (a QAbstractItemModel), and its "selectionModel" property, when it
// holds one for that model, is the selection the view shares with the
// controller's other views. Selection models the view made itself are
// deleted; the shared one is never the view's.
void showContentOfController(QAbstractItemView& view, QObject* controller);

} // namespace platform
