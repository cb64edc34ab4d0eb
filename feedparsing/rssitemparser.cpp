#include "rssitemparser.h"

#include "feedparsing/lookupchain.h"
#include "feedstore/managedobjectcontext.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "utility/characterreferences.h"
#include "utility/characterset.h"
#include "utility/dateparsing.h"

#include <algorithm>

namespace {

// Character references replaced, then each line feed made one space; other
// line breaks stay, nothing is trimmed.
std::string cleanedTitle(const std::string& raw)
{
    std::string title = stringByReplacingCharacterReferences(raw);
    if (newLineCharacterSet().intersects(title))
        std::replace(title.begin(), title.end(), '\n', ' ');
    return title;
}

// The time of parsing, a microsecond later than the one before it when the
// clock has not moved on: undated items never share a date and so are never
// refused as repeats of each other.
Date uniqueCurrentDate()
{
    static Date last;
    Date now = std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
    if (now <= last)
        now = last + std::chrono::microseconds(1);
    last = now;
    return now;
}

} // namespace

RSSItemParser::RSSItemParser(platform::XMLNode itemNode)
    : _itemNode(std::move(itemNode))
{
}

std::optional<std::string> RSSItemParser::lookup(const char* path, const char* prefix) const
{
    if (prefix && !_itemNode.rootDocument().rootElement().namespaceForPrefix(prefix))
        return std::nullopt;
    return firstStringValue(_itemNode, path);
}

std::optional<std::string> RSSItemParser::title() const { return lookup("title"); }
std::optional<std::string> RSSItemParser::pubDate() const { return lookup("pubDate"); }
std::optional<std::string> RSSItemParser::dcDate() const { return lookup("dc:date", "dc"); }
std::optional<std::string> RSSItemParser::created() const { return lookup("created"); }
std::optional<std::string> RSSItemParser::updated() const { return lookup("updated"); }
std::optional<std::string> RSSItemParser::modified() const { return lookup("modified"); }
std::optional<std::string> RSSItemParser::issued() const { return lookup("issued"); }
std::optional<std::string> RSSItemParser::contentEncoded() const { return lookup("content:encoded", "content"); }
std::optional<std::string> RSSItemParser::content() const { return lookup("content"); }
std::optional<std::string> RSSItemParser::description() const { return lookup("description"); }
std::optional<std::string> RSSItemParser::author() const { return lookup("author"); }
std::optional<std::string> RSSItemParser::dcCreator() const { return lookup("dc:creator", "dc"); }
std::optional<std::string> RSSItemParser::authorName() const { return lookup("author:name", "author"); }

// RSS writes the address as the element's text; Atom writes link elements
// with attributes, of which the first typed text/html is the page.
std::optional<std::string> RSSItemParser::link() const
{
    const std::vector<platform::XMLNode> links = _itemNode.nodesForXPath("link");
    if (links.empty())
        return std::nullopt;
    if (links.size() == 1) {
        std::string text = links.front().stringValue();
        if (!text.empty())
            return text;
    }
    for (const platform::XMLNode& candidate : links) {
        const auto type = candidate.attributeForName("type");
        if (type && type->stringValue() == "text/html") {
            const auto href = candidate.attributeForName("href");
            return href ? std::optional(href->stringValue()) : std::nullopt;
        }
    }
    return std::nullopt;
}

// Atom entries of video channels and forums name their page by a plain
// alternate link, with no type.
std::optional<std::string> RSSItemParser::alternateLink() const
{
    return firstAlternateHref(_itemNode.nodesForXPath("link"));
}

RSSItem* RSSItemParser::parseWithManagedObjectContextFeed(ManagedObjectContext* context, RSSFeed& feed,
                                                          ItemRefusal* refusal) const
{
    ItemRefusal why = ItemRefusal::None;
    RSSItem* item = parse(context, feed, why);
    if (refusal)
        *refusal = why;
    return item;
}

RSSItem* RSSItemParser::parse(ManagedObjectContext* context, RSSFeed& feed, ItemRefusal& refusal) const
{
    std::optional<std::string> rawTitle = title();
    // Microblogs write RSS items without a title: such an item is one with
    // an empty title. An Atom entry must have one.
    const std::string nodeName = _itemNode.name();
    if (!rawTitle && nodeName == "item")
        rawTitle.emplace();
    if (!rawTitle) {
        refusal = ItemRefusal::WithoutTitle;
        return nullptr;
    }
    std::string cleaned = cleanedTitle(*rawTitle);
    std::optional<std::string> itemLink = link();
    if (!itemLink && nodeName == "entry")
        itemLink = alternateLink();
    if (!itemLink) {
        refusal = ItemRefusal::WithoutLink;
        return nullptr;
    }

    // Only the first date text found is read; one that cannot be read falls
    // back to the feed's date, not to the next text.
    std::optional<Date> date = dateWithFormattedString(firstOf(*this, {&RSSItemParser::pubDate, &RSSItemParser::dcDate,
                                                                        &RSSItemParser::created, &RSSItemParser::updated,
                                                                        &RSSItemParser::modified, &RSSItemParser::issued}));
    if (!date)
        date = feed.pubDate();
    if (!date)
        date = uniqueCurrentDate();

    // Untitled items are not one article told twice: only their links and
    // dates can make them repeats.
    const std::optional<std::string_view> comparedTitle =
        cleaned.empty() ? std::nullopt : std::optional<std::string_view>(cleaned);
    if (feed.items().containsItemWithTitleLinkOrDate(comparedTitle, *itemLink, *date)) {
        refusal = ItemRefusal::Repeat;
        return nullptr;
    }

    // Every refusal lies above: from here on the article is made whole.
    RSSItem* item = context ? context->insertNewItem() : feed.items().makeDetachedItemRecord();
    if (!item) {
        refusal = ItemRefusal::NotInserted;
        return nullptr;
    }
    item->setTitle(std::move(cleaned));
    item->setLink(std::move(itemLink));
    item->setDate(date);
    if (auto body = firstOf(*this, {&RSSItemParser::contentEncoded, &RSSItemParser::content, &RSSItemParser::description}))
        item->setContent(std::move(body));
    if (auto name = firstOf(*this, {&RSSItemParser::author, &RSSItemParser::dcCreator, &RSSItemParser::authorName}))
        item->setAuthor(std::move(name));
    return item;
}
