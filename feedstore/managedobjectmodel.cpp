#include "managedobjectmodel.h"

namespace {

// How each feed was fetched last, beside the entities rather than in them:
// the validators and digest of the last document, the outcome of the last
// attempt and when the feed may be asked again. Gone with its feed.
constexpr const char* feedStateTable =
    "CREATE TABLE feed_state ("
    " feed INTEGER PRIMARY KEY REFERENCES feed (id) ON DELETE CASCADE,"
    " entityTag TEXT,"
    " lastModified TEXT,"
    " digest TEXT,"
    " lastAttempt INTEGER,"
    " lastSuccess INTEGER,"
    " httpStatus INTEGER,"
    " error TEXT,"
    " unchanged INTEGER NOT NULL DEFAULT 0,"
    " failureCount INTEGER NOT NULL DEFAULT 0,"
    " notBefore INTEGER,"
    " permanentLocation TEXT)";

// Format 3: how many entries of the last document gave no article.
constexpr const char* skippedColumns[] = {
    "ALTER TABLE feed_state ADD COLUMN skippedWithoutLink INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE feed_state ADD COLUMN skippedWithoutTitle INTEGER NOT NULL DEFAULT 0",
};

// Dates are whole microseconds since 1970 in UTC, so they come back exactly.
// Row ids are never reused, so an object in another process never comes to
// name a different row.
// The indexes answer the repeat test (title, link or date within one feed)
// without loading a feed's articles.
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
    // Each feed's article counts, kept by the triggers below, so that neither
    // a refresh nor the shelf ever counts a feed of years of articles row by row.
    "CREATE TABLE feed_counts ("
    " channel INTEGER PRIMARY KEY REFERENCES feed (id) ON DELETE CASCADE,"
    " total INTEGER NOT NULL,"
    " unread INTEGER NOT NULL)",
    "CREATE TRIGGER item_counted AFTER INSERT ON item WHEN NEW.channel IS NOT NULL BEGIN"
    " INSERT INTO feed_counts (channel, total, unread) VALUES (NEW.channel, 1, NEW.isRead = 0)"
    " ON CONFLICT (channel) DO UPDATE SET total = total + 1, unread = unread + (NEW.isRead = 0);"
    " END",
    "CREATE TRIGGER item_uncounted AFTER DELETE ON item WHEN OLD.channel IS NOT NULL BEGIN"
    " UPDATE feed_counts SET total = total - 1, unread = unread - (OLD.isRead = 0) WHERE channel = OLD.channel;"
    " END",
    "CREATE TRIGGER item_recounted AFTER UPDATE OF isRead, channel ON item BEGIN"
    " UPDATE feed_counts SET total = total - 1, unread = unread - (OLD.isRead = 0) WHERE channel = OLD.channel;"
    " INSERT INTO feed_counts (channel, total, unread) SELECT NEW.channel, 1, NEW.isRead = 0 WHERE NEW.channel IS NOT NULL"
    " ON CONFLICT (channel) DO UPDATE SET total = total + 1, unread = unread + (NEW.isRead = 0);"
    " END",
    feedStateTable,
    skippedColumns[0],
    skippedColumns[1],
};

// What brings a file of each earlier format to the next one.
constexpr const char* fromFormat1[] = {feedStateTable};

} // namespace

std::span<const char* const> ManagedObjectModel::schemaStatements() const
{
    return schema;
}

std::span<const char* const> ManagedObjectModel::migrationStatements(std::int32_t fromVersion) const
{
    if (fromVersion == 1)
        return fromFormat1;
    if (fromVersion == 2)
        return skippedColumns;
    return {};
}
