#pragma once

#include "feedstore/managedobject.h"
#include "feedstore/sqlite.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Rows the save gives to objects inserted in the same transaction, so that
// an article can name its new feed before the feed has its row.
using NewRows = std::unordered_map<const ManagedObject*, std::int64_t>;

// One attribute of an entity and the column that keeps it: how the value goes
// into a statement and how it comes back out of a row.
template <typename Object>
struct ColumnMapping {
    unsigned attribute;
    std::string_view column;
    void (*bind)(sqlite::Statement& statement, int index, const Object& object, const NewRows& newRows);
    // Null when the value is set by whoever reads the row (an article's feed).
    void (*read)(Object& object, const sqlite::Statement& row, int column);
    // When set, an update writes this expression instead of the object's
    // value: a value the store derives from its own rows.
    std::string_view storedExpression = {};
};

// An entity's table and columns, in attribute order. The SELECT, the INSERT
// and the per-column UPDATE all come from this one list, so a column is
// named, bound and read in one place. Rows are read with the key first.
template <typename Object>
class RowMapping {
public:
    RowMapping(std::string_view table, std::vector<ColumnMapping<Object>> columns, std::string_view key = "id")
        : _table(table)
        , _key(key)
        , _columns(std::move(columns))
    {
        std::string names;
        std::string parameters;
        for (std::size_t i = 0; i < _columns.size(); ++i) {
            names += (i ? ", " : "") + std::string(_columns[i].column);
            parameters += (i ? ", ?" : "?") + std::to_string(i + 1);
        }
        _select = "SELECT " + _key + ", " + names + " FROM " + _table;
        _insert = "INSERT INTO " + _table + " (" + names + ") VALUES (" + parameters + ")";
    }

    const std::string& table() const { return _table; }
    // The column of the row id.
    const std::string& key() const { return _key; }
    const std::vector<ColumnMapping<Object>>& columns() const { return _columns; }
    const std::string& selectSQL() const { return _select; }
    // selectSQL with NULL read in place of one column, for the values too
    // large to read for every row.
    std::string selectSQLLeavingOut(std::string_view column) const
    {
        std::string sql = "SELECT " + _key;
        for (const ColumnMapping<Object>& mapped : _columns)
            sql.append(", ").append(mapped.column == column ? std::string_view("NULL") : mapped.column);
        return sql.append(" FROM ").append(_table);
    }
    const std::string& insertSQL() const { return _insert; }

    // Sets the changed columns alone, so that a column another process
    // changed meanwhile keeps its value.
    std::string updateSQL(const Object& object, std::string_view returning = {}) const
    {
        std::string sql = "UPDATE " + _table + " SET ";
        int parameter = 0;
        bool first = true;
        for (const ColumnMapping<Object>& column : _columns) {
            if (!object.hasChangedAttribute(column.attribute))
                continue;
            sql.append(first ? "" : ", ").append(column.column).append(" = ");
            if (column.storedExpression.empty())
                sql.append("?").append(std::to_string(++parameter));
            else
                sql.append(column.storedExpression);
            first = false;
        }
        sql.append(" WHERE ").append(_key).append(" = ?").append(std::to_string(parameter + 1));
        if (!returning.empty())
            sql.append(" RETURNING ").append(returning);
        return sql;
    }

    // The columns from parameter `first` on.
    void bindInsert(sqlite::Statement& statement, const Object& object, const NewRows& newRows, int first = 1) const
    {
        for (std::size_t i = 0; i < _columns.size(); ++i)
            _columns[i].bind(statement, first + static_cast<int>(i), object, newRows);
    }

    // Binds what updateSQL asked for, the row id last.
    void bindUpdate(sqlite::Statement& statement, const Object& object, const NewRows& newRows) const
    {
        int parameter = 0;
        for (const ColumnMapping<Object>& column : _columns) {
            if (object.hasChangedAttribute(column.attribute) && column.storedExpression.empty())
                column.bind(statement, ++parameter, object, newRows);
        }
        statement.bind(parameter + 1, object.rowID());
    }

    // A row of selectSQL: the key at 0, the columns after it.
    void read(Object& object, const sqlite::Statement& row) const
    {
        for (std::size_t i = 0; i < _columns.size(); ++i) {
            if (_columns[i].read)
                _columns[i].read(object, row, static_cast<int>(i + 1));
        }
    }

private:
    std::string _table;
    std::string _key;
    std::vector<ColumnMapping<Object>> _columns;
    std::string _select;
    std::string _insert;
};
