// read: marks articles read, as the feed shelf does when a person opens them.
#include "tools/command.h"
#include "tools/commands.h"
#include "tools/feedaddress.h"
#include "tools/storesession.h"

#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "feedstore/unreadcount.h"

namespace rssctl {

int runRead(const Invocation& invocation)
{
    const bool all = invocation.hasOption("--all");
    if (all == !invocation.operands.empty())
        return invocation.usageError();
    if (const int status = checkFeedAddresses(invocation.operands); status != Success)
        return status;
    ManagedObjectContext* context = openStore();
    if (!context)
        return Failure;
    bool allFound = true;
    // With --all there are no addresses, so every feed.
    const std::vector<RSSFeed*> feeds = feedsNamedOrAll(*context, invocation.operands, allFound);
    for (RSSFeed* feed : feeds) {
        for (RSSItem* article : feed->items().allObjects())
            article->setIsRead(true);
        // Counted, not set to 0: the agent may have stored new articles meanwhile.
        updateNumberOfUnreadArticles(*feed);
    }
    if (!saveStore())
        return Failure;
    return allFound ? Success : Failure;
}

} // namespace rssctl
