#pragma once

#include "platform/sqlite/sqlite.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What reading a browser's database takes of SQLite, in Qt's types.
namespace bookmarkimport {

// Opens the database at `path` (a snapshot: read and write, never created);
// no connection, with the reason in `error`, when it fails.
sqlite::Database openDatabase(const QString& path, QString& error);
QString errorMessage(const sqlite::Database& database);
// The columns of a table; empty when there is no such table, nothing when
// the schema cannot be read.
std::optional<QStringList> columns(const sqlite::Database& database, const char* table);

// A statement used once; it holds none when the SQL did not prepare.
sqlite::Statement prepare(const sqlite::Database& database, const QByteArray& sql);
void bind(sqlite::Statement& statement, int index, const QString& text);
// A null QString for NULL.
QString text(const sqlite::Statement& statement, int column);
QByteArray blob(const sqlite::Statement& statement, int column);

} // namespace bookmarkimport
