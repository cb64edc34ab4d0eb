#pragma once

#include "subscriptions/opml.h"

#include <cstddef>
#include <string>
#include <vector>

class ManagedObjectContext;

namespace subscriptions {

// Whether a feed with exactly this address is stored, or inserted and about
// to be.
bool isSubscribed(ManagedObjectContext& context, const std::string& address);

// Inserts a feed with the address unless isSubscribed; false then. Nothing
// is saved.
bool subscribeOnce(ManagedObjectContext& context, const std::string& address);

// One entry of a file to import, with what becomes of it.
struct ImportEntry {
    enum class Verdict {
        New,
        AlreadySubscribed,
        // An earlier entry of the same file has the address.
        Repeated,
        NotAnAddress,
    };
    OPMLFeed feed;
    Verdict verdict;
};

// What importing the feeds would do, entry by entry in their order; the
// store is not changed.
std::vector<ImportEntry> importPlan(ManagedObjectContext& context, const std::vector<OPMLFeed>& feeds);

// Inserts the plan's new entries; answers how many. Nothing is saved.
std::size_t subscribeNew(ManagedObjectContext& context, const std::vector<ImportEntry>& plan);

// Every feed with an address, as an outline, ordered by address (feeds of
// one address in the order stored).
std::vector<OPMLFeed> subscribedFeeds(ManagedObjectContext& context);

} // namespace subscriptions
