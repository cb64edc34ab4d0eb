#include "subscribing.h"

#include "subscriptions/feedaddress.h"

#include "feedstore/managedobjectcontext.h"
#include "feedstore/rssfeed.h"

#include <algorithm>
#include <set>

namespace subscriptions {

bool isSubscribed(ManagedObjectContext& context, const std::string& address)
{
    return !context.fetchFeedsWithFeedURL(address).empty();
}

bool subscribeOnce(ManagedObjectContext& context, const std::string& address)
{
    if (isSubscribed(context, address))
        return false;
    context.insertNewFeed()->setFeedURL(address);
    return true;
}

std::vector<ImportEntry> importPlan(ManagedObjectContext& context, const std::vector<OPMLFeed>& feeds)
{
    std::vector<ImportEntry> plan;
    plan.reserve(feeds.size());
    std::set<std::string> planned;
    for (const OPMLFeed& feed : feeds) {
        ImportEntry::Verdict verdict = ImportEntry::Verdict::New;
        if (!isFeedAddress(feed.xmlUrl))
            verdict = ImportEntry::Verdict::NotAnAddress;
        else if (planned.contains(feed.xmlUrl))
            verdict = ImportEntry::Verdict::Repeated;
        else if (isSubscribed(context, feed.xmlUrl))
            verdict = ImportEntry::Verdict::AlreadySubscribed;
        planned.insert(feed.xmlUrl);
        plan.push_back({feed, verdict});
    }
    return plan;
}

std::size_t subscribeNew(ManagedObjectContext& context, const std::vector<ImportEntry>& plan)
{
    std::size_t subscribed = 0;
    for (const ImportEntry& entry : plan) {
        if (entry.verdict == ImportEntry::Verdict::New && subscribeOnce(context, entry.feed.xmlUrl))
            ++subscribed;
    }
    return subscribed;
}

std::vector<OPMLFeed> subscribedFeeds(ManagedObjectContext& context)
{
    std::vector<OPMLFeed> feeds;
    for (const RSSFeed* feed : context.fetchFeeds()) {
        // An outline without an xmlUrl would be a folder, not a feed.
        if (feed->feedURL())
            feeds.push_back({*feed->feedURL(), feed->title(), feed->link()});
    }
    std::stable_sort(feeds.begin(), feeds.end(),
                     [](const OPMLFeed& a, const OPMLFeed& b) { return a.xmlUrl < b.xmlUrl; });
    return feeds;
}

} // namespace subscriptions
