#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace platform {

// Classes known by name at run time: nibs name them and code creates them by
// name, so a plug-in can offer a class that its caller never saw. Each module
// (program or plug-in) keeps its own registry.
using ClassFactory = std::function<QObject*()>;

// A factory for `className`; registering a name again replaces it, an empty
// factory removes it.
void registerClass(const QString& className, ClassFactory factory);

// Registers T under its class name; T has a constructor without arguments.
template <class T>
void registerClass()
{
    registerClass(QString::fromLatin1(T::staticMetaObject.className()), [] { return new T; });
}

// A new object of that class (owned by the caller), or nothing for a name
// that nobody registered.
QObject* objectOfClassNamed(const QString& className);

// The same, as T: nothing when the class is unknown or is no T.
template <class T>
T* objectOfClassNamed(const QString& className)
{
    QObject* object = objectOfClassNamed(className);
    if (T* typed = qobject_cast<T*>(object))
        return typed;
    delete object;
    return nullptr;
}

} // namespace platform
