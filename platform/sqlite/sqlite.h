#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

// A thin RAII layer over the SQLite C API: one connection, prepared
// statements that finalize themselves, and results as values.
namespace sqlite {

class Database {
public:
    // What opening may do with the file.
    enum class Access {
        ReadWriteCreate, // a store of our own: made when missing
        ReadWrite,       // someone else's database (or a copy of one): never made
    };

    Database() = default;
    explicit Database(sqlite3* handle) : _handle(handle) {}
    Database(Database&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}
    Database& operator=(Database&& other) noexcept;
    ~Database();

    // Opens the file at `path`. On failure the answer holds no connection
    // and `error` says why.
    static Database open(const std::string& path, std::string& error, Access access = Access::ReadWriteCreate);

    explicit operator bool() const { return _handle != nullptr; }
    sqlite3* handle() const { return _handle; }

    // Runs SQL without results (pragmas, transaction control, schema).
    bool execute(const char* sql);
    std::string errorMessage() const;
    int errorCode() const;
    // Why the last call failed, in a person's words ("disk full", "file too
    // large"), from the result code and the system's error number; never a
    // statement's own message, which names tables nobody knows.
    std::string failureReason() const;
    bool isReadOnly() const;
    void setBusyTimeout(int milliseconds);
    // Rows the last INSERT, UPDATE or DELETE changed, leaving out triggers.
    std::int64_t changes() const;
    // Whether this connection runs the file's triggers; other connections
    // are not affected.
    void setTriggersEnabled(bool enabled);

private:
    sqlite3* _handle = nullptr;
};

class Statement {
public:
    enum class Step { Row, Done, Error };
    // A statement kept for the connection's life, or one used once.
    enum class Preparation { Persistent, Once };

    Statement() = default;
    // Holds no statement when the SQL does not prepare (a table or column
    // missing): its steps are errors.
    Statement(const Database& database, std::string_view sql, Preparation preparation = Preparation::Persistent);
    Statement(Statement&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();

    explicit operator bool() const { return _handle != nullptr; }

    // Parameters are numbered from 1, as in SQL.
    void bindNull(int index);
    void bind(int index, std::int64_t value);
    void bind(int index, std::string_view text);
    // Nothing binds NULL, which equals nothing in a comparison.
    void bind(int index, const std::optional<std::string>& text);
    void bind(int index, std::optional<std::string_view> text);
    void bind(int index, const std::optional<std::int64_t>& value);

    Step step();
    // Steps through a statement that gives no rows.
    bool run();
    // Ready for the next use: bindings cleared, no read transaction held.
    void reset();

    // Columns are numbered from 0.
    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    std::optional<std::int64_t> optionalInteger(int column) const;
    std::optional<std::string> optionalText(int column) const;
    // The bytes of a blob; empty for NULL.
    std::string blob(int column) const;

private:
    sqlite3_stmt* _handle = nullptr;
};

// Resets a statement when the scope ends, so a cached statement never keeps
// a read transaction open between uses.
class ResetOnExit {
public:
    explicit ResetOnExit(Statement& statement) : _statement(statement) {}
    ~ResetOnExit() { _statement.reset(); }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    Statement& _statement;
};

} // namespace sqlite
