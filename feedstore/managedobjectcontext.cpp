#include "managedobjectcontext.h"

#include "feedstore/entitymappings.h"
#include "feedstore/persistentstorecoordinator.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"

#include <algorithm>
#include <sqlite3.h>

namespace {

using Step = sqlite::Statement::Step;

} // namespace

ManagedObjectContext::ManagedObjectContext() = default;

ManagedObjectContext::~ManagedObjectContext() = default;

void ManagedObjectContext::setPersistentStoreCoordinator(PersistentStoreCoordinator* coordinator)
{
    _statements.clear();
    _stagingArea.reset();
    _coordinator = coordinator;
    if (hasStore())
        _stagingArea = std::make_unique<StagingArea>(_coordinator->database());
}

ManagedObjectContext::ReadingScope::ReadingScope(ManagedObjectContext& context)
{
    if (!context.hasStore())
        return;
    sqlite::Database& database = context._coordinator->database();
    if (sqlite3_get_autocommit(database.handle()) && database.execute("BEGIN"))
        _database = &database;
}

ManagedObjectContext::ReadingScope::~ReadingScope()
{
    if (_database && !_database->execute("COMMIT"))
        _database->execute("ROLLBACK");
}

bool ManagedObjectContext::hasStore() const
{
    return _coordinator && _coordinator->hasStore();
}

sqlite::Statement* ManagedObjectContext::statement(const std::string& sql)
{
    if (!hasStore())
        return nullptr;
    auto found = _statements.find(sql);
    if (found == _statements.end())
        found = _statements.emplace(sql, sqlite::Statement(_coordinator->database(), sql)).first;
    return found->second ? &found->second : nullptr;
}

RSSFeed* ManagedObjectContext::registeredFeed(const sqlite::Statement& row)
{
    const std::int64_t rowID = row.integer(0);
    // Registered objects keep their in-memory state; a fetch never overwrites
    // a change that is not saved yet.
    if (RSSFeed* feed = _registry.feedAtRow(rowID))
        return feed->isDeleted() ? nullptr : feed;
    std::unique_ptr<RSSFeed> feed(new RSSFeed(this));
    feed->_rowID = rowID;
    EntityMappings::feed().read(*feed, row);
    return &_registry.addStored(std::move(feed));
}

RSSItem* ManagedObjectContext::registeredItem(const sqlite::Statement& row, RSSFeed& channel)
{
    const std::int64_t rowID = row.integer(0);
    noteItemRow(rowID);
    if (RSSItem* item = _registry.itemAtRow(rowID))
        return item;
    std::unique_ptr<RSSItem> made(new RSSItem(this));
    made->_rowID = rowID;
    EntityMappings::item().read(*made, row);
    made->_channel = &channel;
    RSSItem& item = _registry.addStored(std::move(made));
    channel.items().attach(&item);
    return &item;
}

std::vector<RSSFeed*> ManagedObjectContext::fetchFeedRows(sqlite::Statement* query)
{
    std::vector<RSSFeed*> feeds;
    if (!query)
        return feeds;
    sqlite::ResetOnExit reset(*query);
    while (query->step() == Step::Row) {
        if (RSSFeed* feed = registeredFeed(*query))
            feeds.push_back(feed);
    }
    return feeds;
}

std::vector<RSSFeed*> ManagedObjectContext::fetchFeeds()
{
    std::vector<RSSFeed*> feeds = fetchFeedRows(statement(EntityMappings::feed().selectSQL() + " ORDER BY id"));
    for (const auto& feed : _registry.insertedFeeds()) {
        if (!feed->isDeleted())
            feeds.push_back(feed.get());
    }
    return feeds;
}

std::vector<RSSFeed*> ManagedObjectContext::fetchFeedsWithFeedURL(std::string_view feedURL)
{
    std::vector<RSSFeed*> feeds;
    if (sqlite::Statement* query = statement(EntityMappings::feed().selectSQL() + " WHERE feedURL = ?1 ORDER BY id")) {
        query->bind(1, feedURL);
        feeds = fetchFeedRows(query);
    }
    // Answer as the objects stand now, unsaved address changes included.
    const auto matches = [&](const RSSFeed* feed) { return feed->feedURL() && *feed->feedURL() == feedURL; };
    std::erase_if(feeds, [&](const RSSFeed* feed) { return !matches(feed); });
    for (RSSFeed* feed : _registry.readdressedFeeds()) {
        if (matches(feed) &&
            std::find(feeds.begin(), feeds.end(), feed) == feeds.end())
            feeds.push_back(feed);
    }
    std::sort(feeds.begin(), feeds.end(), [](const RSSFeed* a, const RSSFeed* b) { return a->rowID() < b->rowID(); });
    for (const auto& feed : _registry.insertedFeeds()) {
        if (!feed->isDeleted() && matches(feed.get()))
            feeds.push_back(feed.get());
    }
    return feeds;
}

RSSFeed* ManagedObjectContext::insertNewFeed()
{
    return &_registry.addInserted(std::unique_ptr<RSSFeed>(new RSSFeed(this)));
}

RSSItem* ManagedObjectContext::insertNewItem()
{
    RSSItem& item = _registry.addInserted(std::unique_ptr<RSSItem>(new RSSItem(this)));
    item._isRead = false;
    return &item;
}

