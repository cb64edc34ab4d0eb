#include "persistentstorecoordinator.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Long enough to ride out another process's save; a shelf that marks an
// article read and an agent that saves a run never fail on each other.
constexpr int busyTimeoutMilliseconds = 30000;

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::optional<std::int64_t> pragmaValue(sqlite::Database& database, const char* sql)
{
    sqlite::Statement statement(database, sql);
    if (!statement || statement.step() != sqlite::Statement::Step::Row)
        return std::nullopt;
    return statement.integer(0);
}

} // namespace

PersistentStoreCoordinator::PersistentStoreCoordinator(const ManagedObjectModel& model)
    : _model(model)
{
}

bool PersistentStoreCoordinator::addPersistentStore(const std::string& path, platform::Error& error)
{
    _storePath = path;
    sqlite::Database database;
    if (std::string reason = openFailure(path, database); !reason.empty()) {
        error.description = "cannot open the feed store \"" + path + "\": " + reason;
        return false;
    }
    _database = std::move(database);
    return true;
}

std::string PersistentStoreCoordinator::openFailure(const std::string& path, sqlite::Database& database)
{
    const std::string folder = folderOf(path);
    struct stat info;
    if (stat(folder.c_str(), &info) != 0)
        return "its folder cannot be used (" + std::string(std::strerror(errno)) + ")";

    std::string reason;
    database = sqlite::Database::open(path, reason);
    if (!database)
        return reason;
    if (database.isReadOnly())
        return "the file is read-only";
    database.setBusyTimeout(busyTimeoutMilliseconds);

    // Read the header before anything is written: a foreign file stays as it is.
    const auto applicationID = pragmaValue(database, "PRAGMA application_id");
    const auto version = pragmaValue(database, "PRAGMA user_version");
    const auto objects = pragmaValue(database, "SELECT count(*) FROM sqlite_master");
    if (!applicationID || !version || !objects)
        return database.errorMessage();
    const bool isEmpty = *applicationID == 0 && *objects == 0;
    if (!isEmpty && *applicationID != ManagedObjectModel::applicationID)
        return "the file is not a feed store";
    if (*version > ManagedObjectModel::version)
        return "the file was written by a newer version of the feed store (format " + std::to_string(*version) +
               "; this program reads up to format " + std::to_string(ManagedObjectModel::version) + ")";

    // A new file gets large pages: articles run to kilobytes, and a refresh
    // writes many at once. WAL lets the shelf read while the agent writes;
    // NORMAL syncing keeps the file sound when a process dies at any moment.
    if (isEmpty && !database.execute("PRAGMA page_size = 16384"))
        return database.errorMessage();
    // The repeat test probes the article indexes for every article a refresh
    // reads: a cache that holds their upper levels keeps a store of years
    // from costing a read of the file per probe.
    if (!database.execute("PRAGMA journal_mode = WAL") || !database.execute("PRAGMA synchronous = NORMAL") ||
        !database.execute("PRAGMA foreign_keys = ON") || !database.execute("PRAGMA cache_size = -8192"))
        return database.errorMessage();
    if (isEmpty)
        return layOutSchema(database);
    return *version < ManagedObjectModel::version ? migrate(database) : std::string();
}

// Brings a file of an earlier format to this one in one transaction: a
// process that dies on the way leaves the earlier format, whole.
std::string PersistentStoreCoordinator::migrate(sqlite::Database& database)
{
    if (!database.execute("BEGIN IMMEDIATE"))
        return database.errorMessage();
    // Another process may have brought it while this one waited for the lock.
    auto version = pragmaValue(database, "PRAGMA user_version");
    std::string reason;
    while (version && *version < ManagedObjectModel::version && reason.empty()) {
        const auto statements = _model.migrationStatements(static_cast<std::int32_t>(*version));
        if (statements.empty()) {
            reason = "the file's format " + std::to_string(*version) + " cannot be brought up to date";
            break;
        }
        for (const char* statement : statements) {
            if (!database.execute(statement)) {
                reason = database.errorMessage();
                break;
            }
        }
        ++*version;
    }
    if (!version)
        reason = database.errorMessage();
    const std::string header = "PRAGMA user_version = " + std::to_string(ManagedObjectModel::version);
    if (reason.empty() && database.execute(header.c_str()) && database.execute("COMMIT"))
        return {};
    if (reason.empty())
        reason = database.errorMessage();
    database.execute("ROLLBACK");
    return "its format could not be brought up to date (" + reason + ")";
}

std::string PersistentStoreCoordinator::layOutSchema(sqlite::Database& database)
{
    if (!database.execute("BEGIN IMMEDIATE"))
        return database.errorMessage();
    // Another process may have laid it out while this one waited for the lock.
    const auto applicationID = pragmaValue(database, "PRAGMA application_id");
    bool laidOut = applicationID && *applicationID == ManagedObjectModel::applicationID;
    if (!laidOut && applicationID) {
        laidOut = true;
        for (const char* statement : _model.schemaStatements())
            laidOut = laidOut && database.execute(statement);
        const std::string header = "PRAGMA application_id = " + std::to_string(ManagedObjectModel::applicationID) +
                                   "; PRAGMA user_version = " + std::to_string(ManagedObjectModel::version);
        laidOut = laidOut && database.execute(header.c_str());
    }
    if (laidOut && database.execute("COMMIT"))
        return {};
    std::string reason = database.errorMessage();
    database.execute("ROLLBACK");
    return reason;
}
