#pragma once

#include "platform/xmldocument.h"

#include <optional>
#include <string>

class ManagedObjectContext;
class RSSFeed;
class RSSItem;

// Turns one item of a feed document (an RSS "item" or an Atom "entry") into
// a new article of a feed, unless the feed already holds an article with the
// same title, the same link or the same date.
class RSSItemParser {
public:
    explicit RSSItemParser(platform::XMLNode itemNode);

    // Lookups relative to the item: the first matching child's text, or
    // nothing. A prefixed lookup yields nothing unless the document's root
    // declares the prefix.
    std::optional<std::string> title() const;
    std::optional<std::string> link() const;
    std::optional<std::string> pubDate() const;
    std::optional<std::string> dcDate() const;
    std::optional<std::string> created() const;
    std::optional<std::string> updated() const;
    std::optional<std::string> modified() const;
    std::optional<std::string> issued() const;
    std::optional<std::string> contentEncoded() const;
    std::optional<std::string> content() const;
    std::optional<std::string> description() const;
    std::optional<std::string> author() const;
    std::optional<std::string> dcCreator() const;
    std::optional<std::string> authorName() const;

    // The new article, not yet linked to the feed (the caller sets its
    // channel), or nothing when the item lacks a title or a link or repeats
    // an article of the feed. With a context the article is inserted there;
    // without one it is a detached record kept by the (detached) feed.
    RSSItem* parseWithManagedObjectContextFeed(ManagedObjectContext* context, RSSFeed& feed) const;

private:
    std::optional<std::string> lookup(const char* path, const char* prefix = nullptr) const;

    platform::XMLNode _itemNode;
};
