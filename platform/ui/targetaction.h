#pragma once

#include <QByteArray>
#include <QObject>

namespace platform {

// Target and action: a control that is used sends its action to its target,
// naming itself as the sender. The action is the name of a slot or an
// invokable method of the target that takes the sender (QObject*), such as
// "openBookmarkAction".
//
// Answers whether the target had such a method; a null target or an empty
// action sends nothing.
bool sendAction(QObject* target, const QByteArray& action, QObject* sender);

} // namespace platform
