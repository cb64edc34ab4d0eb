#include "managedobjectcontext.h"

#include "feedstore/managedobjectmodel.h"
#include "feedstore/persistentstorecoordinator.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "feedstore/storeddate.h"

#include <algorithm>
#include <sqlite3.h>

namespace {

using Step = sqlite::Statement::Step;

template <std::size_t N>
std::string joined(const std::array<std::string_view, N>& columns)
{
    std::string text;
    for (std::string_view column : columns) {
        if (!text.empty())
            text += ", ";
        text += column;
    }
    return text;
}

template <std::size_t N>
std::string insertSQL(std::string_view table, const std::array<std::string_view, N>& columns)
{
    std::string sql = "INSERT INTO " + std::string(table) + " (" + joined(columns) + ") VALUES (";
    for (std::size_t i = 1; i <= N; ++i)
        sql += (i > 1 ? ", ?" : "?") + std::to_string(i);
    return sql + ")";
}

// An UPDATE of the changed columns alone, so that a column another process
// changed meanwhile keeps its value.
template <std::size_t N>
std::string updateSQL(std::string_view table, const std::array<std::string_view, N>& columns, const ManagedObject& object)
{
    std::string sql = "UPDATE " + std::string(table) + " SET ";
    int parameter = 0;
    for (std::size_t attribute = 0; attribute < N; ++attribute) {
        if (!object.hasChangedAttribute(static_cast<unsigned>(attribute)))
            continue;
        if (parameter++ > 0)
            sql += ", ";
        sql += std::string(columns[attribute]) + " = ?" + std::to_string(parameter);
    }
    return sql + " WHERE id = ?" + std::to_string(parameter + 1);
}

const std::string feedSelect = "SELECT id, " + joined(ManagedObjectModel::feedColumns) + " FROM feed";
const std::string itemSelect = "SELECT id, " + joined(ManagedObjectModel::itemColumns) + " FROM item";

void bindFeedAttribute(sqlite::Statement& statement, int index, const RSSFeed& feed, unsigned attribute)
{
    switch (attribute) {
    case RSSFeed::FeedURL: return statement.bind(index, feed.feedURL());
    case RSSFeed::Title: return statement.bind(index, feed.title());
    case RSSFeed::Link: return statement.bind(index, feed.link());
    case RSSFeed::PubDate: return statement.bind(index, storedDate(feed.pubDate()));
    case RSSFeed::LastBuildDate: return statement.bind(index, storedDate(feed.lastBuildDate()));
    case RSSFeed::Author: return statement.bind(index, feed.author());
    case RSSFeed::Content: return statement.bind(index, feed.content());
    case RSSFeed::NumberOfUnreadArticles:
        if (feed.hasNumberOfUnreadArticles())
            return statement.bind(index, std::int64_t{feed.numberOfUnreadArticles()});
        return statement.bindNull(index);
    }
}

void bindItemAttribute(sqlite::Statement& statement, int index, const RSSItem& item, unsigned attribute,
                       std::optional<std::int64_t> channelRow)
{
    switch (attribute) {
    case RSSItem::Title: return statement.bind(index, item.title());
    case RSSItem::Link: return statement.bind(index, item.link());
    case RSSItem::DateAttribute: return statement.bind(index, storedDate(item.date()));
    case RSSItem::Content: return statement.bind(index, item.content());
    case RSSItem::Author: return statement.bind(index, item.author());
    case RSSItem::Channel: return statement.bind(index, channelRow);
    case RSSItem::IsRead: return statement.bind(index, std::int64_t{item.isRead()});
    }
}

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

bool ManagedObjectContext::stageInsertedItems()
{
    if (!_stagingArea)
        return false;
    std::vector<RSSItem*> staged;
    for (const auto& item : _insertedItems) {
        const RSSFeed* channel = item->channel();
        if (!item->isDeleted() && channel && channel->rowID() != 0 && !channel->isDeleted())
            staged.push_back(item.get());
    }
    if (!_stagingArea->stage(staged))
        return false;
    for (RSSItem* item : staged)
        item->channel()->items().detach(item);
    const std::unordered_set<const RSSItem*> released(staged.begin(), staged.end());
    std::erase_if(_insertedItems, [&](const auto& item) { return released.count(item.get()) != 0; });
    return true;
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
    std::unique_ptr<RSSFeed>& slot = _feeds[rowID];
    if (slot)
        return slot->isDeleted() ? nullptr : slot.get();
    // Registered objects keep their in-memory state; a fetch never overwrites
    // a change that is not saved yet.
    slot.reset(new RSSFeed(this));
    RSSFeed& feed = *slot;
    feed._rowID = rowID;
    readFeedRow(feed, row);
    return &feed;
}

void ManagedObjectContext::readFeedRow(RSSFeed& feed, const sqlite::Statement& row)
{
    feed._feedURL = row.optionalText(1);
    feed._title = row.optionalText(2);
    feed._link = row.optionalText(3);
    feed._pubDate = dateFromStore(row.optionalInteger(4));
    feed._lastBuildDate = dateFromStore(row.optionalInteger(5));
    feed._author = row.optionalText(6);
    feed._content = row.optionalText(7);
    feed._numberOfUnreadArticles.reset();
    if (const auto unread = row.optionalInteger(8))
        feed._numberOfUnreadArticles = static_cast<std::int32_t>(*unread);
}

RSSItem* ManagedObjectContext::registeredItem(const sqlite::Statement& row, RSSFeed& channel)
{
    const std::int64_t rowID = row.integer(0);
    std::unique_ptr<RSSItem>& slot = _items[rowID];
    if (slot)
        return slot.get();
    slot.reset(new RSSItem(this));
    RSSItem& item = *slot;
    item._rowID = rowID;
    readItemRow(item, row);
    item._channel = &channel;
    channel.items().attach(&item);
    return &item;
}

void ManagedObjectContext::readItemRow(RSSItem& item, const sqlite::Statement& row)
{
    item._title = row.optionalText(1);
    item._link = row.optionalText(2);
    item._date = dateFromStore(row.optionalInteger(3));
    item._content = row.optionalText(4);
    item._author = row.optionalText(5);
    item._isRead = row.integer(7) != 0;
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
    std::vector<RSSFeed*> feeds = fetchFeedRows(statement(feedSelect + " ORDER BY id"));
    for (const auto& feed : _insertedFeeds) {
        if (!feed->isDeleted())
            feeds.push_back(feed.get());
    }
    return feeds;
}

std::vector<RSSFeed*> ManagedObjectContext::fetchFeedsWithFeedURL(std::string_view feedURL)
{
    std::vector<RSSFeed*> feeds;
    if (sqlite::Statement* query = statement(feedSelect + " WHERE feedURL = ?1 ORDER BY id")) {
        query->bind(1, feedURL);
        feeds = fetchFeedRows(query);
    }
    // Answer as the objects stand now, unsaved address changes included.
    const auto matches = [&](const RSSFeed* feed) { return feed->feedURL() && *feed->feedURL() == feedURL; };
    std::erase_if(feeds, [&](const RSSFeed* feed) { return !matches(feed); });
    for (const auto& [rowID, feed] : _feeds) {
        if (!feed->isDeleted() && feed->hasChangedAttribute(RSSFeed::FeedURL) && matches(feed.get()) &&
            std::find(feeds.begin(), feeds.end(), feed.get()) == feeds.end())
            feeds.push_back(feed.get());
    }
    std::sort(feeds.begin(), feeds.end(), [](const RSSFeed* a, const RSSFeed* b) { return a->rowID() < b->rowID(); });
    for (const auto& feed : _insertedFeeds) {
        if (!feed->isDeleted() && matches(feed.get()))
            feeds.push_back(feed.get());
    }
    return feeds;
}

RSSFeed* ManagedObjectContext::insertNewFeed()
{
    _insertedFeeds.push_back(std::unique_ptr<RSSFeed>(new RSSFeed(this)));
    return _insertedFeeds.back().get();
}

RSSItem* ManagedObjectContext::insertNewItem()
{
    _insertedItems.push_back(std::unique_ptr<RSSItem>(new RSSItem(this)));
    RSSItem* item = _insertedItems.back().get();
    item->_isRead = false;
    return item;
}

void ManagedObjectContext::deleteFeed(RSSFeed* feed)
{
    if (!feed || feed->managedObjectContext() != this || feed->isDeleted())
        return;
    if (!feed->isInserted())
        _deletedFeeds.push_back(feed);
    feed->_deleted = true;
    _updatedObjects.erase(feed);
    for (RSSItem* item : feed->items()._members) {
        item->_deleted = true;
        _updatedObjects.erase(item);
    }
}

void ManagedObjectContext::objectDidChange(ManagedObject* object)
{
    if (object->_rowID != 0 && !object->_deleted)
        _updatedObjects.insert(object);
}

bool ManagedObjectContext::hasChanges() const
{
    const auto live = [](const auto& object) { return !object->isDeleted(); };
    return !_updatedObjects.empty() || !_deletedFeeds.empty() || (_stagingArea && !_stagingArea->isEmpty()) ||
           std::any_of(_insertedFeeds.begin(), _insertedFeeds.end(), live) ||
           std::any_of(_insertedItems.begin(), _insertedItems.end(), live);
}

void ManagedObjectContext::refreshAllObjects()
{
    sqlite::Statement* query = statement(feedSelect + " ORDER BY id");
    if (!query)
        return;
    std::unordered_set<std::int64_t> storedFeeds;
    Step step;
    {
        sqlite::ResetOnExit reset(*query);
        while ((step = query->step()) == Step::Row) {
            const std::int64_t rowID = query->integer(0);
            storedFeeds.insert(rowID);
            const auto found = _feeds.find(rowID);
            // An unsaved change wins over the file until it is saved.
            if (found != _feeds.end() && !found->second->isDeleted() && !found->second->hasChanges())
                readFeedRow(*found->second, *query);
        }
    }
    // A read cut short tells nothing of which rows are gone.
    if (step != Step::Done)
        return;

    std::vector<RSSFeed*> goneFeeds;
    std::vector<RSSFeed*> liveFeeds;
    for (const auto& [rowID, feed] : _feeds) {
        if (feed->isDeleted())
            continue;
        (storedFeeds.count(rowID) ? liveFeeds : goneFeeds).push_back(feed.get());
    }
    for (RSSFeed* feed : goneFeeds)
        forgetFeed(feed);
    for (RSSFeed* feed : liveFeeds) {
        if (!refreshItemsOf(*feed))
            return;
    }
    _feedsWithLoadedItems.clear();
}

// Reads the feed's registered stored articles again; those whose rows are
// gone are forgotten. False when the file could not be read.
bool ManagedObjectContext::refreshItemsOf(RSSFeed& feed)
{
    const auto isStored = [](const RSSItem* item) { return item->rowID() != 0 && !item->isDeleted(); };
    if (std::none_of(feed.items()._members.begin(), feed.items()._members.end(), isStored))
        return true;
    sqlite::Statement* query = statement(itemSelect + " WHERE channel = ?1 ORDER BY id");
    if (!query)
        return false;
    std::unordered_set<std::int64_t> storedItems;
    Step step;
    {
        sqlite::ResetOnExit reset(*query);
        query->bind(1, feed.rowID());
        while ((step = query->step()) == Step::Row) {
            const std::int64_t rowID = query->integer(0);
            storedItems.insert(rowID);
            const auto found = _items.find(rowID);
            if (found != _items.end() && found->second->channel() == &feed && !found->second->isDeleted() &&
                !found->second->hasChanges())
                readItemRow(*found->second, *query);
        }
    }
    if (step != Step::Done)
        return false;
    std::vector<RSSItem*> gone;
    for (RSSItem* item : feed.items()._members) {
        if (isStored(item) && !storedItems.count(item->rowID()))
            gone.push_back(item);
    }
    for (RSSItem* item : gone)
        forgetItem(item);
    return true;
}

// A feed another process deleted: gone with its articles, unsaved ones too
// (they could never be saved without it).
void ManagedObjectContext::forgetFeed(RSSFeed* feed)
{
    feed->_deleted = true;
    _updatedObjects.erase(feed);
    _feedsWithLoadedItems.erase(feed);
    for (RSSItem* item : feed->items()._members) {
        item->_deleted = true;
        _updatedObjects.erase(item);
        if (auto found = _items.find(item->_rowID); found != _items.end() && found->second.get() == item)
            _graveyard.push_back(std::move(found->second)), _items.erase(found);
    }
    if (auto found = _feeds.find(feed->_rowID); found != _feeds.end())
        _graveyard.push_back(std::move(found->second)), _feeds.erase(found);
}

void ManagedObjectContext::forgetItem(RSSItem* item)
{
    item->_deleted = true;
    _updatedObjects.erase(item);
    if (item->_channel)
        item->_channel->items().detach(item);
    if (auto found = _items.find(item->_rowID); found != _items.end() && found->second.get() == item)
        _graveyard.push_back(std::move(found->second)), _items.erase(found);
}

void ManagedObjectContext::loadItems(RSSFeed& feed)
{
    if (feed.rowID() == 0 || !_feedsWithLoadedItems.insert(&feed).second)
        return;
    sqlite::Statement* query = statement(itemSelect + " WHERE channel = ?1 ORDER BY id");
    if (!query)
        return;
    sqlite::ResetOnExit reset(*query);
    query->bind(1, feed.rowID());
    while (query->step() == Step::Row)
        registeredItem(*query, feed);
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

bool ManagedObjectContext::storedItemsHoldTitleLinkOrDate(const RSSFeed& feed, std::string_view title,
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

bool ManagedObjectContext::save(platform::Error& error)
{
    processPendingChanges();
    if (!hasChanges())
        return true;
    if (!hasStore()) {
        error.description = "the feed store is not open; changes cannot be saved";
        return false;
    }
    sqlite::Database& database = _coordinator->database();
    std::unordered_map<const ManagedObject*, std::int64_t> newRows;
    if (!database.execute("BEGIN IMMEDIATE") || !writeChanges(newRows) || !database.execute("COMMIT")) {
        error.description = "cannot save the feed store \"" + _coordinator->storePath() + "\": " + database.errorMessage();
        // A failed COMMIT may leave the transaction open; end it, keeping the file as it was.
        if (!sqlite3_get_autocommit(database.handle()))
            database.execute("ROLLBACK");
        _recountedFeeds.clear();
        return false;
    }
    didSave(newRows);
    return true;
}

bool ManagedObjectContext::writeChanges(std::unordered_map<const ManagedObject*, std::int64_t>& newRows)
{
    using Model = ManagedObjectModel;
    sqlite3* handle = _coordinator->database().handle();

    sqlite::Statement* insertFeed = statement(insertSQL("feed", Model::feedColumns));
    for (const auto& feed : _insertedFeeds) {
        if (feed->isDeleted())
            continue;
        if (!insertFeed)
            return false;
        for (unsigned attribute = 0; attribute < Model::feedColumns.size(); ++attribute)
            bindFeedAttribute(*insertFeed, static_cast<int>(attribute + 1), *feed, attribute);
        if (!insertFeed->run())
            return false;
        newRows[feed.get()] = sqlite3_last_insert_rowid(handle);
    }

    sqlite::Statement* deleteItems = statement("DELETE FROM item WHERE channel = ?1");
    sqlite::Statement* deleteFeed = statement("DELETE FROM feed WHERE id = ?1");
    for (const RSSFeed* feed : _deletedFeeds) {
        if (!deleteItems || !deleteFeed || !_stagingArea->discard(feed->rowID()))
            return false;
        deleteItems->bind(1, feed->rowID());
        deleteFeed->bind(1, feed->rowID());
        if (!deleteItems->run() || !deleteFeed->run())
            return false;
    }

    if (!_stagingArea->moveIntoStore())
        return false;
    const auto channelRow = [&](const RSSItem& item) -> std::optional<std::int64_t> {
        const RSSFeed* channel = item.channel();
        if (!channel)
            return std::nullopt;
        if (channel->rowID() != 0)
            return channel->rowID();
        return newRows.at(channel);
    };
    sqlite::Statement* insertItem = statement(insertSQL("item", Model::itemColumns));
    for (const auto& item : _insertedItems) {
        if (item->isDeleted())
            continue;
        if (!insertItem)
            return false;
        for (unsigned attribute = 0; attribute < Model::itemColumns.size(); ++attribute)
            bindItemAttribute(*insertItem, static_cast<int>(attribute + 1), *item, attribute, channelRow(*item));
        if (!insertItem->run())
            return false;
        newRows[item.get()] = sqlite3_last_insert_rowid(handle);
    }

    // Articles before feeds: a feed's unread count is taken from the articles
    // as this save leaves them.
    for (ManagedObject* object : _updatedObjects) {
        auto* item = dynamic_cast<RSSItem*>(object);
        if (!item)
            continue;
        sqlite::Statement* update = statement(updateSQL("item", Model::itemColumns, *item));
        if (!update)
            return false;
        int parameter = 0;
        for (unsigned attribute = 0; attribute < Model::itemColumns.size(); ++attribute) {
            if (item->hasChangedAttribute(attribute))
                bindItemAttribute(*update, ++parameter, *item, attribute, channelRow(*item));
        }
        update->bind(parameter + 1, item->rowID());
        if (!update->run())
            return false;
    }
    for (ManagedObject* object : _updatedObjects) {
        auto* feed = dynamic_cast<RSSFeed*>(object);
        if (feed && !updateFeed(*feed))
            return false;
    }
    return true;
}

// The unread count is a count of the file's articles: it is written as the
// file holds them at this save, so an article another process marked read
// meanwhile is not counted as unread again.
bool ManagedObjectContext::updateFeed(RSSFeed& feed)
{
    using Model = ManagedObjectModel;
    std::string sql = "UPDATE feed SET ";
    int parameter = 0;
    for (unsigned attribute = 0; attribute < Model::feedColumns.size(); ++attribute) {
        if (!feed.hasChangedAttribute(attribute))
            continue;
        if (attribute == RSSFeed::NumberOfUnreadArticles) {
            sql += std::string(parameter > 0 ? ", " : "") + "numberOfUnreadArticles ="
                   " coalesce((SELECT unread FROM feed_counts WHERE channel = feed.id), 0)";
            continue;
        }
        sql += std::string(parameter > 0 ? ", " : "") + std::string(Model::feedColumns[attribute]) + " = ?" +
               std::to_string(parameter + 1);
        ++parameter;
    }
    sql += " WHERE id = ?" + std::to_string(parameter + 1) + " RETURNING numberOfUnreadArticles";

    sqlite::Statement* update = statement(sql);
    if (!update)
        return false;
    parameter = 0;
    for (unsigned attribute = 0; attribute < Model::feedColumns.size(); ++attribute) {
        if (feed.hasChangedAttribute(attribute) && attribute != RSSFeed::NumberOfUnreadArticles)
            bindFeedAttribute(*update, ++parameter, feed, attribute);
    }
    update->bind(parameter + 1, feed.rowID());
    sqlite::ResetOnExit reset(*update);
    Step step = update->step();
    if (step == Step::Row) {
        const auto unread = update->optionalInteger(0);
        if (unread && feed.hasChangedAttribute(RSSFeed::NumberOfUnreadArticles))
            _recountedFeeds[&feed] = static_cast<std::int32_t>(*unread);
        step = update->step();
    }
    return step == Step::Done;
}

void ManagedObjectContext::didSave(const std::unordered_map<const ManagedObject*, std::int64_t>& newRows)
{
    for (ManagedObject* object : _updatedObjects) {
        object->_changedAttributes = 0;
        if (auto* item = dynamic_cast<RSSItem*>(object))
            item->_storedIsRead.reset();
    }
    _updatedObjects.clear();
    for (const auto& [feed, unread] : _recountedFeeds)
        feed->_numberOfUnreadArticles = unread;
    _recountedFeeds.clear();
    _stagingArea->didMoveIntoStore();

    for (auto& feed : _insertedFeeds) {
        if (feed->isDeleted())
            continue;
        feed->_rowID = newRows.at(feed.get());
        feed->_changedAttributes = 0;
        _feedsWithLoadedItems.insert(feed.get());
        _feeds[feed->_rowID] = std::move(feed);
    }
    for (auto& item : _insertedItems) {
        if (item->isDeleted())
            continue;
        item->_rowID = newRows.at(item.get());
        item->_changedAttributes = 0;
        _items[item->_rowID] = std::move(item);
    }
    // Deleted objects stay alive, out of every registry, for callers that
    // still hold them.
    std::erase_if(_insertedFeeds, [](const auto& feed) { return !feed; });
    std::erase_if(_insertedItems, [](const auto& item) { return !item; });
    for (RSSFeed* feed : _deletedFeeds) {
        for (RSSItem* item : feed->items()._members) {
            if (auto found = _items.find(item->_rowID); found != _items.end() && found->second.get() == item)
                _graveyard.push_back(std::move(found->second)), _items.erase(found);
        }
        if (auto found = _feeds.find(feed->_rowID); found != _feeds.end())
            _graveyard.push_back(std::move(found->second)), _feeds.erase(found);
    }
    _deletedFeeds.clear();
}
