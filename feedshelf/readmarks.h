#pragma once

#include <vector>

class ManagedObjectContext;
class RSSFeed;
class RSSItem;

namespace platform {
struct Error;
}

// What the person changes in the store from the shelf, each saved at once.
// A save writes only the changed attributes and takes every feed's unread
// count from the file as it is then, so an agent run saving meanwhile
// loses nothing of either.

// Sets the articles' read state and recounts their feeds.
bool setArticlesRead(ManagedObjectContext& context, const std::vector<RSSItem*>& items, bool read,
                     platform::Error& error);
// Marks every article of the feeds read, as far as the shelf has seen them.
bool markFeedsRead(ManagedObjectContext& context, const std::vector<RSSFeed*>& feeds, platform::Error& error);
// Deletes the feed together with its articles.
bool unsubscribe(ManagedObjectContext& context, RSSFeed& feed, platform::Error& error);
