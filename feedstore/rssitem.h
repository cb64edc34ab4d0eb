#pragma once

#include "feedstore/managedobject.h"
#include "utility/date.h"

#include <optional>
#include <string>

class RSSFeed;

// One article of a feed.
class RSSItem : public ManagedObject {
public:
    // Attribute numbers, in the order of the store's item columns.
    enum Attribute : unsigned {
        Title,
        Link,
        DateAttribute,
        Content,
        Author,
        Channel,
        IsRead,
    };

    const std::optional<std::string>& title() const { return _title; }
    const std::optional<std::string>& link() const { return _link; }
    const std::optional<Date>& date() const { return _date; }
    // Read from the file on first use: lists of thousands of articles never
    // hold their texts.
    const std::optional<std::string>& content() const;
    const std::optional<std::string>& author() const { return _author; }
    RSSFeed* channel() const { return _channel; }
    // Articles in a context are unread without anyone saying so; detached
    // item records hold no read state at all.
    bool isRead() const { return _isRead.value_or(false); }
    bool hasIsRead() const { return _isRead.has_value(); }

    void setTitle(std::optional<std::string> value);
    void setLink(std::optional<std::string> value);
    void setDate(std::optional<Date> value);
    void setContent(std::optional<std::string> value);
    void setAuthor(std::optional<std::string> value) { setAttribute(_author, std::move(value), Author); }
    // Also keeps the inverse: the item leaves its old feed's items and joins
    // the new feed's.
    void setChannel(RSSFeed* feed);
    void setIsRead(bool value);

private:
    friend class ManagedObjectContext;
    friend class ObjectRegistry;
    friend class RSSItemSet;
    friend struct EntityMappings;
    explicit RSSItem(ManagedObjectContext* context) : ManagedObject(context, Entity::Item) {}
    // Sets a value that the feed's repeat test looks up.
    template <typename T>
    void setIndexedAttribute(std::optional<T>& field, std::optional<T> value, unsigned attribute);

    std::optional<std::string> _title;
    std::optional<std::string> _link;
    std::optional<Date> _date;
    mutable std::optional<std::string> _content;
    // The row was read without its content.
    mutable bool _contentIsFault = false;
    std::optional<std::string> _author;
    RSSFeed* _channel = nullptr;
    std::optional<bool> _isRead;
    // The read state the store holds, while a change of it is unsaved.
    std::optional<bool> _storedIsRead;
};
