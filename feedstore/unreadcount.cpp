/*
 * Compares a fresh count from the feed's items with the number it holds.
 */
#include "unreadcount.h"

#include "feedstore/rssfeed.h"

void updateNumberOfUnreadArticles(RSSFeed& feed)
{
    const std::int32_t unread = feed.items().countOfUnread();
    if (feed.numberOfUnreadArticles() != unread)
        feed.setNumberOfUnreadArticles(unread);
}
