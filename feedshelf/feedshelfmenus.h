#pragma once

class QMenu;
class QWidget;
class RSSFeed;
class RSSItem;
class RSSShelfController;

// The context menus of the shelf's lists, made afresh each time for what
// was clicked; they go when closed.

// Open, Open in Background, Copy Link, Mark as Read or Unread, and whether
// selecting marks read. Object name "_articleMenu".
QMenu* makeArticleMenu(RSSShelfController& controller, const RSSItem& item, QWidget* parent);
// Mark All as Read; for a feed also Copy Feed Address, Open Site and
// Unsubscribe…. Object name "_feedMenu".
QMenu* makeFeedMenu(RSSShelfController& controller, RSSFeed* feed, QWidget* parent);
