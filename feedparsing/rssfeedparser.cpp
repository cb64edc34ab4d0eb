#include "rssfeedparser.h"

#include "feedparsing/feedroots.h"
#include "feedparsing/lookupchain.h"
#include "feedparsing/rssitemparser.h"
#include "feedstore/managedobjectcontext.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "feedstore/unreadcount.h"
#include "utility/characterreferences.h"
#include "utility/dateparsing.h"

RSSFeedParser::RSSFeedParser(std::optional<platform::XMLNode> feedNode, std::string urlString)
    : _urlString(std::move(urlString))
    , _feedNode(std::move(feedNode))
{
}

RSSFeedParser::RSSFeedParser(const platform::XMLParseResult& document, std::string urlString)
    : RSSFeedParser(document.document ? std::optional(document.document->rootElement()) : std::nullopt,
                    std::move(urlString))
{
    _documentFailure = document.failureReason;
}

RSSFeedParser::~RSSFeedParser() = default;

bool RSSFeedParser::isRSSNode() const
{
    if (!_feedNode)
        return false;
    return isFeedRootName(_feedNode->name());
}

std::optional<std::string> RSSFeedParser::failureReason() const
{
    if (!_feedNode)
        return _documentFailure.empty() ? "not well-formed XML" : _documentFailure;
    if (!isRSSNode())
        return "not a feed document";
    return std::nullopt;
}

std::optional<std::string> RSSFeedParser::lookup(const char* path, std::initializer_list<const char*> prefixes) const
{
    if (!_feedNode)
        return std::nullopt;
    for (const char* prefix : prefixes) {
        if (!_feedNode->namespaceForPrefix(prefix))
            return std::nullopt;
    }
    return firstStringValue(*_feedNode, path);
}

std::optional<std::string> RSSFeedParser::title() const { return lookup("/rss/channel/title"); }
std::optional<std::string> RSSFeedParser::link() const { return lookup("/rss/channel/link"); }
std::optional<std::string> RSSFeedParser::pubDate() const { return lookup("/rss/channel/pubDate"); }
std::optional<std::string> RSSFeedParser::lastBuildDate() const { return lookup("/rss/channel/lastBuildDate"); }
std::optional<std::string> RSSFeedParser::author() const { return lookup("/rss/channel/author"); }
std::optional<std::string> RSSFeedParser::description() const { return lookup("/rss/channel/description"); }
std::optional<std::string> RSSFeedParser::rdfTitle() const { return lookup("/rdf:RDF/channel/title", {"rdf"}); }
std::optional<std::string> RSSFeedParser::rdfLink() const { return lookup("/rdf:RDF/channel/link", {"rdf"}); }
std::optional<std::string> RSSFeedParser::rdfDescription() const { return lookup("/rdf:RDF/channel/description", {"rdf"}); }
std::optional<std::string> RSSFeedParser::dcDate() const { return lookup("/rss/channel/dc:date", {"dc"}); }
std::optional<std::string> RSSFeedParser::dcCreator() const { return lookup("/rss/channel/dc:creator", {"dc"}); }
std::optional<std::string> RSSFeedParser::rdfDcDate() const { return lookup("/rdf:RDF/channel/dc:date", {"rdf", "dc"}); }
std::optional<std::string> RSSFeedParser::rdfDcCreator() const { return lookup("/rdf:RDF/channel/dc:creator", {"rdf", "dc"}); }
std::optional<std::string> RSSFeedParser::feedTitle() const { return lookup("/feed/title"); }
std::optional<std::string> RSSFeedParser::feedLink() const { return lookup("/feed/link"); }
std::optional<std::string> RSSFeedParser::feedUpdated() const { return lookup("/feed/updated"); }
std::optional<std::string> RSSFeedParser::feedSubtitle() const { return lookup("/feed/subtitle"); }
// Kept for the family's sake; no document feeds them.
std::optional<std::string> RSSFeedParser::iTunesAuthor() const { return std::nullopt; }
std::optional<std::string> RSSFeedParser::iTunesImageURL() const { return std::nullopt; }

std::optional<std::string> RSSFeedParser::feedAlternateLink() const
{
    return _feedNode ? firstAlternateHref(_feedNode->nodesForXPath("/feed/link")) : std::nullopt;
}

std::optional<std::string> RSSFeedParser::channelTitle() const
{
    if (auto text = firstOf(*this, {&RSSFeedParser::title, &RSSFeedParser::rdfTitle, &RSSFeedParser::feedTitle}))
        return stringByReplacingCharacterReferences(*text);
    return std::nullopt;
}

std::vector<platform::XMLNode> RSSFeedParser::itemNodes() const
{
    return _feedNode ? _feedNode->nodesForXPath("/rss/channel/item") : std::vector<platform::XMLNode>{};
}

std::vector<platform::XMLNode> RSSFeedParser::rdfItemNodes() const
{
    if (!_feedNode || !_feedNode->namespaceForPrefix("rdf"))
        return {};
    return _feedNode->nodesForXPath("/rdf:RDF/item");
}

