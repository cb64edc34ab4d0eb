#pragma once

#include "feedstore/rowmapping.h"

class RSSFeed;
class RSSItem;
struct FetchState;

// The row mappings: every column of the feed and item tables, in the order
// of the entities' attribute numbers, and of the feeds' fetch state.
struct EntityMappings {
    static const RowMapping<RSSFeed>& feed();
    static const RowMapping<RSSItem>& item();
    // Keyed by the feed's row.
    static const RowMapping<FetchState>& fetchState();
};
