#pragma once

class RSSFeed;

// The one unread recount: sets the feed's numberOfUnreadArticles to the
// number of its articles whose isRead is NO, writing only when that differs
// from what the feed holds. The agent calls it after each document, the
// shelf and `rssctl read` after marking.
void updateNumberOfUnreadArticles(RSSFeed& feed);
