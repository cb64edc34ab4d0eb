#pragma once

#include "platform/sqlite/sqlite.h"

#include <string>

// The store's own parts over the SQLite layer.
namespace sqlite {

// Why the last call on the store failed, in a person's words: the store's
// own state ("the store is in use") where that is the cause, else the
// system's ("disk full").
std::string storeFailureReason(const Database& database);

// Turns the connection's triggers off for a scope, for a bulk change whose
// bookkeeping is done once rather than row by row.
class TriggersSuspended {
public:
    explicit TriggersSuspended(Database& database) : _database(database) { _database.setTriggersEnabled(false); }
    ~TriggersSuspended() { _database.setTriggersEnabled(true); }
    TriggersSuspended(const TriggersSuspended&) = delete;
    TriggersSuspended& operator=(const TriggersSuspended&) = delete;

private:
    Database& _database;
};

} // namespace sqlite
