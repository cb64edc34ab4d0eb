#include "rssitem.h"

#include "feedstore/managedobjectcontext.h"
#include "feedstore/rssfeed.h"

template <typename T>
void RSSItem::setIndexedAttribute(std::optional<T>& field, std::optional<T> value, unsigned attribute)
{
    if (field == value)
        return;
    if (_channel)
        _channel->items().unindex(this);
    setAttribute(field, std::move(value), attribute);
    if (_channel)
        _channel->items().index(this);
}

const std::optional<std::string>& RSSItem::content() const
{
    if (_contentIsFault) {
        _contentIsFault = false;
        if (ManagedObjectContext* context = managedObjectContext())
            _content = context->storedContentOf(*this);
    }
    return _content;
}

void RSSItem::setContent(std::optional<std::string> value)
{
    content();
    setAttribute(_content, std::move(value), Content);
}

void RSSItem::setTitle(std::optional<std::string> value)
{
    setIndexedAttribute(_title, std::move(value), Title);
}

void RSSItem::setLink(std::optional<std::string> value)
{
    setIndexedAttribute(_link, std::move(value), Link);
}

void RSSItem::setDate(std::optional<Date> value)
{
    setIndexedAttribute(_date, value, DateAttribute);
}

void RSSItem::setChannel(RSSFeed* feed)
{
    if (_channel == feed)
        return;
    if (_channel)
        _channel->items().detach(this);
    _channel = feed;
    if (_channel)
        _channel->items().attach(this);
    didChangeAttribute(Channel);
}

void RSSItem::setIsRead(bool value)
{
    if (_isRead == value)
        return;
    // Remember what the store holds, so unread counts stay right before the save.
    if (!isInserted() && !_storedIsRead && _isRead)
        _storedIsRead = *_isRead;
    _isRead = value;
    didChangeAttribute(IsRead);
}