std::vector<platform::XMLNode> RSSFeedParser::feedEntries() const
{
    return _feedNode ? _feedNode->nodesForXPath("/feed/entry") : std::vector<platform::XMLNode>{};
}

// Attributes are only ever set: what the document lacks keeps its stored value.
void RSSFeedParser::mergeChannel(RSSFeed& feed) const
{
    if (auto text = channelTitle())
        feed.setTitle(std::move(text));
    // An Atom feed often writes its self link first: where the chain finds
    // no address, the feed's alternate link is its site.
    std::optional<std::string> site =
        firstOf(*this, {&RSSFeedParser::link, &RSSFeedParser::rdfLink, &RSSFeedParser::feedLink});
    if (!site || site->empty()) {
        if (auto alternate = feedAlternateLink())
            site = std::move(alternate);
    }
    if (site)
        feed.setLink(std::move(site));
    // Only the first date text found is read; when it cannot be read the
    // stored date stays, whatever later lookups hold.
    if (auto date = dateWithFormattedString(firstOf(*this, {&RSSFeedParser::pubDate, &RSSFeedParser::dcDate,
                                                            &RSSFeedParser::feedUpdated, &RSSFeedParser::rdfDcDate})))
        feed.setPubDate(date);
    if (auto date = dateWithFormattedString(lastBuildDate()))
        feed.setLastBuildDate(date);
    if (auto text = firstOf(*this, {&RSSFeedParser::dcCreator, &RSSFeedParser::author, &RSSFeedParser::iTunesAuthor,
                                    &RSSFeedParser::rdfDcCreator}))
        feed.setAuthor(std::move(text));
    if (auto text = firstOf(*this, {&RSSFeedParser::description, &RSSFeedParser::rdfDescription}))
        feed.setContent(std::move(text));
}

RSSFeed* RSSFeedParser::parseWithManagedObjectContext(ManagedObjectContext* context)
{
    if (!context) {
        _skipped = {};
        if (!isRSSNode())
            return nullptr;
        _detachedFeed = RSSFeed::makeDetached(_urlString);
        return merge(nullptr, *_detachedFeed);
    }
    // A document whose address no stored feed has is dropped: the agent
    // never subscribes anybody to anything.
    std::vector<RSSFeed*> feeds;
    if (isRSSNode())
        feeds = context->fetchFeedsWithFeedURL(_urlString);
    return parseWithManagedObjectContextFeed(*context, feeds.empty() ? nullptr : feeds.front());
}

RSSFeed* RSSFeedParser::parseWithManagedObjectContextFeed(ManagedObjectContext& context, RSSFeed* feed)
{
    _skipped = {};
    if (!isRSSNode() || !feed)
        return nullptr;
    return merge(&context, *feed);
}

RSSFeed* RSSFeedParser::merge(ManagedObjectContext* context, RSSFeed& into)
{
    RSSFeed* feed = &into;
    // The channel comes first, so items without a date of their own find the
    // channel's date as just merged.
    mergeChannel(*feed);

    std::vector<platform::XMLNode> nodes = itemNodes();
    if (nodes.empty())
        nodes = rdfItemNodes();
    if (nodes.empty())
        nodes = feedEntries();
    if (nodes.empty())
        return feed;

    // A long document's articles wait in the staging area rather than in
    // memory, a batch at a time, so memory stays bounded by the document.
    constexpr int stagingBatch = 1024;
    int unstaged = 0;
    for (platform::XMLNode& node : nodes) {
        ItemRefusal refusal = ItemRefusal::None;
        RSSItem* item = RSSItemParser(std::move(node)).parseWithManagedObjectContextFeed(context, *feed, &refusal);
        if (!item) {
            countSkipped(refusal);
            continue;
        }
        item->setChannel(feed);
        if (!feed->items().contains(item))
            feed->items().add(item);
        if (context && ++unstaged == stagingBatch) {
            // The rest would be merged for nothing: the caller gives the
            // document up.
            if (!context->stageInsertedItems()) {
                _stagingFailure = context->stagingFailure();
                return feed;
            }
            unstaged = 0;
        }
    }
    updateNumberOfUnreadArticles(*feed);
    return feed;
}

// Entries the feed publishes but that can never be shown are counted, so
// that the person learns of them; repeats are the normal case.
void RSSFeedParser::countSkipped(ItemRefusal refusal)
{
    if (refusal == ItemRefusal::WithoutLink)
        ++_skipped.withoutLink;
    else if (refusal == ItemRefusal::WithoutTitle)
        ++_skipped.withoutTitle;
}

std::unique_ptr<RSSFeed> RSSFeedParser::takeDetachedFeed()
{
    return std::move(_detachedFeed);
}

void RSSFeedParser::updateNumberOfUnreadArticles(RSSFeed& feed)
{
    ::updateNumberOfUnreadArticles(feed);
}
