#include "managedobjectmodel.h"

namespace {

// Dates are whole microseconds since 1970 in UTC, so they come back exactly.
// Row ids are never reused, so an object in another process never comes to
// name a different row.
// The indexes answer the repeat test (title, link or date within one feed)
// and the unread count without loading a feed's articles.
constexpr const char* schema[] = {
    "CREATE TABLE feed ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " feedURL TEXT,"
    " title TEXT,"
    " link TEXT,"
    " pubDate INTEGER,"
    " lastBuildDate INTEGER,"
    " author TEXT,"
    " content TEXT,"
    " numberOfUnreadArticles INTEGER)",
    "CREATE INDEX feed_by_url ON feed (feedURL)",
    "CREATE TABLE item ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " title TEXT,"
    " link TEXT,"
    " date INTEGER,"
    " content TEXT,"
    " author TEXT,"
    " channel INTEGER REFERENCES feed (id) ON DELETE CASCADE,"
    " isRead INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX item_by_title ON item (channel, title)",
    "CREATE INDEX item_by_link ON item (channel, link)",
    "CREATE INDEX item_by_date ON item (channel, date)",
    "CREATE INDEX item_unread ON item (channel) WHERE isRead = 0",
};

} // namespace

std::span<const char* const> ManagedObjectModel::schemaStatements() const
{
    return schema;
}
