/*
 * Calls a target's method by name through Qt's meta-object system, with the sender as its one
 * argument.
 */
#include "platform/ui/targetaction.h"

#include <QMetaMethod>

namespace platform {

bool sendAction(QObject* target, const QByteArray& action, QObject* sender)
{
    if (!target || action.isEmpty())
        return false;
    const QMetaObject* targetClass = target->metaObject();
    const int index = targetClass->indexOfMethod(QMetaObject::normalizedSignature(action + "(QObject*)"));
    if (index < 0)
        return false;
    // A direct call: the method has finished before this returns.
    return targetClass->method(index).invoke(target, Qt::DirectConnection, Q_ARG(QObject*, sender));
}

} // namespace platform
