#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

namespace platform {

// Key-value access over Qt properties: a key is the name of a property (a
// Q_PROPERTY or a dynamic one); a key path "a.b" reads a, then b of the
// object that a holds. An object without the key, or a path that meets a
// value that is no object, answers an invalid QVariant.
QVariant valueForKey(const QObject* object, const QString& key);
QVariant valueForKeyPath(const QObject* object, const QString& keyPath);

// The object a value holds (any QObject pointer type), or null.
QObject* objectValue(const QVariant& value);

// The objects a collection value holds: a QList<QObject*>, a QObjectList or
// a QVariantList of objects; nulls are left out. Empty for anything else.
QList<QObject*> objectListValue(const QVariant& value);

// Whether the value is such a collection (an empty one included).
bool isObjectList(const QVariant& value);

} // namespace platform
