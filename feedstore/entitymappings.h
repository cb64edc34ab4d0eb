#pragma once

#include "feedstore/rowmapping.h"

class RSSFeed;
class RSSItem;

// The two entities' row mappings: every column of the feed and item tables,
// in the order of the entities' attribute numbers.
struct EntityMappings {
    static const RowMapping<RSSFeed>& feed();
    static const RowMapping<RSSItem>& item();
};
