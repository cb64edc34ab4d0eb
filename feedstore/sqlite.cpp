/*
 * Words the connection's last error for people, falling back on the SQLite layer's own text.
 */
#include "feedstore/sqlite.h"

#include <sqlite3.h>

namespace sqlite {

std::string storeFailureReason(const Database& database)
{
    // Extended codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT, 517, masks to 5,
    // SQLITE_BUSY.
    switch (database.errorCode() & 0xff) {
    case SQLITE_READONLY:
        return "the store is read-only";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "the store is in use";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return "the store is damaged";
    default:
        return database.failureReason();
    }
}

} // namespace sqlite
