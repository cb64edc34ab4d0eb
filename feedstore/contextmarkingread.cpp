// Marking whole feeds read in the file, rather than article by article.
#include "managedobjectcontext.h"

#include "feedstore/persistentstorecoordinator.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "feedstore/sqlite.h"

bool ManagedObjectContext::markAllItemsRead(const std::vector<RSSFeed*>& feeds, platform::Error& error)
{
    if (!save(error))
        return false;
    const std::int64_t newest = _highestItemRowSeen;
    const bool written = inWriteTransaction(
        [&] {
            sqlite::Database& database = _coordinator->database();
            // The counting trigger would update a feed's counts once per
            // article; with years of articles that is most of the time taken.
            // Each feed's count goes down once by the rows marked instead.
            const sqlite::TriggersSuspended suspended(database);
            sqlite::Statement* mark = statement("UPDATE item SET isRead = 1 WHERE channel = ?1 AND isRead = 0 AND id <= ?2");
            sqlite::Statement* uncount = statement("UPDATE feed_counts SET unread = unread - ?2 WHERE channel = ?1");
            if (!mark || !uncount)
                return false;
            for (const RSSFeed* feed : feeds) {
                if (feed->isDeleted() || feed->rowID() == 0)
                    continue;
                mark->bind(1, feed->rowID());
                mark->bind(2, newest);
                if (!mark->run())
                    return false;
                const std::int64_t marked = database.changes();
                if (marked == 0)
                    continue;
                uncount->bind(1, feed->rowID());
                uncount->bind(2, marked);
                if (!uncount->run())
                    return false;
            }
            return true;
        },
        error);
    if (!written)
        return false;
    // The loaded articles follow the file; none has an unsaved change after
    // the save above.
    for (RSSFeed* feed : feeds) {
        if (feed->isDeleted())
            continue;
        for (RSSItem* item : feed->items()._members) {
            if (!item->isDeleted() && item->rowID() != 0 && item->rowID() <= newest) {
                item->_isRead = true;
                item->_storedIsRead.reset();
            }
        }
    }
    return true;
}
