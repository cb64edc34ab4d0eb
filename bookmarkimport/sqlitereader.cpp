/*
 * Wraps the SQLite classes so that callers pass and receive Qt strings and byte arrays. A caller
 * opens a database, prepares a statement on it, binds values, steps through the rows and reads
 * each column with the converters here. Text crosses as UTF-8 in both directions, with explicit
 * lengths.
 */
#include "bookmarkimport/sqlitereader.h"

#include <string_view>

namespace bookmarkimport {

sqlite::Database openDatabase(const QString& path, QString& error)
{
    std::string reason;
    // `error` is written only on failure, so text already in it survives a successful open.
    sqlite::Database database = sqlite::Database::open(path.toStdString(), reason, sqlite::Database::Access::ReadWrite);
    if (!database)
        error = QString::fromStdString(reason);
    return database;
}

QString errorMessage(const sqlite::Database& database)
{
    return QString::fromStdString(database.errorMessage());
}

std::optional<QStringList> columns(const sqlite::Database& database, const char* table)
{
    QStringList names;
    sqlite::Statement statement = prepare(database, "SELECT name FROM pragma_table_info(?1)");
    statement.bind(1, std::string_view(table));
    sqlite::Statement::Step step;
    while ((step = statement.step()) == sqlite::Statement::Step::Row)
        names.append(text(statement, 0));
    // An error midway drops the names gathered so far, so a partial list is not mistaken for the
    // whole table.
    if (step == sqlite::Statement::Step::Error)
        return std::nullopt;
    return names;
}

sqlite::Statement prepare(const sqlite::Database& database, const QByteArray& sql)
{
    return sqlite::Statement(database, std::string_view(sql.constData(), static_cast<std::size_t>(sql.size())),
                             sqlite::Statement::Preparation::Once);
}

void bind(sqlite::Statement& statement, int index, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    statement.bind(index, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString text(const sqlite::Statement& statement, int column)
{
    const std::optional<std::string> value = statement.optionalText(column);
    // An empty text gives an empty but not null QString, which keeps it distinct from NULL.
    return value ? QString::fromUtf8(value->data(), static_cast<qsizetype>(value->size())) : QString();
}

QByteArray blob(const sqlite::Statement& statement, int column)
{
    const std::string bytes = statement.blob(column);
    return bytes.empty() ? QByteArray() : QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace bookmarkimport
