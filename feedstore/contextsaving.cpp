// Writing a context's changes in one transaction.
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

bool ManagedObjectContext::save(platform::Error& error)
{
    processPendingChanges();
    if (!hasChanges())
        return true;
    NewRows newRows;
    if (!inWriteTransaction([&] { return writeChanges(newRows); }, error))
        return false;
    _stagingArea->didMoveIntoStore();
    for (const auto& feed : _registry.insertedFeeds()) {
        if (!feed->isDeleted())
            _feedsWithLoadedItems.insert(feed.get());
    }
    for (const auto& [object, row] : newRows) {
        if (object->entity() == ManagedObject::Entity::Item)
            noteItemRow(row);
    }
    _registry.didSave(newRows);
    _pendingFetchStates.clear();
    return true;
}

// Runs `write` in one immediate transaction and, once it commits, gives the
// feeds the unread counts the file holds. On failure the file is left as
// it was.
bool ManagedObjectContext::inWriteTransaction(const std::function<bool()>& write, platform::Error& error)
{
    if (!hasStore()) {
        error.description = "the feed store is not open; changes cannot be saved";
        return false;
    }
    sqlite::Database& database = _coordinator->database();
    if (!database.execute("BEGIN IMMEDIATE") || !write() || !takeUnreadCountsFromFile() ||
        !database.execute("COMMIT")) {
        error.description = "cannot save the feed store \"" + _coordinator->storePath()
            + "\": " + sqlite::storeFailureReason(database);
        // A failed COMMIT may leave the transaction open; end it, keeping the file as it was.
        if (!sqlite3_get_autocommit(database.handle()))
            database.execute("ROLLBACK");
        _recountedFeeds.clear();
        return false;
    }
    for (const auto& [feed, unread] : _recountedFeeds)
        feed->_numberOfUnreadArticles = unread;
    _recountedFeeds.clear();
    return true;
}

// Every feed's stored count follows the articles as the file holds them at
// this save, whoever marked or added them: a count taken by one process
// while another saved marks could otherwise be left behind. Feeds without
// a count yet keep none.
bool ManagedObjectContext::takeUnreadCountsFromFile()
{
    sqlite::Statement* update = statement(
        "UPDATE feed SET numberOfUnreadArticles = counted.unread"
        " FROM (SELECT feed.id AS channel, coalesce(feed_counts.unread, 0) AS unread"
        "  FROM feed LEFT JOIN feed_counts ON feed_counts.channel = feed.id) AS counted"
        " WHERE feed.id = counted.channel AND feed.numberOfUnreadArticles IS NOT NULL"
        " AND feed.numberOfUnreadArticles != counted.unread"
        " RETURNING feed.id, feed.numberOfUnreadArticles");
    if (!update)
        return false;
    sqlite::ResetOnExit reset(*update);
    Step step;
    while ((step = update->step()) == Step::Row) {
        if (RSSFeed* feed = _registry.feedAtRow(update->integer(0)))
            _recountedFeeds[feed] = static_cast<std::int32_t>(update->integer(1));
    }
    return step == Step::Done;
}

bool ManagedObjectContext::writeChanges(NewRows& newRows)
{
    sqlite3* handle = _coordinator->database().handle();
    const RowMapping<RSSFeed>& feeds = EntityMappings::feed();
    const RowMapping<RSSItem>& items = EntityMappings::item();

    sqlite::Statement* insertFeed = statement(feeds.insertSQL());
    for (const auto& feed : _registry.insertedFeeds()) {
        if (feed->isDeleted())
            continue;
        if (!insertFeed)
            return false;
        feeds.bindInsert(*insertFeed, *feed, newRows);
        if (!insertFeed->run())
            return false;
        newRows[feed.get()] = sqlite3_last_insert_rowid(handle);
    }

    sqlite::Statement* deleteItems = statement("DELETE FROM item WHERE channel = ?1");
    sqlite::Statement* deleteFeed = statement("DELETE FROM feed WHERE id = ?1");
    for (const RSSFeed* feed : _registry.deletedFeeds()) {
        if (!deleteItems || !deleteFeed || !_stagingArea->discard(feed->rowID()))
            return false;
        deleteItems->bind(1, feed->rowID());
        deleteFeed->bind(1, feed->rowID());
        if (!deleteItems->run() || !deleteFeed->run())
            return false;
    }

    if (!_stagingArea->moveIntoStore())
        return false;
    sqlite::Statement* insertItem = statement(items.insertSQL());
    for (const auto& item : _registry.insertedItems()) {
        if (item->isDeleted())
            continue;
        if (!insertItem)
            return false;
        items.bindInsert(*insertItem, *item, newRows);
        if (!insertItem->run())
            return false;
        newRows[item.get()] = sqlite3_last_insert_rowid(handle);
    }

    // Articles before feeds: a feed's unread count is taken from the articles
    // as this save leaves them.
    // In row order: neighbours share pages, which are then written once.
    std::vector<RSSItem*> updatedItems(_registry.updatedItems().begin(), _registry.updatedItems().end());
    std::sort(updatedItems.begin(), updatedItems.end(),
              [](const RSSItem* a, const RSSItem* b) { return a->rowID() < b->rowID(); });
    for (RSSItem* item : updatedItems) {
        sqlite::Statement* update = statement(items.updateSQL(*item));
        if (!update)
            return false;
        items.bindUpdate(*update, *item, newRows);
        if (!update->run())
            return false;
    }
    for (RSSFeed* feed : _registry.updatedFeeds()) {
        if (!updateFeed(*feed, newRows))
            return false;
    }
    return writeFetchStates(newRows);
}

// The unread count the file gave is kept for the object once the save
// commits.
bool ManagedObjectContext::updateFeed(RSSFeed& feed, const NewRows& newRows)
{
    const RowMapping<RSSFeed>& feeds = EntityMappings::feed();
    sqlite::Statement* update = statement(feeds.updateSQL(feed, "numberOfUnreadArticles"));
    if (!update)
        return false;
    feeds.bindUpdate(*update, feed, newRows);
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

// A state whose feed another process removed meanwhile is dropped with it.
bool ManagedObjectContext::writeFetchStates(const NewRows& newRows)
{
    if (_pendingFetchStates.empty())
        return true;
    const RowMapping<FetchState>& states = EntityMappings::fetchState();
    std::string names;
    std::string parameters;
    std::string updates;
    int parameter = 1;
    for (const auto& column : states.columns()) {
        const std::string name(column.column);
        names += ", " + name;
        parameters += ", ?" + std::to_string(++parameter);
        updates += (updates.empty() ? "" : ", ") + name + " = excluded." + name;
    }
    sqlite::Statement* upsert =
        statement("INSERT INTO " + states.table() + " (" + states.key() + names + ") SELECT ?1" + parameters +
                  " WHERE EXISTS (SELECT 1 FROM feed WHERE id = ?1) ON CONFLICT (" + states.key() + ") DO UPDATE SET " +
                  updates);
    if (!upsert)
        return false;
    for (const auto& [feed, state] : _pendingFetchStates) {
        if (feed->isDeleted())
            continue;
        const auto row = feed->rowID() != 0 ? std::optional(feed->rowID()) : std::optional(newRows.at(feed));
        upsert->bind(1, row);
        states.bindInsert(*upsert, state, newRows, 2);
        if (!upsert->run())
            return false;
    }
    return true;
}
