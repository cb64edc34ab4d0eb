/*
 * Buffers articles and fetch states in the connection's temporary tables until a save copies them
 * into the store. Staging creates the tables on demand, writes each batch inside a savepoint and
 * raises a counter once the batch is in. Lookups test that counter first, so with nothing staged
 * they never touch tables that may not exist. moveIntoStore empties the tables but leaves the
 * counters alone; didMoveIntoStore clears them after the commit, so a save that rolls back still
 * finds them matching the restored rows.
 */
#include "stagingarea.h"

#include "feedstore/entitymappings.h"
#include "feedstore/fetchstate.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "feedstore/storeddate.h"

namespace {

using Step = sqlite::Statement::Step;

// ", entityTag, lastModified, …": the fetch state's columns.
std::string stateColumns()
{
    // Each name brings its own leading comma, so the text can follow "feed" directly. In CREATE
    // TABLE it leaves the columns without a declared type, so SQLite keeps the values as they were
    // bound.
    std::string text;
    for (const auto& column : EntityMappings::fetchState().columns())
        text.append(", ").append(column.column);
    return text;
}

} // namespace

bool StagingArea::prepare()
{
    // A cleared flag does not mean the tables are gone: fail() and rolledBackTo() clear it in
    // either case, hence IF NOT EXISTS throughout. The page size has to be set before the first
    // CREATE, since it no longer changes once the temporary database has content. A negative cache
    // size counts KiB, so -8192 is 8 MiB.
    if (_prepared)
        return true;
    // Large pages: staging writes a run's articles once and reads them back
    // once, and fewer, larger writes cost the kernel less. A long document
    // is staged while it is merged, so the repeat test probes the staged
    // articles by index, as it does the stored ones.
    // A cache of a few documents keeps staging from spilling to the
    // temporary file page by page.
    _prepared = _database.execute("PRAGMA temp.page_size = 16384") &&
                _database.execute("PRAGMA temp.cache_size = -8192") &&
                _database.execute("CREATE TEMP TABLE IF NOT EXISTS staged_item ("
                                  " id INTEGER PRIMARY KEY, title TEXT, link TEXT, date INTEGER,"
                                  " content TEXT, author TEXT, channel INTEGER, isRead INTEGER NOT NULL)") &&
                _database.execute("CREATE INDEX IF NOT EXISTS temp.staged_item_by_title ON staged_item (channel, title)") &&
                _database.execute("CREATE INDEX IF NOT EXISTS temp.staged_item_by_link ON staged_item (channel, link)") &&
                _database.execute("CREATE INDEX IF NOT EXISTS temp.staged_item_by_date ON staged_item (channel, date)") &&
                _database.execute(("CREATE TEMP TABLE IF NOT EXISTS staged_state (feed INTEGER PRIMARY KEY" +
                                   stateColumns() + ")")
                                      .c_str());
    return _prepared;
}

bool StagingArea::fail()
{
    // Read before anything else runs on the connection, because the next call replaces its error
    // code.
    _failure = sqlite::storeFailureReason(_database);
    // A failure may roll back the whole transaction, tables made in it too.
    _prepared = false;
    return false;
}

// Prepares a statement on first use and keeps it in its slot. The text is ignored once the slot is
// filled, so a slot must be given the same SQL every time. After a failed preparation the result
// is null and the next call tries again.
sqlite::Statement* StagingArea::statement(sqlite::Statement& slot, const std::string& sql)
{
    if (!slot)
        slot = sqlite::Statement(_database, sql);
    return slot ? &slot : nullptr;
}

