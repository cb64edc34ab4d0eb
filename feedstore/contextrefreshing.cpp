// Picking up what another process saved.
#include "managedobjectcontext.h"

#include "feedstore/entitymappings.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"

#include <algorithm>

namespace {

using Step = sqlite::Statement::Step;

} // namespace

void ManagedObjectContext::refreshAllObjects()
{
    const RowMapping<RSSFeed>& mapping = EntityMappings::feed();
    sqlite::Statement* query = statement(mapping.selectSQL() + " ORDER BY id");
    if (!query)
        return;
    std::unordered_set<std::int64_t> storedFeeds;
    Step step;
    {
        sqlite::ResetOnExit reset(*query);
        while ((step = query->step()) == Step::Row) {
            const std::int64_t rowID = query->integer(0);
            storedFeeds.insert(rowID);
            RSSFeed* feed = _registry.feedAtRow(rowID);
            // An unsaved change wins over the file until it is saved.
            if (feed && !feed->isDeleted() && !feed->hasChanges())
                mapping.read(*feed, *query);
        }
    }
    // A read cut short tells nothing of which rows are gone.
    if (step != Step::Done)
        return;

    std::vector<RSSFeed*> goneFeeds;
    std::vector<RSSFeed*> liveFeeds;
    for (const auto& [rowID, feed] : _registry.storedFeeds()) {
        if (feed->isDeleted())
            continue;
        (storedFeeds.count(rowID) ? liveFeeds : goneFeeds).push_back(feed.get());
    }
    for (RSSFeed* feed : goneFeeds) {
        _feedsWithLoadedItems.erase(feed);
        _registry.forget(*feed);
    }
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
    const RowMapping<RSSItem>& mapping = EntityMappings::item();
    sqlite::Statement* query = statement(mapping.selectSQLLeavingOut("content") + " WHERE channel = ?1 ORDER BY id");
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
            RSSItem* item = _registry.itemAtRow(rowID);
            if (item && item->channel() == &feed && !item->isDeleted() && !item->hasChanges()) {
                mapping.read(*item, *query);
                // Read again when asked for: it may have changed too.
                item->_contentIsFault = true;
            }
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
        _registry.forget(*item);
    return true;
}
