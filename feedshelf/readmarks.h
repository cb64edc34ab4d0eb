#pragma once

#include <vector>

class ManagedObjectContext;
class RSSFeed;
class RSSItem;

namespace platform {
struct Error;
}

// What the person changes in the store from the shelf, each saved at once.
// A save writes only the changed attributes and takes each feed's unread
// count from the file as it is then, so an agent run saving meanwhile
// loses nothing of either.

// Sets the articles' read state and recounts their feeds.
bool setArticlesRead(ManagedObjectContext& context, const std::vector<RSSItem*>& items, bool read,
                     platform::Error& error);
// The feeds' unread articles.
std::vector<RSSItem*> unreadArticlesOf(const std::vector<RSSFeed*>& feeds);
// Sets each feed's unread count to what its articles say, saving when one
// was off. An agent run compares its recount with the count it read at its
// start, so a mark saved here during the run can leave the file's count
// behind; this puts it right once the run has saved.
bool repairUnreadCounts(ManagedObjectContext& context, platform::Error& error);
// Deletes the feed together with its articles.
bool unsubscribe(ManagedObjectContext& context, RSSFeed& feed, platform::Error& error);
