/*
 * Wraps an SQLite connection and its prepared statements in two owning, movable types that release
 * their handles when destroyed. Calls report failure through a return value, and the reason is
 * then read from the Database, which knows only its most recent error, so ask before using the
 * connection again. A statement is bound, stepped, read while on a row, and reset before its next
 * use. failureReason also consults the system error and the file-size limit to put a failed write
 * into plain words.
 */
#include "platform/sqlite/sqlite.h"

#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace sqlite {

namespace {

// A write cut short by a file-size limit looks like one cut short by a full
// disk: SQLite reports both as SQLITE_FULL without an error number. A file
// of the store that stops within a few pages of the limit tells them apart;
// the unnamed temporary files cannot be looked at.
std::string fullOrTooLarge(sqlite3* handle)
{
    // With no limit in force, only the disk can be full.
    rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return "disk full";
    const char* store = sqlite3_db_filename(handle, "main");
    // The database, its write-ahead log and its rollback journal can each reach the limit. The
    // margin is 4 * 65536 = 262144 bytes, so under a limit of 10000000 a file of 9737856 bytes or
    // more counts.
    for (const char* suffix : {"", "-wal", "-journal"}) {
        struct stat status {};
        if (store && *store && stat((std::string(store) + suffix).c_str(), &status) == 0 &&
            static_cast<rlim_t>(status.st_size) + 4 * 65536 >= limit.rlim_cur)
            return "file too large";
    }
    // No file is near the limit, but a temporary one may have been, so both causes are named.
    return "disk full or file too large";
}

std::string systemFailure(int number)
{
    // Zero means no system error was recorded; the empty result lets failureReason choose a
    // general text.
    switch (number) {
    case ENOSPC:
        return "disk full";
    case EFBIG:
        return "file too large";
    case EDQUOT:
        return "disk quota exceeded";
    case EROFS:
        return "read-only file system";
    case EIO:
        return "input/output error";
    case ENOMEM:
        return "out of memory";
    case EACCES:
    case EPERM:
        return "permission denied";
    default:
        return number != 0 ? std::strerror(number) : std::string();
    }
}

} // namespace

Database& Database::operator=(Database&& other) noexcept
{
    // Without this check, assigning an object to itself would close the connection and keep the
    // dead pointer. Closing a null handle does nothing.
    if (this != &other) {
        sqlite3_close_v2(_handle);
        _handle = std::exchange(other._handle, nullptr);
    }
    return *this;
}

Database::~Database()
{
    // With statements still open, close_v2 puts off the real closing until the last of them is
    // finalized.
    sqlite3_close_v2(_handle);
}

Database Database::open(const std::string& path, std::string& error, Access access)
{
    sqlite3* handle = nullptr;
    // NOMUTEX turns off SQLite's lock on the connection, so two threads must not use it at once.
    // Without the create flag a missing file is an error.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (access == Access::ReadWriteCreate)
        flags |= SQLITE_OPEN_CREATE;
    const int status = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    // Owned before the status is checked, because a failed open usually still yields a handle that
    // has to be closed.
    Database database(handle);
    if (status != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the return closes it. The
        // handle is null when SQLite could not allocate one.
        error = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(status);
        return {};
    }
    // From here errorCode gives the detailed codes, whose low byte is the basic one: 2067 (a
    // unique constraint) & 0xff is 19 (any constraint).
    sqlite3_extended_result_codes(handle, 1);
    return database;
}

