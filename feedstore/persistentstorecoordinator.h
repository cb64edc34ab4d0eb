#pragma once

#include "feedstore/managedobjectmodel.h"
#include "feedstore/sqlite.h"
#include "platform/system/errorpresentation.h"

#include <string>

// Opens the store file for a model. A coordinator whose store could not be
// added stays without one: its contexts fetch nothing and save nothing.
class PersistentStoreCoordinator {
public:
    explicit PersistentStoreCoordinator(const ManagedObjectModel& model);

    // Opens the SQLite store at `path`, laying out a new or empty file and
    // bringing one of an earlier format up to date. A file that is no feed
    // store, or one of a newer format, is not touched. On
    // failure `error` names the file and the reason.
    bool addPersistentStore(const std::string& path, platform::Error& error);

    bool hasStore() const { return static_cast<bool>(_database); }
    const std::string& storePath() const { return _storePath; }
    const ManagedObjectModel& managedObjectModel() const { return _model; }
    sqlite::Database& database() { return _database; }

private:
    // Each answers why the store cannot be used, or nothing.
    std::string openFailure(const std::string& path, sqlite::Database& database);
    std::string layOutSchema(sqlite::Database& database);
    std::string migrate(sqlite::Database& database);

    const ManagedObjectModel& _model;
    sqlite::Database _database;
    std::string _storePath;
};
