#include "bookmarkimport/sqlitereader.h"

#include <sqlite3.h>

namespace bookmarkimport {

std::unique_ptr<SqliteConnection> SqliteConnection::open(const QString& path, QString& error)
{
    sqlite3* handle = nullptr;
    const int status =
        sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (status != SQLITE_OK) {
        error = QString::fromUtf8(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(status));
        sqlite3_close(handle);
        return nullptr;
    }
    return std::unique_ptr<SqliteConnection>(new SqliteConnection(handle));
}

SqliteConnection::~SqliteConnection()
{
    sqlite3_close(_handle);
}

QString SqliteConnection::errorMessage() const
{
    return QString::fromUtf8(sqlite3_errmsg(_handle));
}

bool SqliteConnection::execute(const char* sql)
{
    return sqlite3_exec(_handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::optional<QStringList> SqliteConnection::columns(const char* table)
{
    QStringList names;
    SqliteStatement statement(*this, "SELECT name FROM pragma_table_info(?1)");
    statement.bind(1, QString::fromLatin1(table));
    SqliteStatement::Step step;
    while ((step = statement.step()) == SqliteStatement::Step::Row)
        names.append(statement.text(0));
    if (step == SqliteStatement::Step::Error)
        return std::nullopt;
    return names;
}

SqliteStatement::SqliteStatement(SqliteConnection& connection, const QByteArray& sql)
{
    if (sqlite3_prepare_v2(connection.handle(), sql.constData(), static_cast<int>(sql.size()), &_handle, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(_handle);
        _handle = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(_handle);
}

void SqliteStatement::bind(int index, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    sqlite3_bind_text(_handle, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

SqliteStatement::Step SqliteStatement::step()
{
    if (!_handle)
        return Step::Error;
    switch (sqlite3_step(_handle)) {
    case SQLITE_ROW:
        return Step::Row;
    case SQLITE_DONE:
        return Step::Done;
    default:
        return Step::Error;
    }
}

void SqliteStatement::reset()
{
    sqlite3_reset(_handle);
    sqlite3_clear_bindings(_handle);
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(_handle, column) == SQLITE_NULL;
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(_handle, column);
}

QString SqliteStatement::text(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_handle, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(_handle, column)) : QString();
}

QByteArray SqliteStatement::blob(int column) const
{
    const void* data = sqlite3_column_blob(_handle, column);
    return data ? QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(_handle, column)) : QByteArray();
}

} // namespace bookmarkimport
