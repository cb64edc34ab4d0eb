#pragma once

#include "feedstore/sqlite.h"
#include "utility/date.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class RSSItem;
struct FetchState;

// New articles waiting for the next save, kept out of memory in a table
// private to the connection (SQLite's temporary database), so a refresh run
// of any size holds no more than one document's articles at a time. The
// store file itself is not touched, and no lock is taken on it, until the
// save moves them in.
class StagingArea {
public:
    explicit StagingArea(sqlite::Database& database) : _database(database) {}

    bool isEmpty() const { return _count == 0 && _stateCount == 0; }

    // What was staged at a point, to go back to when what followed was
    // rolled back (see ManagedObjectContext::StagingScope).
    struct Mark {
        std::int64_t count = 0;
        std::int64_t stateCount = 0;
    };
    Mark mark() const { return {_count, _stateCount}; }
    // After a rollback to the point of the mark. The rollback may have taken
    // the staging tables with it, when they were made after that point.
    void rolledBackTo(Mark mark) { _count = mark.count, _stateCount = mark.stateCount, _prepared = false; }

    // Why the last staging failed, in a person's words ("disk full").
    const std::string& failure() const { return _failure; }

    // Writes the articles, all or none; each must belong to a stored feed.
    bool stage(std::span<RSSItem* const> items);

    // Fetch states of stored feeds wait here too, by feed row; a state
    // staged again replaces the one before.
    bool stageFetchStates(const std::vector<std::pair<std::int64_t, const FetchState*>>& states);
    std::optional<FetchState> fetchState(std::int64_t feed);
    // The staged states over those given.
    void addFetchStates(std::unordered_map<std::int64_t, FetchState>& states);

    std::int64_t countOfItems(std::int64_t channel, bool unreadOnly);
    // Without a title, only the link and the date are looked for.
    bool holdsTitleLinkOrDate(std::int64_t channel, std::optional<std::string_view> title, std::string_view link,
                              Date date);

    // Inside the save's transaction: forget a deleted feed's articles, and
    // move everything else into the store, but for the articles of feeds
    // that are no longer there.
    bool discard(std::int64_t channel);
    bool moveIntoStore();
    // After the save committed.
    void didMoveIntoStore() { _count = 0, _stateCount = 0; }

private:
    bool prepare();
    // Notes why the last call failed; always false.
    bool fail();
    // Runs `write` for each element inside a savepoint: all or none.
    template <typename Range, typename Write>
    bool allOrNone(const Range& range, Write write);
    sqlite::Statement* statement(sqlite::Statement& slot, const std::string& sql);

    sqlite::Database& _database;
    bool _prepared = false;
    std::int64_t _count = 0;
    std::int64_t _stateCount = 0;
    std::string _failure;
    sqlite::Statement _insertState;
    sqlite::Statement _findState;
    sqlite::Statement _allStates;
    sqlite::Statement _discardState;
    sqlite::Statement _moveStates;
    sqlite::Statement _clearStates;
    sqlite::Statement _insertItem;
    sqlite::Statement _countItems;
    sqlite::Statement _countUnreadItems;
    sqlite::Statement _findRepeat;
    sqlite::Statement _discardChannel;
    sqlite::Statement _moveItems;
    sqlite::Statement _clearItems;
};
