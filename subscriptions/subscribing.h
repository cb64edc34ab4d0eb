#pragma once

#include "subscriptions/feedaddress.h"
#include "subscriptions/opml.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class ManagedObjectContext;
class RSSFeed;

namespace subscriptions {

// The feeds stored (or inserted and about to be) under the address, as
// written or normalised: "HTTP://Example.COM:80/feed" finds the feed of
// "http://example.com/feed".
std::vector<RSSFeed*> feedsWithAddress(ManagedObjectContext& context, const FeedAddress& address);
// The same for text not yet checked; text that is no feed address finds
// only a feed stored under exactly that text.
std::vector<RSSFeed*> feedsWithAddress(ManagedObjectContext& context, const std::string& address);

// Whether feedsWithAddress finds any.
bool isSubscribed(ManagedObjectContext& context, const FeedAddress& address);

// Inserts a feed with the normalised address unless isSubscribed, and
// answers that address; unset when the feed was there already. The title,
// such as an OPML outline's, names the feed until its first refresh brings
// the channel's. Nothing is saved.
std::optional<std::string> subscribeOnce(ManagedObjectContext& context, const FeedAddress& address,
                                         const std::optional<std::string>& title = std::nullopt);

// One entry of a file to import, with what becomes of it.
struct ImportEntry {
    enum class Verdict {
        New,
        AlreadySubscribed,
        // An earlier entry of the same file has the address (normalised).
        Repeated,
        NotAnAddress,
    };
    OPMLFeed feed;
    Verdict verdict;
    // The outline's address, checked; unset when NotAnAddress.
    std::optional<FeedAddress> address;
};

// What importing the feeds would do, entry by entry in their order; the
// store is not changed.
std::vector<ImportEntry> importPlan(ManagedObjectContext& context, const std::vector<OPMLFeed>& feeds);

// Inserts the plan's new entries, each titled as its outline; answers how
// many. Nothing is saved.
std::size_t subscribeNew(ManagedObjectContext& context, const std::vector<ImportEntry>& plan);

// Every feed with an address, as an outline, ordered by address (feeds of
// one address in the order stored).
std::vector<OPMLFeed> subscribedFeeds(ManagedObjectContext& context);

} // namespace subscriptions
