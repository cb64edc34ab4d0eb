/*
 * Reads Qt properties by name or dotted path, and unpacks the objects that the resulting variants
 * hold. A path is walked by alternating the two: read a key, take the object out, read the next
 * key from it.
 */
#include "platform/ui/keyvaluecoding.h"

#include <QMetaProperty>

namespace platform {

QVariant valueForKey(const QObject* object, const QString& key)
{
    if (!object || key.isEmpty())
        return {};
    const QByteArray name = key.toUtf8();
    const QMetaObject* objectClass = object->metaObject();
    const int index = objectClass->indexOfProperty(name.constData());
    if (index >= 0)
        return objectClass->property(index).read(object);
    // Finds dynamic properties, which the meta-object does not list.
    return object->property(name.constData());
}

QVariant valueForKeyPath(const QObject* object, const QString& keyPath)
{
    const QStringList keys = keyPath.split(QLatin1Char('.'));
    QVariant value;
    const QObject* current = object;
    for (qsizetype at = 0; at < keys.size(); ++at) {
        if (!current)
            return {};
        value = valueForKey(current, keys[at]);
        // The last value is not unpacked, so a path may end in a plain value: "a.b" needs an
        // object at a, but not at b.
        if (at + 1 < keys.size())
            current = objectValue(value);
    }
    return value;
}

QObject* objectValue(const QVariant& value)
{
    if (!value.isValid() || !(value.metaType().flags() & QMetaType::PointerToQObject))
        return nullptr;
    // The variant stores the pointer itself, so its data is read as a QObject pointer whatever the
    // derived class.
    return *static_cast<QObject* const*>(value.constData());
}

bool isObjectList(const QVariant& value)
{
    const QMetaType type = value.metaType();
    return type == QMetaType::fromType<QList<QObject*>>() || type == QMetaType::fromType<QVariantList>();
}

QList<QObject*> objectListValue(const QVariant& value)
{
    QList<QObject*> objects;
    if (value.metaType() == QMetaType::fromType<QList<QObject*>>()) {
        objects = value.value<QList<QObject*>>();
    } else if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        // Elements that hold no object come back null and are dropped below.
        for (const QVariant& element : value.toList())
            objects.append(objectValue(element));
    }
    objects.removeAll(nullptr);
    return objects;
}

} // namespace platform