bool Database::execute(const char* sql)
{
    // Runs every statement in the text, drops any rows, and stops at the first error; earlier
    // statements are not undone by that.
    return sqlite3_exec(_handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string Database::errorMessage() const
{
    return _handle ? sqlite3_errmsg(_handle) : "no database";
}

int Database::errorCode() const
{
    return _handle ? sqlite3_errcode(_handle) : SQLITE_MISUSE;
}

std::string Database::failureReason() const
{
    if (!_handle)
        return "no database";
    const int code = sqlite3_extended_errcode(_handle);
    // The low byte picks the kind of failure; the full code is kept for the default text.
    switch (code & 0xff) {
    case SQLITE_FULL:
        // Only these two numbers settle the cause here; any other leaves it to the file-size
        // check.
        if (const int number = sqlite3_system_errno(_handle); number == EFBIG || number == EDQUOT)
            return systemFailure(number);
        return fullOrTooLarge(_handle);
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        if (std::string reason = systemFailure(sqlite3_system_errno(_handle)); !reason.empty())
            return reason;
        return (code & 0xff) == SQLITE_IOERR ? "input/output error" : "cannot open a file";
    case SQLITE_NOMEM:
        return "out of memory";
    default:
        return sqlite3_errstr(code);
    }
}

bool Database::isReadOnly() const
{
    // An unknown database gives -1, which counts as not read-only.
    return sqlite3_db_readonly(_handle, "main") == 1;
}

void Database::setBusyTimeout(int milliseconds)
{
    // Zero or less turns waiting off, so a locked database fails at once.
    sqlite3_busy_timeout(_handle, milliseconds);
}

std::int64_t Database::changes() const
{
    // Counts the rows of the last completed insert, update or delete, without those changed by
    // triggers.
    return sqlite3_changes64(_handle);
}

// Changing the setting expires the connection's prepared statements, which
// prepare again on their next use, with or without the triggers.
void Database::setTriggersEnabled(bool enabled)
{
    sqlite3_db_config(_handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, enabled ? 1 : 0, nullptr);
}

Statement::Statement(const Database& database, std::string_view sql, Preparation preparation)
{
    // Cached statements live as long as the connection: tell SQLite so.
    const unsigned flags = preparation == Preparation::Persistent ? SQLITE_PREPARE_PERSISTENT : 0;
    // Passing the length means the text needs no terminator. Only the first statement in it is
    // compiled. On failure the handle is null and step returns Error.
    sqlite3_prepare_v3(database.handle(), sql.data(), static_cast<int>(sql.size()), flags, &_handle, nullptr);
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        // The old statement is finalized first, or it would leak; a null one is harmless.
        sqlite3_finalize(_handle);
        _handle = std::exchange(other._handle, nullptr);
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(_handle);
}

void Statement::bindNull(int index)
{
    sqlite3_bind_null(_handle, index);
}

void Statement::bind(int index, std::int64_t value)
{
    // Parameters count from 1, and a statement that has been stepped must be reset before binding
    // again.
    sqlite3_bind_int64(_handle, index, value);
}

void Statement::bind(int index, std::string_view text)
{
    // TRANSIENT makes SQLite copy the text, so the view need only last for this call.
    sqlite3_bind_text64(_handle, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void Statement::bind(int index, const std::optional<std::string>& text)
{
    if (text)
        bind(index, std::string_view(*text));
    else
        bindNull(index);
}

void Statement::bind(int index, std::optional<std::string_view> text)
{
    if (text)
        bind(index, *text);
    else
        bindNull(index);
}

void Statement::bind(int index, const std::optional<std::int64_t>& value)
{
    if (value)
        bind(index, *value);
    else
        bindNull(index);
}

Statement::Step Statement::step()
{
    if (!_handle)
        return Step::Error;
    // A busy database and a broken constraint both end up as Error; the connection's error code
    // tells them apart.
    switch (sqlite3_step(_handle)) {
    case SQLITE_ROW:
        return Step::Row;
    case SQLITE_DONE:
        return Step::Done;
    default:
        return Step::Error;
    }
}

bool Statement::run()
{
    // A statement that yields a row counts as failed. The reset follows either way, so it can run
    // again; its bindings stay.
    const bool done = step() == Step::Done;
    sqlite3_reset(_handle);
    return done;
}

void Statement::reset()
{
    sqlite3_reset(_handle);
    // Resetting alone keeps the old values; after this, a parameter left unbound is NULL.
    sqlite3_clear_bindings(_handle);
}

bool Statement::isNull(int column) const
{
    // Columns count from 0. Ask before reading the value, since a conversion can make the type
    // undefined.
    return sqlite3_column_type(_handle, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const
{
    // NULL reads as 0 here; optionalInteger keeps the two apart.
    return sqlite3_column_int64(_handle, column);
}

std::optional<std::int64_t> Statement::optionalInteger(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return integer(column);
}

std::optional<std::string> Statement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    // Fetched before the size, because this call may convert the value and sqlite3_column_bytes
    // must count the converted bytes. Using that count keeps embedded zero bytes.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_handle, column));
    return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(_handle, column)));
}

std::string Statement::blob(int column) const
{
    const auto* data = static_cast<const char*>(sqlite3_column_blob(_handle, column));
    // SQLite gives a null pointer for NULL and for an empty blob, so both come back as an empty
    // string.
    return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(_handle, column))) : std::string();
}

} // namespace sqlite
