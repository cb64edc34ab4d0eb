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

void RSSItemSet::attach(RSSItem* item)
{
    _members.push_back(item);
}

void RSSItemSet::detach(RSSItem* item)
{
    std::erase(_members, item);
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

bool RSSItemSet::containsItemWithTitleLinkOrDate(std::string_view title, std::string_view link, Date date) const
{
    ManagedObjectContext* context = _owner.managedObjectContext();
    if (context && context->storedItemsHoldTitleLinkOrDate(_owner, title, link, date))
        return true;
    return std::any_of(_members.begin(), _members.end(), [&](const RSSItem* member) {
        // Stored members were answered by the store above.
        if (member->isDeleted() || (context && !member->isInserted()))
            return false;
        return (member->title() && *member->title() == title) || (member->link() && *member->link() == link) ||
               (member->date() && *member->date() == date);
    });
}

RSSItem* RSSItemSet::makeDetachedItemRecord()
{
    _detachedRecords.push_back(std::unique_ptr<RSSItem>(new RSSItem(nullptr)));
    return _detachedRecords.back().get();
}
