// How each feed was fetched last, as the context hands it out.
#include "managedobjectcontext.h"

#include "feedstore/entitymappings.h"
#include "feedstore/rssfeed.h"

namespace {

using Step = sqlite::Statement::Step;

} // namespace

std::unordered_map<std::int64_t, FetchState> ManagedObjectContext::fetchStates()
{
    std::unordered_map<std::int64_t, FetchState> states;
    const RowMapping<FetchState>& mapping = EntityMappings::fetchState();
    if (sqlite::Statement* query = statement(mapping.selectSQL())) {
        sqlite::ResetOnExit reset(*query);
        while (query->step() == Step::Row)
            mapping.read(states[query->integer(0)], *query);
    }
    if (_stagingArea)
        _stagingArea->addFetchStates(states);
    // Unsaved states go in last, so they replace whatever was found for the same row. A feed still
    // at row 0 has no key to stand under and is left out; fetchStateOf can still answer for it.
    for (const auto& [feed, state] : _pendingFetchStates) {
        if (feed->rowID() != 0 && !feed->isDeleted())
            states[feed->rowID()] = state;
    }
    return states;
}

std::optional<FetchState> ManagedObjectContext::fetchStateOf(const RSSFeed& feed)
{
    // Searched from newest to oldest, the first hit wins: pending, staged, then the file. Pending
    // states are keyed by the feed object, so this works before it has a row.
    if (const auto pending = _pendingFetchStates.find(&feed); pending != _pendingFetchStates.end())
        return pending->second;
    if (feed.rowID() == 0)
        return std::nullopt;
    if (_stagingArea) {
        if (auto staged = _stagingArea->fetchState(feed.rowID()))
            return staged;
    }
    const RowMapping<FetchState>& mapping = EntityMappings::fetchState();
    sqlite::Statement* query = statement(mapping.selectSQL() + " WHERE " + mapping.key() + " = ?1");
    if (!query)
        return std::nullopt;
    sqlite::ResetOnExit reset(*query);
    query->bind(1, feed.rowID());
    // A feed without a stored state and a failed read both give nothing.
    if (query->step() != Step::Row)
        return std::nullopt;
    FetchState state;
    mapping.read(state, *query);
    return state;
}

void ManagedObjectContext::setFetchState(RSSFeed& feed, FetchState state)
{
    // Ignores deleted feeds and those of another context; a second call replaces the pending
    // state.
    if (feed.managedObjectContext() == this && !feed.isDeleted())
        _pendingFetchStates[&feed] = std::move(state);
}
