#pragma once

#include "utility/date.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class RSSFeed;
class RSSItem;

// The articles of one feed. A stored feed may hold years of articles, so
// questions about them go to the store's indexes; in memory are only the
// articles that this process loaded or added. A detached feed record keeps
// all of its item records here.
class RSSItemSet {
public:
    explicit RSSItemSet(RSSFeed& owner);
    ~RSSItemSet();
    RSSItemSet(const RSSItemSet&) = delete;
    RSSItemSet& operator=(const RSSItemSet&) = delete;

    bool contains(const RSSItem* item) const;
    // Makes the item an article of this feed; its channel follows.
    void add(RSSItem* item);
    std::size_t count() const;
    // Every article; stored ones are loaded into the context.
    std::vector<RSSItem*> allObjects();

    // Articles whose isRead is NO. Item records that hold no isRead, as
    // detached ones, are not counted.
    std::int32_t countOfUnread() const;
    // Whether an article of the feed has this title, this link or this date:
    // one is enough. A value an article lacks never matches, and without a
    // title only the link and the date are compared.
    bool containsItemWithTitleLinkOrDate(std::optional<std::string_view> title, std::string_view link, Date date) const;

    // A new detached item record, kept by this (detached) feed record; it
    // becomes a member only when added.
    RSSItem* makeDetachedItemRecord();

private:
    friend class RSSItem;
    friend class ManagedObjectContext;
    friend class ObjectRegistry;
    void attach(RSSItem* item);
    void detach(RSSItem* item);
    void detach(const std::unordered_set<const RSSItem*>& items);
    // Around a change of a member's title, link or date, and when it is saved.
    void unindex(const RSSItem* item);
    void index(const RSSItem* item);

    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    using StringIndex = std::unordered_multimap<std::string, const RSSItem*, StringHash, std::equal_to<>>;

    RSSFeed& _owner;
    std::vector<RSSItem*> _members;
    // The unsaved members (all of a detached record's) by the values the
    // repeat test compares, so each article of a long document is checked
    // against the earlier ones by lookup rather than by a walk. Made with
    // the first such member: a run holds every feed, most without any.
    struct Index {
        StringIndex titles;
        StringIndex links;
        std::unordered_multimap<std::int64_t, const RSSItem*> dates;
    };
    std::unique_ptr<Index> _index;
    std::vector<std::unique_ptr<RSSItem>> _detachedRecords;
};
