#pragma once

#include "feedstore/managedobjectcontext.h"
#include "feedstore/managedobjectmodel.h"
#include "feedstore/persistentstorecoordinator.h"
#include "platform/system/errorpresentation.h"

#include <memory>
#include <string>

namespace subscriptions {

// A connection to the feed store of its own, for one task: a window opens
// the store, subscribes or counts, and lets it go, so that it never holds
// objects that another process changed meanwhile. Failures are answered,
// not presented: the caller says them where the person looks.
class OpenedStore {
public:
    // The store at `path` (RSSPersistentStack::storePath() for the person's
    // own); nothing, with `error` set, when it cannot be opened.
    static std::unique_ptr<OpenedStore> open(const std::string& path, platform::Error& error);

    OpenedStore(const OpenedStore&) = delete;
    OpenedStore& operator=(const OpenedStore&) = delete;

    ManagedObjectContext& context() { return _context; }
    bool save(platform::Error& error) { return _context.save(error); }

private:
    OpenedStore();

    ManagedObjectModel _model;
    PersistentStoreCoordinator _coordinator;
    // Last: it goes before the connection it uses.
    ManagedObjectContext _context;
};

} // namespace subscriptions
