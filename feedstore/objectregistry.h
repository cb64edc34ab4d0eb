#pragma once

#include "feedstore/rowmapping.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class ManagedObject;
class RSSFeed;
class RSSItem;

// Every object a context has handed out: stored ones uniqued by row,
// inserted ones until their save, which of them changed or go, and those
// forgotten but still held by callers. It knows nothing of the file.
class ObjectRegistry {
public:
    ObjectRegistry();
    ~ObjectRegistry();
    ObjectRegistry(const ObjectRegistry&) = delete;
    ObjectRegistry& operator=(const ObjectRegistry&) = delete;

    // The object registered for a stored row, deleted or not; null when none.
    RSSFeed* feedAtRow(std::int64_t row) const;
    RSSItem* itemAtRow(std::int64_t row) const;
    // Registers a stored object under its row, which it must have.
    RSSFeed& addStored(std::unique_ptr<RSSFeed> feed);
    RSSItem& addStored(std::unique_ptr<RSSItem> item);
    const std::unordered_map<std::int64_t, std::unique_ptr<RSSFeed>>& storedFeeds() const { return _feeds; }

    RSSFeed& addInserted(std::unique_ptr<RSSFeed> feed);
    RSSItem& addInserted(std::unique_ptr<RSSItem> item);
    const std::vector<std::unique_ptr<RSSFeed>>& insertedFeeds() const { return _insertedFeeds; }
    const std::vector<std::unique_ptr<RSSItem>>& insertedItems() const { return _insertedItems; }
    // Inserted articles that now wait elsewhere for the save (staged): they
    // leave their feeds and are destroyed.
    void releaseInsertedItems(const std::vector<RSSItem*>& items);

    // A stored object whose attributes changed since the last save.
    void didChange(ManagedObject& object, unsigned attribute);
    const std::unordered_set<RSSFeed*>& updatedFeeds() const { return _updatedFeeds; }
    // Those of them with an unsaved address: a lookup by address asks these
    // besides the file, not every changed feed.
    const std::unordered_set<RSSFeed*>& readdressedFeeds() const { return _readdressedFeeds; }
    const std::unordered_set<RSSItem*>& updatedItems() const { return _updatedItems; }

    // The object's changes are given up; it is read again from the file.
    void didDiscardChanges(ManagedObject& object);

    // Deletes the feed with its articles at the next save.
    void deleteFeed(RSSFeed& feed);
    const std::vector<RSSFeed*>& deletedFeeds() const { return _deletedFeeds; }

    // A row another process deleted: the object is marked deleted and
    // leaves every registry, alive for those still holding it. A feed takes
    // its articles, unsaved ones too (they could never be saved without it).
    void forget(RSSFeed& feed);
    void forget(RSSItem& item);

    bool hasChanges() const;
    // After the save committed: inserted objects are stored under the rows
    // they got, changes are cleared and deleted feeds forgotten.
    void didSave(const NewRows& newRows);

private:
    void unmarkChanged(ManagedObject& object);
    void retire(RSSItem& item);

    std::unordered_map<std::int64_t, std::unique_ptr<RSSFeed>> _feeds;
    std::unordered_map<std::int64_t, std::unique_ptr<RSSItem>> _items;
    std::vector<std::unique_ptr<RSSFeed>> _insertedFeeds;
    std::vector<std::unique_ptr<RSSItem>> _insertedItems;
    std::unordered_set<RSSFeed*> _updatedFeeds;
    std::unordered_set<RSSFeed*> _readdressedFeeds;
    std::unordered_set<RSSItem*> _updatedItems;
    std::vector<RSSFeed*> _deletedFeeds;
    std::vector<std::unique_ptr<ManagedObject>> _graveyard;
};
