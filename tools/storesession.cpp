/*
 * Opens and saves the process's one feed store and picks feeds and articles out of it in a fixed
 * order for the commands. A command calls openStore() first and passes the context it gets to the
 * lookups, which return plain pointers to the context's objects. Saving goes through the same
 * shared stack, so it needs no context.
 */
#include "storesession.h"

#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "feedstore/rsspersistentstack.h"
#include "platform/system/errorpresentation.h"
#include "subscriptions/subscribing.h"
#include "utility/addressdisplay.h"

#include <algorithm>

namespace rssctl {

ManagedObjectContext* openStore()
{
    RSSPersistentStack& stack = RSSPersistentStack::sharedInstance();
    const PersistentStoreCoordinator* coordinator = stack.persistentStoreCoordinator();
    if (!coordinator || !coordinator->hasStore())
        return nullptr;
    return stack.managedObjectContext();
}

bool saveStore()
{
    return RSSPersistentStack::sharedInstance().save();
}

std::vector<RSSFeed*> feedsByAddress(ManagedObjectContext& context)
{
    std::vector<RSSFeed*> feeds = context.fetchFeeds();
    // An absent address sorts before any text, and the stable sort keeps feeds with equal
    // addresses in the order they were fetched.
    std::stable_sort(feeds.begin(), feeds.end(),
                     [](const RSSFeed* a, const RSSFeed* b) { return a->feedURL() < b->feedURL(); });
    return feeds;
}

std::vector<RSSFeed*> feedsWithAddresses(ManagedObjectContext& context, const std::vector<std::string>& addresses,
                                         bool& allFound)
{
    allFound = true;
    std::vector<RSSFeed*> feeds;
    for (const std::string& address : addresses) {
        const std::vector<RSSFeed*> found = subscriptions::feedsWithAddress(context, address);
        // The loop goes on after a miss, so one call reports each unknown address. The feeds found
        // are still returned; callers have to look at `allFound`.
        if (found.empty()) {
            platform::presentError({"not subscribed: " + addressForDisplay(address)});
            allFound = false;
        }
        for (RSSFeed* feed : found) {
            // Two spellings may lead to the same feed, which is listed once.
            if (std::find(feeds.begin(), feeds.end(), feed) == feeds.end())
                feeds.push_back(feed);
        }
    }
    std::stable_sort(feeds.begin(), feeds.end(),
                     [](const RSSFeed* a, const RSSFeed* b) { return a->feedURL() < b->feedURL(); });
    return feeds;
}

std::vector<RSSFeed*> feedsNamedOrAll(ManagedObjectContext& context, const std::vector<std::string>& addresses,
                                      bool& allFound)
{
    // With no addresses `allFound` is left untouched, so the caller has to set it beforehand.
    return addresses.empty() ? feedsByAddress(context) : feedsWithAddresses(context, addresses, allFound);
}

std::vector<RSSItem*> articlesNewestFirst(RSSFeed& feed)
{
    std::vector<RSSItem*> articles = feed.items().allObjects();
    std::sort(articles.begin(), articles.end(), [](const RSSItem* a, const RSSItem* b) {
        if (a->date() != b->date())
            return a->date() > b->date(); // an undated article compares below every date
        return a->rowID() > b->rowID();
    });
    return articles;
}

} // namespace rssctl
