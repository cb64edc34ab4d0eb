#include "subscribing.h"

#include "subscriptions/feedaddress.h"

#include "feedstore/managedobjectcontext.h"
#include "feedstore/rssfeed.h"

#include <algorithm>
#include <set>

namespace subscriptions {

std::vector<RSSFeed*> feedsWithAddress(ManagedObjectContext& context, const FeedAddress& address)
{
    std::vector<RSSFeed*> feeds = context.fetchFeedsWithFeedURL(address.written());
    // Feeds stored before addresses were normalised keep what was written.
    if (address.normalized() != address.written()) {
        for (RSSFeed* feed : context.fetchFeedsWithFeedURL(address.normalized())) {
            if (std::find(feeds.begin(), feeds.end(), feed) == feeds.end())
                feeds.push_back(feed);
        }
    }
    return feeds;
}

std::vector<RSSFeed*> feedsWithAddress(ManagedObjectContext& context, const std::string& address)
{
    if (const std::optional<FeedAddress> checked = FeedAddress::from(address))
        return feedsWithAddress(context, *checked);
    return context.fetchFeedsWithFeedURL(address);
}

bool isSubscribed(ManagedObjectContext& context, const FeedAddress& address)
{
    return !feedsWithAddress(context, address).empty();
}

std::optional<std::string> subscribeOnce(ManagedObjectContext& context, const FeedAddress& address,
                                         const std::optional<std::string>& title)
{
    if (isSubscribed(context, address))
        return std::nullopt;
    RSSFeed* feed = context.insertNewFeed();
    feed->setFeedURL(address.normalized());
    if (title)
        feed->setTitle(*title);
    return address.normalized();
}

std::vector<ImportEntry> importPlan(ManagedObjectContext& context, const std::vector<OPMLFeed>& feeds)
{
    std::vector<ImportEntry> plan;
    plan.reserve(feeds.size());
    std::set<std::string> planned;
    for (const OPMLFeed& feed : feeds) {
        std::optional<FeedAddress> address = FeedAddress::from(feed.xmlUrl);
        ImportEntry::Verdict verdict = ImportEntry::Verdict::New;
        if (!address)
            verdict = ImportEntry::Verdict::NotAnAddress;
        else if (!planned.insert(address->normalized()).second)
            verdict = ImportEntry::Verdict::Repeated;
        else if (isSubscribed(context, *address))
            verdict = ImportEntry::Verdict::AlreadySubscribed;
        plan.push_back({feed, verdict, std::move(address)});
    }
    return plan;
}

std::size_t subscribeNew(ManagedObjectContext& context, const std::vector<ImportEntry>& plan)
{
    std::size_t subscribed = 0;
    for (const ImportEntry& entry : plan) {
        if (entry.verdict == ImportEntry::Verdict::New && entry.address &&
            subscribeOnce(context, *entry.address, entry.feed.title))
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
