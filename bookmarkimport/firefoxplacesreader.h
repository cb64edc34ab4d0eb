#pragma once

#include "bookmarkimport/bookmarktree.h"

namespace bookmarkimport {

// A Firefox-family profile's places.sqlite, read from a copy (see
// DatabaseSnapshot): the toolbar becomes the bar, the bookmarks menu the
// menu, "Other Bookmarks" and "Mobile Bookmarks" folders; place: queries
// are saved searches. Icons come from favicons.sqlite beside it when it is
// there. A database of another layout gives what the known part of it holds,
// with one message naming what is missing.
ImportResult readFirefoxPlaces(const QString& path);

} // namespace bookmarkimport
