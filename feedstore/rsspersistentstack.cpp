#include "rsspersistentstack.h"

#include "utility/applicationsupport.h"

RSSPersistentStack& RSSPersistentStack::sharedInstance()
{
    static RSSPersistentStack stack;
    return stack;
}

std::string RSSPersistentStack::storePath()
{
    return BKApplicationSupportFolder("Corvane") + "/RSS.sql";
}

ManagedObjectModel* RSSPersistentStack::managedObjectModel()
{
    if (!_managedObjectModel)
        _managedObjectModel = std::make_unique<ManagedObjectModel>();
    return _managedObjectModel.get();
}

PersistentStoreCoordinator* RSSPersistentStack::persistentStoreCoordinator()
{
    if (_persistentStoreCoordinator)
        return _persistentStoreCoordinator.get();
    const std::string path = storePath();
    _persistentStoreCoordinator = std::make_unique<PersistentStoreCoordinator>(*managedObjectModel());
    platform::Error error;
    if (!_persistentStoreCoordinator->addPersistentStore(path, error))
        platform::presentError(error);
    return _persistentStoreCoordinator.get();
}

ManagedObjectContext* RSSPersistentStack::managedObjectContext()
{
    if (_managedObjectContext)
        return _managedObjectContext.get();
    PersistentStoreCoordinator* coordinator = persistentStoreCoordinator();
    if (!coordinator)
        return nullptr;
    _managedObjectContext = std::make_unique<ManagedObjectContext>();
    _managedObjectContext->setPersistentStoreCoordinator(coordinator);
    return _managedObjectContext.get();
}

bool RSSPersistentStack::save()
{
    ManagedObjectContext* context = managedObjectContext();
    if (!context)
        return true;
    platform::Error error;
    if (context->save(error))
        return true;
    platform::presentError(error);
    return false;
}
