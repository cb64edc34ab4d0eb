#pragma once

#include <string>
#include <vector>

class ManagedObjectContext;
class RSSFeed;
class RSSItem;

namespace rssctl {

// The shared feed store of the process, the file the agent writes. Nothing
// when it cannot be opened; the reason has been presented then.
ManagedObjectContext* openStore();

// Saves the pending changes; a failure is presented.
bool saveStore();

// Every feed, by address (feeds without one first), then by row.
std::vector<RSSFeed*> feedsByAddress(ManagedObjectContext& context);

// The feeds stored under the addresses (as written or normalised), by
// address. An address without a feed is presented as not subscribed and
// makes `allFound` false.
std::vector<RSSFeed*> feedsWithAddresses(ManagedObjectContext& context, const std::vector<std::string>& addresses,
                                         bool& allFound);

// The feeds stored under the addresses, or every feed when none are given.
std::vector<RSSFeed*> feedsNamedOrAll(ManagedObjectContext& context, const std::vector<std::string>& addresses,
                                      bool& allFound);

// The feed's articles, newest first; undated ones after the dated, the
// latest stored first.
std::vector<RSSItem*> articlesNewestFirst(RSSFeed& feed);

} // namespace rssctl
