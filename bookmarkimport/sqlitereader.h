#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace bookmarkimport {

// Just enough of SQLite to read a browser's database: a connection and
// prepared statements that free themselves.
class SqliteConnection {
public:
    // Opens the file at `path`; null with the reason in `error` when it fails.
    static std::unique_ptr<SqliteConnection> open(const QString& path, QString& error);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* handle() const { return _handle; }
    QString errorMessage() const;
    bool execute(const char* sql);
    // The columns of a table; empty when there is no such table, nothing
    // when the schema cannot be read.
    std::optional<QStringList> columns(const char* table);

private:
    explicit SqliteConnection(sqlite3* handle)
        : _handle(handle)
    {
    }
    sqlite3* _handle;
};

class SqliteStatement {
public:
    enum class Step { Row, Done, Error };

    SqliteStatement(SqliteConnection& connection, const QByteArray& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // False when the SQL did not prepare (a table or column missing).
    bool isValid() const { return _handle != nullptr; }
    void bind(int index, const QString& text);
    Step step();
    void reset();

    bool isNull(int column) const;
    qint64 integer(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;

private:
    sqlite3_stmt* _handle = nullptr;
};

} // namespace bookmarkimport