bool StagingArea::stage(std::span<RSSItem* const> items)
{
    if (items.empty())
        return true;
    // The tables must exist before the INSERT can be prepared, so prepare() comes first. The id is
    // not among the columns: SQLite assigns it in rising order, which moveIntoStore relies on to
    // keep the staging order.
    sqlite::Statement* insert =
        prepare() ? statement(_insertItem, "INSERT INTO temp.staged_item (title, link, date, content, author, channel, isRead)"
                                           " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
                  : nullptr;
    if (!insert)
        return fail();
    const bool staged = allOrNone(items, [&](const RSSItem* item) {
        insert->bind(1, item->title());
        insert->bind(2, item->link());
        insert->bind(3, storedDate(item->date()));
        insert->bind(4, item->content());
        insert->bind(5, item->author());
        // The item's channel is dereferenced unchecked, so an article without a feed must not get
        // this far.
        insert->bind(6, item->channel()->rowID());
        // Stored as 0 or 1; the unread count looks for 0.
        insert->bind(7, std::int64_t{item->isRead()});
        return insert->run();
    });
    // Counted only after the savepoint was released: with 3 staged, a batch of 2 makes 5, and a
    // failed one leaves 3.
    if (staged)
        _count += static_cast<std::int64_t>(items.size());
    return staged;
}

// Writing the temporary tables alone takes no lock on the store; a
// savepoint also nests in a reading scope's transaction.
template <typename Range, typename Write>
bool StagingArea::allOrNone(const Range& range, Write write)
{
    if (!_database.execute("SAVEPOINT staging"))
        return fail();
    bool written = true;
    // The first failure ends the loop, as the rows before it are undone anyway.
    for (const auto& element : range) {
        if (!write(element)) {
            written = false;
            break;
        }
    }
    // The release can fail as well, and is then handled like a failed write.
    if (written && _database.execute("RELEASE staging"))
        return true;
    // The reason first: the rollback sets the connection's result anew.
    fail();
    // ROLLBACK TO undoes the writes but leaves the savepoint open; the RELEASE after it closes it,
    // so that the next batch does not nest inside.
    _database.execute("ROLLBACK TO staging; RELEASE staging");
    return false;
}

bool StagingArea::stageFetchStates(const std::vector<std::pair<std::int64_t, const FetchState*>>& states)
{
    if (states.empty())
        return true;
    const auto& mapping = EntityMappings::fetchState();
    std::string values;
    // Parameter 1 is the feed, so the state's columns start at 2: three columns give ", ?2, ?3,
    // ?4". The bindInsert call below starts at the same number.
    for (std::size_t i = 0; i < mapping.columns().size(); ++i)
        values.append(", ?").append(std::to_string(i + 2));
    sqlite::Statement* insert =
        prepare() ? statement(_insertState, "INSERT OR REPLACE INTO temp.staged_state (feed" + stateColumns() +
                                                ") VALUES (?1" + values + ")")
                  : nullptr;
    if (!insert)
        return fail();
    const bool staged = allOrNone(states, [&](const auto& entry) {
        insert->bind(1, entry.first);
        mapping.bindInsert(*insert, *entry.second, {}, 2);
        return insert->run();
    });
    // Counts states handed in, not rows: a feed staged twice adds 2 though one row remains. That
    // is enough, since the count is only compared with zero.
    if (staged)
        _stateCount += static_cast<std::int64_t>(states.size());
    return staged;
}

// Empty when no state is staged for the feed, and also when the query cannot be prepared or run.
std::optional<FetchState> StagingArea::fetchState(std::int64_t feed)
{
    if (_stateCount == 0)
        return std::nullopt;
    sqlite::Statement* query =
        statement(_findState, "SELECT feed" + stateColumns() + " FROM temp.staged_state WHERE feed = ?1");
    if (!query)
        return std::nullopt;
    // The statement is reused by the next call, and SQLite refuses to bind one that is still in
    // the middle of its rows, so it is reset on every way out.
    sqlite::ResetOnExit reset(*query);
    query->bind(1, feed);
    if (query->step() != Step::Row)
        return std::nullopt;
    FetchState state;
    EntityMappings::fetchState().read(state, *query);
    return state;
}

void StagingArea::addFetchStates(std::unordered_map<std::int64_t, FetchState>& states)
{
    if (_stateCount == 0)
        return;
    sqlite::Statement* query = statement(_allStates, "SELECT feed" + stateColumns() + " FROM temp.staged_state");
    if (!query)
        return;
    sqlite::ResetOnExit reset(*query);
    while (query->step() == Step::Row) {
        // Adds an entry for a feed the map lacks; one already there is blanked first, so nothing
        // of the older state shows through.
        FetchState& state = states[query->integer(0)];
        state = FetchState {};
        EntityMappings::fetchState().read(state, *query);
    }
}

std::int64_t StagingArea::countOfItems(std::int64_t channel, bool unreadOnly)
{
    if (_count == 0)
        return 0;
    sqlite::Statement* query =
        unreadOnly ? statement(_countUnreadItems, "SELECT count(*) FROM temp.staged_item WHERE channel = ?1 AND isRead = 0")
                   : statement(_countItems, "SELECT count(*) FROM temp.staged_item WHERE channel = ?1");
    if (!query)
        return 0;
    sqlite::ResetOnExit reset(*query);
    query->bind(1, channel);
    return query->step() == Step::Row ? query->integer(0) : 0;
}

bool StagingArea::holdsTitleLinkOrDate(std::int64_t channel, std::optional<std::string_view> title, std::string_view link,
                                       Date date)
{
    if (_count == 0)
        return false;
    // Three separate EXISTS let each test use its own index on channel and column. A missing title
    // relies on NULL, as title = NULL is never true in SQL.
    sqlite::Statement* query =
        statement(_findRepeat, "SELECT EXISTS (SELECT 1 FROM temp.staged_item WHERE channel = ?1 AND title = ?2)"
                               " OR EXISTS (SELECT 1 FROM temp.staged_item WHERE channel = ?1 AND link = ?3)"
                               " OR EXISTS (SELECT 1 FROM temp.staged_item WHERE channel = ?1 AND date = ?4)");
    if (!query)
        return false;
    sqlite::ResetOnExit reset(*query);
    query->bind(1, channel);
    query->bind(2, title);
    query->bind(3, link);
    // The same tick count storedDate writes, so equal dates compare as equal integers.
    query->bind(4, date.time_since_epoch().count());
    return query->step() == Step::Row && query->integer(0) != 0;
}

// One number serves both tables, since a state's feed and an article's channel are the same row
// id. The counters stay as they are; at worst a later lookup queries an empty table.
bool StagingArea::discard(std::int64_t channel)
{
    if (_count != 0) {
        sqlite::Statement* remove = statement(_discardChannel, "DELETE FROM temp.staged_item WHERE channel = ?1");
        if (!remove)
            return false;
        remove->bind(1, channel);
        if (!remove->run())
            return false;
    }
    if (_stateCount != 0) {
        sqlite::Statement* remove = statement(_discardState, "DELETE FROM temp.staged_state WHERE feed = ?1");
        if (!remove)
            return false;
        remove->bind(1, channel);
        if (!remove->run())
            return false;
    }
    return true;
}

bool StagingArea::moveIntoStore()
{
    if (_stateCount != 0) {
        std::string updates;
        // Builds "entityTag = excluded.entityTag, …", where excluded is the row that could not be
        // inserted. A feed that already has a state row thus has its columns overwritten in place.
        for (const auto& column : EntityMappings::fetchState().columns())
            updates.append(updates.empty() ? "" : ", ").append(column.column).append(" = excluded.").append(column.column);
        sqlite::Statement* move = statement(
            _moveStates, "INSERT INTO feed_state (feed" + stateColumns() + ") SELECT feed" + stateColumns() +
                             " FROM temp.staged_state WHERE feed IN (SELECT id FROM feed) ORDER BY feed"
                             " ON CONFLICT (feed) DO UPDATE SET " + updates);
        // Both statements are prepared before either runs, and the copy has to succeed before the
        // staged rows are deleted.
        sqlite::Statement* clear = statement(_clearStates, "DELETE FROM temp.staged_state");
        if (!move || !clear || !move->run() || !clear->run())
            return false;
    }
    if (_count == 0)
        return true;
    // A feed that another process removed meanwhile takes its articles
    // with it; everything else still lands. Read in staging order, not
    // through an index, whose order would have to be sorted back.
    sqlite::Statement* move =
        statement(_moveItems, "INSERT INTO item (title, link, date, content, author, channel, isRead)"
                              " SELECT title, link, date, content, author, channel, isRead"
                              " FROM temp.staged_item NOT INDEXED WHERE channel IN (SELECT id FROM feed) ORDER BY id");
    // Clears every row, including those the copy passed over because their feed is gone.
    sqlite::Statement* clear = statement(_clearItems, "DELETE FROM temp.staged_item");
    return move && clear && move->run() && clear->run();
}
