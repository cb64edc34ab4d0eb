// Moving a document's new articles out of memory, all of them or none.
#include "managedobjectcontext.h"

#include "feedstore/entitymappings.h"
#include "feedstore/persistentstorecoordinator.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"

#include <sqlite3.h>

namespace {

using Step = sqlite::Statement::Step;

} // namespace

bool ManagedObjectContext::stageInsertedItems()
{
    // Without an area nothing leaves memory; stagingFailure() then tells whether the store itself
    // is closed.
    if (!_stagingArea)
        return false;
    // Staged outside the scope's savepoint, nothing could be given up.
    if (_stagingScope && !_stagingScope->_open)
        return false;
    std::vector<RSSItem*> staged;
    for (const auto& item : _registry.insertedItems()) {
        const RSSFeed* channel = item->channel();
        // An article needs its feed's row number to be staged, so articles of a feed not saved yet
        // stay in memory until save() inserts both.
        if (!item->isDeleted() && channel && channel->rowID() != 0 && !channel->isDeleted())
            staged.push_back(item.get());
    }
    if (!_stagingArea->stage(staged))
        return false;
    // Released only after stage() has succeeded; on failure the registry still holds every
    // article.
    _registry.releaseInsertedItems(staged);

    // The fetch states of stored feeds leave memory with them.
    std::vector<std::pair<std::int64_t, const FetchState*>> states;
    for (const auto& [feed, state] : _pendingFetchStates) {
        if (feed->rowID() != 0 && !feed->isDeleted())
            states.emplace_back(feed->rowID(), &state);
    }
    if (!_stagingArea->stageFetchStates(states))
        return false;
    // The predicate also moves: inside a scope each staged state goes to _stagedStates so giveUp()
    // can bring it back. This must follow stageFetchStates(), whose list points into this map.
    std::erase_if(_pendingFetchStates, [this](auto& entry) {
        if (entry.first->rowID() == 0 || entry.first->isDeleted())
            return false;
        if (_stagingScope)
            _stagingScope->_stagedStates[entry.first] = std::move(entry.second);
        return true;
    });
    return true;
}

std::string ManagedObjectContext::stagingFailure() const
{
    if (!hasStore())
        return "the feed store is not open";
    // A scope whose savepoint never opened made staging fail before the area was asked, so its own
    // reason comes first.
    if (_stagingScope && !_stagingScope->_open)
        return _stagingScope->_openFailure;
    return _stagingArea ? _stagingArea->failure() : std::string();
}

void ManagedObjectContext::discardChangesOf(RSSFeed& feed)
{
    if (feed.managedObjectContext() != this || feed.isDeleted())
        return;
    std::vector<RSSItem*> unsaved;
    for (const auto& item : _registry.insertedItems()) {
        if (item->channel() == &feed)
            unsaved.push_back(item.get());
    }
    _registry.releaseInsertedItems(unsaved);
    // A feed without a row has nothing to be read back from; it loses its unsaved articles and
    // keeps its values.
    if (feed.rowID() == 0 || !feed.hasChanges())
        return;
    _registry.didDiscardChanges(feed);
    const RowMapping<RSSFeed>& mapping = EntityMappings::feed();
    if (sqlite::Statement* query = statement(mapping.selectSQL() + " WHERE id = ?1")) {
        sqlite::ResetOnExit reset(*query);
        query->bind(1, feed.rowID());
        if (query->step() == Step::Row)
            mapping.read(feed, *query);
    }
}

ManagedObjectContext::StagingScope::StagingScope(ManagedObjectContext& context)
{
    // Inside another scope this one takes no context: its keep() succeeds without releasing
    // anything, and the outer scope decides for both.
    if (!context._stagingArea || context._stagingScope)
        return;
    _context = &context;
    context._stagingScope = this;
    _mark = context._stagingArea->mark();
    // Outside a transaction the savepoint begins one: a snapshot for the
    // whole merge, as in a reading scope.
    sqlite::Database& database = context._coordinator->database();
    // Asked before the savepoint, which itself ends autocommit: true means this scope begins the
    // transaction.
    _outermost = sqlite3_get_autocommit(database.handle()) != 0;
    _open = database.execute("SAVEPOINT staging_scope");
    if (!_open)
        _openFailure = sqlite::storeFailureReason(database);
}

ManagedObjectContext::StagingScope::~StagingScope()
{
    if (_context)
        giveUp();
}

bool ManagedObjectContext::StagingScope::keep(platform::Error& error)
{
    if (!_context)
        return true;
    sqlite::Database& database = _context->_coordinator->database();
    if (_open && database.execute("RELEASE staging_scope")) {
        _context->_stagingScope = nullptr;
        _context = nullptr;
        return true;
    }
    // The reason is taken before giveUp() runs further statements on the same connection.
    error.description = _open ? sqlite::storeFailureReason(database) : _openFailure;
    giveUp();
    return false;
}

void ManagedObjectContext::StagingScope::giveUp()
{
    if (!_context)
        return;
    // Cleared first, so the destructor after a failed keep() does nothing more.
    ManagedObjectContext& context = *std::exchange(_context, nullptr);
    context._stagingScope = nullptr;
    sqlite::Database& database = context._coordinator->database();
    // A failed write may have rolled the whole transaction back already.
    if (_open && !sqlite3_get_autocommit(database.handle())) {
        // ROLLBACK TO undoes the writes but leaves the savepoint standing; RELEASE removes it.
        const bool rolledBack =
            database.execute("ROLLBACK TO staging_scope") && database.execute("RELEASE staging_scope");
        // Only the scope that began the transaction may end it whole; otherwise the surrounding
        // work would be lost too.
        if (!rolledBack && _outermost)
            database.execute("ROLLBACK");
    }
    // The area's own record must go back to the mark as the file did.
    context._stagingArea->rolledBackTo(_mark);
    // try_emplace leaves a state noted for the feed after staging in place, as it is the newer
    // one.
    for (auto& [feed, state] : _stagedStates)
        context._pendingFetchStates.try_emplace(feed, std::move(state));
    _stagedStates.clear();
}
