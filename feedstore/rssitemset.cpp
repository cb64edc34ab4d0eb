#include "rssitemset.h"

#include "feedstore/managedobjectcontext.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"

#include <algorithm>

RSSItemSet::RSSItemSet(RSSFeed& owner)
    : _owner(owner)
{
}

RSSItemSet::~RSSItemSet() = default;

bool RSSItemSet::contains(const RSSItem* item) const
{
    return item && item->channel() == &_owner && !item->isDeleted();
}

void RSSItemSet::add(RSSItem* item)
{
    if (!contains(item))
        item->setChannel(&_owner);
}

namespace {

// Stored members are answered by the store's indexes.
bool isUnsaved(const RSSItem* item)
{
    return !item->managedObjectContext() || item->isInserted();
}

template <typename Index, typename Key>
void erase(Index& index, const Key& key, const RSSItem* item)
{
    auto [first, last] = index.equal_range(key);
    for (; first != last; ++first) {
        if (first->second == item) {
            index.erase(first);
            return;
        }
    }
}

template <typename Index, typename Key>
bool holdsLive(const Index& index, const Key& key)
{
    auto [first, last] = index.equal_range(key);
    return std::any_of(first, last, [](const auto& entry) { return !entry.second->isDeleted() && isUnsaved(entry.second); });
}

} // namespace

void RSSItemSet::attach(RSSItem* item)
{
    _members.push_back(item);
    index(item);
}

void RSSItemSet::detach(RSSItem* item)
{
    unindex(item);
    std::erase(_members, item);
}

void RSSItemSet::detach(const std::unordered_set<const RSSItem*>& items)
{
    std::erase_if(_members, [&](RSSItem* member) {
        if (!items.count(member))
            return false;
        unindex(member);
        return true;
    });
}

void RSSItemSet::index(const RSSItem* item)
{
    if (!isUnsaved(item))
        return;
    if (!_index)
        _index = std::make_unique<Index>();
    if (item->title())
        _index->titles.emplace(*item->title(), item);
    if (item->link())
        _index->links.emplace(*item->link(), item);
    if (item->date())
        _index->dates.emplace(item->date()->time_since_epoch().count(), item);
}

void RSSItemSet::unindex(const RSSItem* item)
{
    if (!_index)
        return;
    if (item->title())
        erase(_index->titles, std::string_view(*item->title()), item);
    if (item->link())
        erase(_index->links, std::string_view(*item->link()), item);
    if (item->date())
        erase(_index->dates, item->date()->time_since_epoch().count(), item);
    if (_index->titles.empty() && _index->links.empty() && _index->dates.empty())
        _index.reset();
}

std::size_t RSSItemSet::count() const
{
    ManagedObjectContext* context = _owner.managedObjectContext();
    std::size_t total = context ? context->countOfStoredItems(_owner, false) : 0;
    for (const RSSItem* member : _members)
        total += context ? member->isInserted() : !member->isDeleted();
    return total;
}

std::vector<RSSItem*> RSSItemSet::allObjects()
{
    if (ManagedObjectContext* context = _owner.managedObjectContext())
        context->loadItems(_owner);
    std::vector<RSSItem*> all;
    all.reserve(_members.size());
    std::copy_if(_members.begin(), _members.end(), std::back_inserter(all),
                 [](const RSSItem* item) { return !item->isDeleted(); });
    return all;
}

std::int32_t RSSItemSet::countOfUnread() const
{
    ManagedObjectContext* context = _owner.managedObjectContext();
    std::int64_t unread = context ? context->countOfStoredItems(_owner, true) : 0;
    for (const RSSItem* member : _members) {
        if (member->isDeleted() || !member->hasIsRead())
            continue;
        if (!context || member->isInserted()) {
            unread += !member->isRead();
        } else if (member->_storedIsRead && *member->_storedIsRead != member->isRead()) {
            // The store still counts the read state from before this unsaved change.
            unread += member->isRead() ? -1 : 1;
        }
    }
    return static_cast<std::int32_t>(unread);
}

bool RSSItemSet::containsItemWithTitleLinkOrDate(std::optional<std::string_view> title, std::string_view link,
                                                 Date date) const
{
    ManagedObjectContext* context = _owner.managedObjectContext();
    if (context && context->storedItemsHoldTitleLinkOrDate(_owner, title, link, date))
        return true;
    return _index && ((title && holdsLive(_index->titles, *title)) || holdsLive(_index->links, link) ||
                      holdsLive(_index->dates, date.time_since_epoch().count()));
}

RSSItem* RSSItemSet::makeDetachedItemRecord()
{
    _detachedRecords.push_back(std::unique_ptr<RSSItem>(new RSSItem(nullptr)));
    return _detachedRecords.back().get();
}