void ManagedObjectContext::deleteFeed(RSSFeed* feed)
{
    if (!feed || feed->managedObjectContext() != this || feed->isDeleted())
        return;
    _registry.deleteFeed(*feed);
}

void ManagedObjectContext::objectDidChange(ManagedObject* object, unsigned attribute)
{
    _registry.didChange(*object, attribute);
    // A changed article is no longer read again from the file: its text is
    // taken now, from the same file as its other values.
    if (object->entity() == ManagedObject::Entity::Item)
        static_cast<RSSItem*>(object)->content();
}

bool ManagedObjectContext::hasChanges() const
{
    return _registry.hasChanges() || !_pendingFetchStates.empty() || (_stagingArea && !_stagingArea->isEmpty());
}

void ManagedObjectContext::loadItems(RSSFeed& feed)
{
    if (feed.rowID() == 0 || !_feedsWithLoadedItems.insert(&feed).second)
        return;
    const std::string sql = EntityMappings::item().selectSQLLeavingOut("content") + " WHERE channel = ?1 ORDER BY id";
    if (sqlite::Statement* query = statement(sql))
        registerItemRows(*query, feed);
}

// Rows read without their content; it is read when asked for.
void ManagedObjectContext::registerItemRows(sqlite::Statement& query, RSSFeed& feed)
{
    sqlite::ResetOnExit reset(query);
    query.bind(1, feed.rowID());
    while (query.step() == Step::Row) {
        RSSItem* item = registeredItem(query, feed);
        if (!item->_content && !item->hasChangedAttribute(RSSItem::Content))
            item->_contentIsFault = true;
    }
}

std::vector<RSSItem*> ManagedObjectContext::unreadItemsOf(RSSFeed& feed)
{
    if (feed.rowID() != 0 && !_feedsWithLoadedItems.count(&feed)) {
        const std::string sql =
            EntityMappings::item().selectSQLLeavingOut("content") + " WHERE channel = ?1 AND isRead = 0";
        if (sqlite::Statement* query = statement(sql))
            registerItemRows(*query, feed);
    }
    std::vector<RSSItem*> unread;
    for (RSSItem* item : feed.items()._members) {
        if (!item->isDeleted() && !item->isRead())
            unread.push_back(item);
    }
    return unread;
}

RSSItem* ManagedObjectContext::fetchItemAtRow(std::int64_t row)
{
    if (RSSItem* item = _registry.itemAtRow(row))
        return item->isDeleted() ? nullptr : item;
    // Its feed first, registered or read: an article is registered with it.
    sqlite::Statement* feedQuery =
        statement(EntityMappings::feed().selectSQL() + " WHERE id = (SELECT channel FROM item WHERE id = ?1)");
    if (!feedQuery)
        return nullptr;
    feedQuery->bind(1, row);
    const std::vector<RSSFeed*> feeds = fetchFeedRows(feedQuery);
    if (feeds.empty())
        return nullptr;
    sqlite::Statement* query = statement(EntityMappings::item().selectSQL() + " WHERE id = ?1");
    if (!query)
        return nullptr;
    sqlite::ResetOnExit reset(*query);
    query->bind(1, row);
    return query->step() == Step::Row ? registeredItem(*query, *feeds.front()) : nullptr;
}

std::optional<std::string> ManagedObjectContext::storedContentOf(const RSSItem& item)
{
    if (item.rowID() == 0)
        return std::nullopt;
    sqlite::Statement* query = statement("SELECT content FROM item WHERE id = ?1");
    if (!query)
        return std::nullopt;
    sqlite::ResetOnExit reset(*query);
    query->bind(1, item.rowID());
    return query->step() == Step::Row ? query->optionalText(0) : std::nullopt;
}

std::int64_t ManagedObjectContext::countOfStoredItems(const RSSFeed& feed, bool unreadOnly)
{
    if (feed.rowID() == 0)
        return 0;
    const std::int64_t staged = _stagingArea ? _stagingArea->countOfItems(feed.rowID(), unreadOnly) : 0;
    sqlite::Statement* query = statement(unreadOnly ? "SELECT unread FROM feed_counts WHERE channel = ?1"
                                                    : "SELECT total FROM feed_counts WHERE channel = ?1");
    if (!query)
        return 0;
    sqlite::ResetOnExit reset(*query);
    query->bind(1, feed.rowID());
    return staged + (query->step() == Step::Row ? query->integer(0) : 0);
}

bool ManagedObjectContext::storedItemsHoldTitleLinkOrDate(const RSSFeed& feed, std::optional<std::string_view> title,
                                                          std::string_view link, Date date)
{
    if (feed.rowID() == 0)
        return false;
    if (_stagingArea && _stagingArea->holdsTitleLinkOrDate(feed.rowID(), title, link, date))
        return true;
    // One indexed probe per value, instead of a scan of the feed's articles.
    sqlite::Statement* query = statement(
        "SELECT EXISTS (SELECT 1 FROM item WHERE channel = ?1 AND title = ?2)"
        " OR EXISTS (SELECT 1 FROM item WHERE channel = ?1 AND link = ?3)"
        " OR EXISTS (SELECT 1 FROM item WHERE channel = ?1 AND date = ?4)");
    if (!query)
        return false;
    sqlite::ResetOnExit reset(*query);
    query->bind(1, feed.rowID());
    query->bind(2, title);
    query->bind(3, link);
    query->bind(4, date.time_since_epoch().count());
    return query->step() == Step::Row && query->integer(0) != 0;
}
