#include "openedstore.h"

namespace subscriptions {

OpenedStore::OpenedStore()
    : _coordinator(_model)
{
}

std::unique_ptr<OpenedStore> OpenedStore::open(const std::string& path, platform::Error& error)
{
    std::unique_ptr<OpenedStore> store(new OpenedStore);
    if (!store->_coordinator.addPersistentStore(path, error))
        return nullptr;
    // Once the file is open: the context prepares its statements on it.
    store->_context.setPersistentStoreCoordinator(&store->_coordinator);
    return store;
}

} // namespace subscriptions
