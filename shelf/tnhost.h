#pragma once

#include <QList>
#include <QObject>

namespace platform {
class ObjectContext;
}

// What the shelves require of the host browser. The host owns every object
// it hands a shelf; each outlives the shelves it was given to.

class TNAppController {
public:
    virtual ~TNAppController() = default;
    // The object context that holds the host's bookmarks.
    virtual platform::ObjectContext* managedObjectContext() = 0;
};

// Bookmark objects are host objects whose Qt properties carry the bookmark's
// attributes: "type" (QString), "isFolder" (bool), "urlString" (QString,
// may be null), "title" (QString, may be null), "icon" (QIcon or QPixmap,
// may be null), "children" (QList<QObject*>, unordered) and "index" (int,
// the ascending sort key among siblings).
class TNBrowserController {
public:
    virtual ~TNBrowserController() = default;
    // One bookmark, never a folder.
    virtual void openInNewTabBookmark(QObject* bookmark) = 0;
    virtual void openInNewTabBookmarkSelect(QObject* bookmark, bool select) = 0;
    virtual void openInNewWindowBookmark(QObject* bookmark) = 0;
    virtual void openInNewBackgroundWindowBookmark(QObject* bookmark) = 0;
    // The selected bookmarks, folders included.
    virtual void openInTabsBookmarks(const QList<QObject*>& bookmarks) = 0;
};

// Held by the shelves, never asked anything.
class TNBookmarkFactory {
public:
    virtual ~TNBookmarkFactory() = default;
};

class TNWebHistory {
public:
    virtual ~TNWebHistory() = default;
};
