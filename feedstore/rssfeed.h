#pragma once

#include "feedstore/managedobject.h"
#include "feedstore/rssitemset.h"
#include "utility/date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// One subscribed feed (the parsers call it the channel).
class RSSFeed : public ManagedObject {
public:
    // Attribute numbers, in the order of the store's feed columns.
    enum Attribute : unsigned {
        FeedURL,
        Title,
        Link,
        PubDate,
        LastBuildDate,
        Author,
        Content,
        NumberOfUnreadArticles,
    };

    // A detached feed record: a feed outside any store, as the parsers build
    // one when they are given no context.
    static std::unique_ptr<RSSFeed> makeDetached(std::string feedURL);

    const std::optional<std::string>& feedURL() const { return _feedURL; }
    const std::optional<std::string>& title() const { return _title; }
    const std::optional<std::string>& link() const { return _link; }
    const std::optional<Date>& pubDate() const { return _pubDate; }
    const std::optional<Date>& lastBuildDate() const { return _lastBuildDate; }
    const std::optional<std::string>& author() const { return _author; }
    const std::optional<std::string>& content() const { return _content; }
    // A feed that was never counted reads as 0.
    std::int32_t numberOfUnreadArticles() const { return _numberOfUnreadArticles.value_or(0); }
    bool hasNumberOfUnreadArticles() const { return _numberOfUnreadArticles.has_value(); }

    void setFeedURL(std::optional<std::string> value) { setAttribute(_feedURL, std::move(value), FeedURL); }
    void setTitle(std::optional<std::string> value) { setAttribute(_title, std::move(value), Title); }
    void setLink(std::optional<std::string> value) { setAttribute(_link, std::move(value), Link); }
    void setPubDate(std::optional<Date> value) { setAttribute(_pubDate, value, PubDate); }
    void setLastBuildDate(std::optional<Date> value) { setAttribute(_lastBuildDate, value, LastBuildDate); }
    void setAuthor(std::optional<std::string> value) { setAttribute(_author, std::move(value), Author); }
    void setContent(std::optional<std::string> value) { setAttribute(_content, std::move(value), Content); }
    void setNumberOfUnreadArticles(std::int32_t value)
    {
        setAttribute(_numberOfUnreadArticles, std::optional<std::int32_t>(value), NumberOfUnreadArticles);
    }

    // The feed's articles (inverse of RSSItem::channel).
    RSSItemSet& items() { return _items; }
    const RSSItemSet& items() const { return _items; }

private:
    friend class ManagedObjectContext;
    friend struct EntityMappings;
    explicit RSSFeed(ManagedObjectContext* context);

    std::optional<std::string> _feedURL;
    std::optional<std::string> _title;
    std::optional<std::string> _link;
    std::optional<Date> _pubDate;
    std::optional<Date> _lastBuildDate;
    std::optional<std::string> _author;
    std::optional<std::string> _content;
    std::optional<std::int32_t> _numberOfUnreadArticles;
    RSSItemSet _items;
};
