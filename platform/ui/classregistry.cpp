/*
 * Keeps one table from class names to factories, guarded by a mutex that registration and lookup
 * both take. A lookup copies the factory out under the lock and runs the copy afterwards.
 */
#include "platform/ui/classregistry.h"

#include <QMutex>
#include <QMutexLocker>

#include <map>

namespace platform {

namespace {

struct ClassRegistry {
    QMutex mutex;
    std::map<QString, ClassFactory> factories;
};

ClassRegistry& classRegistry()
{
    // Made on the first call, so registrations during static initialization find it ready in any
    // order.
    static ClassRegistry registry;
    return registry;
}

} // namespace

void registerClass(const QString& className, ClassFactory factory)
{
    ClassRegistry& registry = classRegistry();
    QMutexLocker lock(&registry.mutex);
    if (factory)
        registry.factories[className] = std::move(factory);
    else
        registry.factories.erase(className);
}

QObject* objectOfClassNamed(const QString& className)
{
    // Outlives the locked block: QMutex is not recursive, so a factory that itself registers or
    // creates a class would deadlock if called inside.
    ClassFactory factory;
    {
        ClassRegistry& registry = classRegistry();
        QMutexLocker lock(&registry.mutex);
        const auto found = registry.factories.find(className);
        if (found == registry.factories.end())
            return nullptr;
        factory = found->second;
    }
    return factory();
}

} // namespace platform
