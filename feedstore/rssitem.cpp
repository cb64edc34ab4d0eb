#include "rssitem.h"

#include "feedstore/managedobjectcontext.h"
#include "feedstore/rssfeed.h"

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
