#pragma once

#include "platform/xml/xmldocument.h"

#include <optional>
#include <string>

class ManagedObjectContext;
class RSSFeed;
class RSSItem;

// Why an item gave no article. A repeat is the normal case of a refresh;
// an item without a title or a link is something the feed lost.
enum class ItemRefusal {
    None,
    WithoutTitle,
    WithoutLink,
    Repeat,
    NotInserted,
};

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
    // The href of the first "link" whose rel is absent or "alternate" and
    // whose href is not empty, whatever its type: the page of an Atom entry
    // that types none of its links.
    std::optional<std::string> alternateLink() const;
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
    // An RSS item without a title counts as one with an empty title; an
    // empty title never makes an item a repeat.
    RSSItem* parseWithManagedObjectContextFeed(ManagedObjectContext* context, RSSFeed& feed,
                                               ItemRefusal* refusal = nullptr) const;

private:
    std::optional<std::string> lookup(const char* path, const char* prefix = nullptr) const;
    RSSItem* parse(ManagedObjectContext* context, RSSFeed& feed, ItemRefusal& refusal) const;

    platform::XMLNode _itemNode;
};
