#pragma once

#include "feedstore/fetchstate.h"
#include "feedstore/managedobject.h"
#include "feedstore/objectregistry.h"
#include "feedstore/sqlite.h"
#include "feedstore/stagingarea.h"
#include "platform/system/errorpresentation.h"
#include "platform/system/objectcontext.h"
#include "utility/date.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class PersistentStoreCoordinator;
class RSSFeed;
class RSSItem;

// The one object context of a process: it hands out the stored feeds and
// articles, uniqued by row, tracks what changed and writes it in one
// transaction per save. A context without a store fetches nothing and
// saves nothing.
class ManagedObjectContext : public platform::ObjectContext {
public:
    ManagedObjectContext();
    ~ManagedObjectContext() override;
    ManagedObjectContext(const ManagedObjectContext&) = delete;
    ManagedObjectContext& operator=(const ManagedObjectContext&) = delete;

    void setPersistentStoreCoordinator(PersistentStoreCoordinator* coordinator);
    PersistentStoreCoordinator* persistentStoreCoordinator() const { return _coordinator; }

    // Every feed, in the order they were stored, then those inserted since.
    std::vector<RSSFeed*> fetchFeeds();
    // The feeds whose feedURL equals the address exactly.
    std::vector<RSSFeed*> fetchFeedsWithFeedURL(std::string_view feedURL);

    RSSFeed* insertNewFeed();
    RSSItem* insertNewItem();
    // Deletes the feed together with its articles at the next save.
    void deleteFeed(RSSFeed* feed);

    // Moves the inserted articles of stored feeds, and their fetch states,
    // out of memory into staging tables of this connection; the next save
    // writes them with everything else. Their objects are released, so pointers to them are
    // invalid afterwards. A refresh run calls this after each document, which
    // keeps its memory flat however many articles it brings. Answers false,
    // keeping the articles in memory, when they cannot be staged, and
    // stagingFailure() then says why.
    bool stageInsertedItems();
    std::string stagingFailure() const;

    // Forgets the feed's unsaved changes and its inserted articles: the feed
    // is again as the file holds it. For a document whose merge could not
    // be staged whole.
    void discardChangesOf(RSSFeed& feed);

    bool hasChanges() const;

    // How the stored feeds were fetched last, by feed row, unsaved states
    // included; a feed never fetched has none.
    std::unordered_map<std::int64_t, FetchState> fetchStates();
    std::optional<FetchState> fetchStateOf(const RSSFeed& feed);
    // Written by the next save with everything else, unless the feed is
    // gone by then.
    void setFetchState(RSSFeed& feed, FetchState state);

    // Within a reading scope the store is read in one transaction: one
    // snapshot for a document's whole merge, and one round of file locking
    // instead of one per question. Nothing may be saved inside a scope.
    class ReadingScope {
    public:
        explicit ReadingScope(ManagedObjectContext& context);
        ~ReadingScope();
        ReadingScope(const ReadingScope&) = delete;
        ReadingScope& operator=(const ReadingScope&) = delete;

    private:
        sqlite::Database* _database = nullptr;
    };
    // One document's merge: the store is read in one transaction, as in a
    // reading scope, and what is staged within lands all together or not at
    // all. Unless kept, everything staged within is given up: its articles
    // are gone and its fetch states wait in memory again. Scopes do not
    // nest; an inner one does nothing.
    class StagingScope {
    public:
        explicit StagingScope(ManagedObjectContext& context);
        ~StagingScope();
        StagingScope(const StagingScope&) = delete;
        StagingScope& operator=(const StagingScope&) = delete;

        // Keeps what was staged. False, having given it all up, when that
        // fails; `error` then says why in a person's words.
        bool keep(platform::Error& error);
        // Gives up everything staged within, at once rather than at the end
        // of the scope.
        void giveUp();

    private:
        friend class ManagedObjectContext;

        ManagedObjectContext* _context = nullptr;
        StagingArea::Mark _mark;
        bool _outermost = false;
        bool _open = false;
        std::string _openFailure;
        // The fetch states staged within, to wait in memory again if given up.
        std::unordered_map<const RSSFeed*, FetchState> _stagedStates;
    };

    void processPendingChanges() {}
    // Picks up what another process saved. Every registered stored object
    // without unsaved changes is read again from the file; objects whose rows
    // are gone are registered as deleted (they stay alive for those holding
    // them), and each feed's articles are loaded afresh by the next
    // allObjects, new ones included.
    void refreshAllObjects();
    // Writes every pending change in one transaction: inserted objects, the
    // attributes that changed (and only those) and deletions. On failure the
    // file is left as it was, the changes stay pending and `error` says why.
    bool save(platform::Error& error);
    // Marks the feeds' articles read in the file with one statement per
    // feed, saving pending changes first: marking thousands costs no more
    // than marking one. Only the articles this context has seen are marked;
    // those another process added since stay unread for the person to see.
    // On failure nothing is marked and `error` says why.
    bool markAllItemsRead(const std::vector<RSSFeed*>& feeds, platform::Error& error);

    // The stored article at the row, with its feed; null when there is none.
    RSSItem* fetchItemAtRow(std::int64_t row);
    // The feed's unread articles: those in memory when its articles are
    // loaded, else only the unread rows of the file, read without their texts.
    std::vector<RSSItem*> unreadItemsOf(RSSFeed& feed);

private:
    friend class ManagedObject;
    friend class RSSItem;
    friend class RSSItemSet;

    bool hasStore() const;
    sqlite::Statement* statement(const std::string& sql);
    RSSFeed* registeredFeed(const sqlite::Statement& row);
    RSSItem* registeredItem(const sqlite::Statement& row, RSSFeed& channel);
    std::vector<RSSFeed*> fetchFeedRows(sqlite::Statement* query);
    bool refreshItemsOf(RSSFeed& feed);

    void objectDidChange(ManagedObject* object, unsigned attribute);
    void loadItems(RSSFeed& feed);
    void registerItemRows(sqlite::Statement& query, RSSFeed& feed);
    std::optional<std::string> storedContentOf(const RSSItem& item);
    std::int64_t countOfStoredItems(const RSSFeed& feed, bool unreadOnly);
    // Without a title, only the link and the date are looked for.
    bool storedItemsHoldTitleLinkOrDate(const RSSFeed& feed, std::optional<std::string_view> title,
                                        std::string_view link, Date date);

    bool writeChanges(NewRows& newRows);
    bool updateFeed(RSSFeed& feed, const NewRows& newRows);
    bool writeFetchStates(const NewRows& newRows);
    bool takeUnreadCountsFromFile();
    bool inWriteTransaction(const std::function<bool()>& write, platform::Error& error);
    void noteItemRow(std::int64_t row) { _highestItemRowSeen = std::max(_highestItemRowSeen, row); }

    PersistentStoreCoordinator* _coordinator = nullptr;
    std::unordered_map<std::string, sqlite::Statement> _statements;
    ObjectRegistry _registry;
    std::unordered_map<const RSSFeed*, FetchState> _pendingFetchStates;
    StagingScope* _stagingScope = nullptr;
    std::unordered_set<const RSSFeed*> _feedsWithLoadedItems;
    // Unread counts the file gave at the save in progress.
    std::unordered_map<RSSFeed*, std::int32_t> _recountedFeeds;
    // The newest article row read from or written to the file.
    std::int64_t _highestItemRowSeen = 0;
    // Declared last: its statements go before the connection's other users.
    std::unique_ptr<StagingArea> _stagingArea;
};
