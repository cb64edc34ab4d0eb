#include "subscribing.h"

#include "subscriptions/feedaddress.h"

#include "feedstore/managedobjectcontext.h"
#include "feedstore/rssfeed.h"

#include <algorithm>
#include <set>

namespace subscriptions {

std::vector<RSSFeed*> feedsWithAddress(ManagedObjectContext& context, const std::string& address)
{
    std::vector<RSSFeed*> feeds = context.fetchFeedsWithFeedURL(address);
    // Feeds stored before addresses were normalised keep what was written.
    if (const std::string normalized = normalizedFeedAddress(address); normalized != address) {
        for (RSSFeed* feed : context.fetchFeedsWithFeedURL(normalized)) {
            if (std::find(feeds.begin(), feeds.end(), feed) == feeds.end())
                feeds.push_back(feed);
        }
    }
    return feeds;
}

bool isSubscribed(ManagedObjectContext& context, const std::string& address)
{
    return !feedsWithAddress(context, address).empty();
}

bool subscribeOnce(ManagedObjectContext& context, const std::string& address, const std::optional<std::string>& title)
{
    if (isSubscribed(context, address))
        return false;
    RSSFeed* feed = context.insertNewFeed();
    feed->setFeedURL(normalizedFeedAddress(address));
    if (title)
        feed->setTitle(*title);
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
        else if (planned.contains(normalizedFeedAddress(feed.xmlUrl)))
            verdict = ImportEntry::Verdict::Repeated;
        else if (isSubscribed(context, feed.xmlUrl))
            verdict = ImportEntry::Verdict::AlreadySubscribed;
        planned.insert(normalizedFeedAddress(feed.xmlUrl));
        plan.push_back({feed, verdict});
    }
    return plan;
}

std::size_t subscribeNew(ManagedObjectContext& context, const std::vector<ImportEntry>& plan)
{
    std::size_t subscribed = 0;
    for (const ImportEntry& entry : plan) {
        if (entry.verdict == ImportEntry::Verdict::New && subscribeOnce(context, entry.feed.xmlUrl, entry.feed.title))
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
