#include "objectregistry.h"

#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"

#include <algorithm>

ObjectRegistry::ObjectRegistry() = default;

ObjectRegistry::~ObjectRegistry() = default;

RSSFeed* ObjectRegistry::feedAtRow(std::int64_t row) const
{
    const auto found = _feeds.find(row);
    return found != _feeds.end() ? found->second.get() : nullptr;
}

RSSItem* ObjectRegistry::itemAtRow(std::int64_t row) const
{
    const auto found = _items.find(row);
    return found != _items.end() ? found->second.get() : nullptr;
}

RSSFeed& ObjectRegistry::addStored(std::unique_ptr<RSSFeed> feed)
{
    std::unique_ptr<RSSFeed>& slot = _feeds[feed->rowID()];
    slot = std::move(feed);
    return *slot;
}

RSSItem& ObjectRegistry::addStored(std::unique_ptr<RSSItem> item)
{
    std::unique_ptr<RSSItem>& slot = _items[item->rowID()];
    slot = std::move(item);
    return *slot;
}

RSSFeed& ObjectRegistry::addInserted(std::unique_ptr<RSSFeed> feed)
{
    _insertedFeeds.push_back(std::move(feed));
    return *_insertedFeeds.back();
}

RSSItem& ObjectRegistry::addInserted(std::unique_ptr<RSSItem> item)
{
    _insertedItems.push_back(std::move(item));
    return *_insertedItems.back();
}

void ObjectRegistry::releaseInsertedItems(const std::vector<RSSItem*>& items)
{
    // One pass over each feed's members, not one per article: a document
    // may bring tens of thousands.
    const std::unordered_set<const RSSItem*> released(items.begin(), items.end());
    std::unordered_set<RSSFeed*> channels;
    for (RSSItem* item : items) {
        if (item->channel())
            channels.insert(item->channel());
    }
    for (RSSFeed* channel : channels)
        channel->items().detach(released);
    std::erase_if(_insertedItems, [&](const auto& item) { return released.count(item.get()) != 0; });
}

void ObjectRegistry::didChange(ManagedObject& object, unsigned attribute)
{
    if (object._rowID == 0 || object._deleted)
        return;
    if (object.entity() == ManagedObject::Entity::Feed) {
        _updatedFeeds.insert(static_cast<RSSFeed*>(&object));
        if (attribute == RSSFeed::FeedURL)
            _readdressedFeeds.insert(static_cast<RSSFeed*>(&object));
    } else
        _updatedItems.insert(static_cast<RSSItem*>(&object));
}

void ObjectRegistry::unmarkChanged(ManagedObject& object)
{
    if (object.entity() == ManagedObject::Entity::Feed) {
        _updatedFeeds.erase(static_cast<RSSFeed*>(&object));
        _readdressedFeeds.erase(static_cast<RSSFeed*>(&object));
    } else
        _updatedItems.erase(static_cast<RSSItem*>(&object));
}

void ObjectRegistry::didDiscardChanges(ManagedObject& object)
{
    object._changedAttributes = 0;
    unmarkChanged(object);
}

void ObjectRegistry::deleteFeed(RSSFeed& feed)
{
    if (!feed.isInserted())
        _deletedFeeds.push_back(&feed);
    feed._deleted = true;
    unmarkChanged(feed);
    for (RSSItem* item : feed.items()._members) {
        item->_deleted = true;
        unmarkChanged(*item);
    }
}

// Out of the row registry into the graveyard, when registered.
void ObjectRegistry::retire(RSSItem& item)
{
    if (auto found = _items.find(item._rowID); found != _items.end() && found->second.get() == &item) {
        _graveyard.push_back(std::move(found->second));
        _items.erase(found);
    }
}

void ObjectRegistry::forget(RSSFeed& feed)
{
    feed._deleted = true;
    unmarkChanged(feed);
    for (RSSItem* item : feed.items()._members) {
        item->_deleted = true;
        unmarkChanged(*item);
        retire(*item);
    }
    if (auto found = _feeds.find(feed._rowID); found != _feeds.end() && found->second.get() == &feed) {
        _graveyard.push_back(std::move(found->second));
        _feeds.erase(found);
    }
}

void ObjectRegistry::forget(RSSItem& item)
{
    item._deleted = true;
    unmarkChanged(item);
    if (item._channel)
        item._channel->items().detach(&item);
    retire(item);
}

bool ObjectRegistry::hasChanges() const
{
    const auto live = [](const auto& object) { return !object->isDeleted(); };
    return !_updatedFeeds.empty() || !_updatedItems.empty() || !_deletedFeeds.empty() ||
           std::any_of(_insertedFeeds.begin(), _insertedFeeds.end(), live) ||
           std::any_of(_insertedItems.begin(), _insertedItems.end(), live);
}

void ObjectRegistry::didSave(const NewRows& newRows)
{
    for (RSSFeed* feed : _updatedFeeds)
        feed->_changedAttributes = 0;
    for (RSSItem* item : _updatedItems) {
        item->_changedAttributes = 0;
        item->_storedIsRead.reset();
    }
    _updatedFeeds.clear();
    _readdressedFeeds.clear();
    _updatedItems.clear();

    for (auto& feed : _insertedFeeds) {
        if (feed->isDeleted())
            continue;
        feed->_rowID = newRows.at(feed.get());
        feed->_changedAttributes = 0;
        addStored(std::move(feed));
    }
    for (auto& item : _insertedItems) {
        if (item->isDeleted())
            continue;
        // Stored from now on: the store answers the repeat test for it.
        if (item->_channel)
            item->_channel->items().unindex(item.get());
        item->_rowID = newRows.at(item.get());
        item->_changedAttributes = 0;
        addStored(std::move(item));
    }
    // Deleted objects stay alive, out of every registry, for callers that
    // still hold them.
    std::erase_if(_insertedFeeds, [](const auto& feed) { return !feed; });
    std::erase_if(_insertedItems, [](const auto& item) { return !item; });
    for (RSSFeed* feed : _deletedFeeds) {
        for (RSSItem* item : feed->items()._members)
            retire(*item);
        if (auto found = _feeds.find(feed->_rowID); found != _feeds.end() && found->second.get() == feed) {
            _graveyard.push_back(std::move(found->second));
            _feeds.erase(found);
        }
    }
    _deletedFeeds.clear();
}
