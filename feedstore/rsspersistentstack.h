#pragma once

#include "feedstore/managedobjectcontext.h"
#include "feedstore/managedobjectmodel.h"
#include "feedstore/persistentstorecoordinator.h"

#include <memory>

// A notification name that the feed shelf exports; nothing posts it.
inline constexpr const char* RSSPersistentStackRefreshed = "RSSPersistentStackRefreshed";

// Opens the feed store, "RSS.sql" in the Corvane data folder, and hands out
// the one object context of the process. Everything is made on first
// request and kept until the process ends; opening is tried once, and a
// failure is presented once.
class RSSPersistentStack {
public:
    static RSSPersistentStack& sharedInstance();

    // Tests make stacks of their own; programs use the shared one.
    RSSPersistentStack() = default;

    ManagedObjectModel* managedObjectModel();
    PersistentStoreCoordinator* persistentStoreCoordinator();
    // Nothing only when no coordinator could be made at all.
    ManagedObjectContext* managedObjectContext();

    // Writes the pending changes of the context. A failure is presented
    // (one line in a program without windows) and answered false, the
    // unsaved changes staying in the context.
    bool save();

    static std::string storePath();

private:
    std::unique_ptr<PersistentStoreCoordinator> _persistentStoreCoordinator;
    std::unique_ptr<ManagedObjectModel> _managedObjectModel;
    std::unique_ptr<ManagedObjectContext> _managedObjectContext;
};
