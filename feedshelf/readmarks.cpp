/*
 * Carries the shelf's changes into the store: each function changes the objects it is given and
 * hands back whether the context could save, with the reason in `error`.
 */
#include "readmarks.h"

#include "feedstore/managedobjectcontext.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "feedstore/unreadcount.h"
#include "platform/system/errorpresentation.h"

#include <set>

bool setArticlesRead(ManagedObjectContext& context, const std::vector<RSSItem*>& items, bool read,
                     platform::Error& error)
{
    // A set, so that a feed with several changed articles is recounted once.
    std::set<RSSFeed*> feeds;
    for (RSSItem* item : items) {
        // Articles already in the wanted state are left alone, and so are their feeds' counts.
        if (item->isDeleted() || item->isRead() == read)
            continue;
        item->setIsRead(read);
        if (item->channel())
            feeds.insert(item->channel());
    }
    // Runs after the whole loop above, so the counts see each article's new state.
    for (RSSFeed* feed : feeds)
        updateNumberOfUnreadArticles(*feed);
    return context.save(error);
}

bool markFeedsRead(ManagedObjectContext& context, const std::vector<RSSFeed*>& feeds, platform::Error& error)
{
    return context.markAllItemsRead(feeds, error);
}

bool unsubscribe(ManagedObjectContext& context, RSSFeed& feed, platform::Error& error)
{
    // A feed already deleted is not deleted twice, but the save still takes place.
    if (!feed.isDeleted())
        context.deleteFeed(&feed);
    return context.save(error);
}
