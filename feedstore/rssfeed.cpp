#include "rssfeed.h"

#include "feedstore/rssitem.h"

RSSFeed::RSSFeed(ManagedObjectContext* context)
    : ManagedObject(context, Entity::Feed)
    , _items(*this)
{
}

std::unique_ptr<RSSFeed> RSSFeed::makeDetached(std::string feedURL)
{
    std::unique_ptr<RSSFeed> feed(new RSSFeed(nullptr));
    feed->_feedURL = std::move(feedURL);
    return feed;
}
