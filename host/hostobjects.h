#pragma once

#include "host/bookmarkcontext.h"
#include "shelf/tnhost.h"

#include <memory>

// Answers the host's bookmarks as the shelves' object context.
class HostAppController : public TNAppController {
public:
    explicit HostAppController(std::unique_ptr<BookmarkContext> bookmarks)
        : _bookmarks(std::move(bookmarks))
    {
    }

    platform::ObjectContext* managedObjectContext() override { return _bookmarks.get(); }
    BookmarkContext* bookmarkContext() const { return _bookmarks.get(); }
    // Answers the bookmarks of another reading from now on. The old ones go
    // at once: the shelves that showed them must be gone first.
    void setBookmarkContext(std::unique_ptr<BookmarkContext> bookmarks) { _bookmarks = std::move(bookmarks); }

private:
    std::unique_ptr<BookmarkContext> _bookmarks;
};

// The shelves hold these and ask them nothing; they exist so that every
// shelf gets the four objects a browser hands it.
class HostBookmarkFactory : public TNBookmarkFactory {};
class HostWebHistory : public TNWebHistory {};
