// Marking whole feeds read in the file, rather than article by article.
#include "managedobjectcontext.h"

#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"

bool ManagedObjectContext::markAllItemsRead(const std::vector<RSSFeed*>& feeds, platform::Error& error)
{
    if (!save(error))
        return false;
    const std::int64_t newest = _highestItemRowSeen;
    const bool written = inWriteTransaction(
        [&] {
            sqlite::Statement* mark = statement("UPDATE item SET isRead = 1 WHERE channel = ?1 AND isRead = 0 AND id <= ?2");
            if (!mark)
                return false;
            for (const RSSFeed* feed : feeds) {
                if (feed->isDeleted() || feed->rowID() == 0)
                    continue;
                mark->bind(1, feed->rowID());
                mark->bind(2, newest);
                if (!mark->run())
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
