#pragma once

#include <QString>

class RSSFeed;

// The feed's address as people see it: its password, if any, as "***".
// Empty when the feed has none.
QString shownFeedAddress(const RSSFeed& feed);

// Any address as people see it: its password, if any, as "***".
QString shownAddress(const QString& address);

// What names a feed in the shelf's rows and dialogs: its title, else its
// address as shown, else "Untitled Feed".
QString shownFeedTitle(const RSSFeed& feed);
