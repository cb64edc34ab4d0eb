#pragma once

#include "feedstore/fetchstate.h"
#include "platform/xml/xmldocument.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ManagedObjectContext;
class RSSFeed;
enum class ItemRefusal;

// Merges one downloaded feed document (RSS 2.0, RSS 1.0 or Atom) into the
// stored feed that has the address it was requested under: the channel's
// attributes, its new articles and the unread count. Never creates a feed
// and never saves.
class RSSFeedParser {
public:
    // The root element may be missing (a document that did not parse).
    RSSFeedParser(std::optional<platform::XMLNode> feedNode, std::string urlString);
    // A document as parsed, which keeps why it did not parse.
    RSSFeedParser(const platform::XMLParseResult& document, std::string urlString);
    ~RSSFeedParser();

    // The root is "rss", "rdf:RDF" or "feed", exactly.
    bool isRSSNode() const;
    // Why the document is no feed: why it did not parse ("not well-formed
    // XML", "refused: an element has more than 256 attributes") or "not a
    // feed document"; nothing for a feed.
    std::optional<std::string> failureReason() const;
    const std::string& URLString() const { return _urlString; }

    // Channel lookups: the first matching node's text, or nothing. A lookup
    // with a prefix yields nothing unless the root declares that prefix.
    std::optional<std::string> title() const;
    std::optional<std::string> link() const;
    std::optional<std::string> pubDate() const;
    std::optional<std::string> lastBuildDate() const;
    std::optional<std::string> author() const;
    std::optional<std::string> description() const;
    std::optional<std::string> rdfTitle() const;
    std::optional<std::string> rdfLink() const;
    std::optional<std::string> rdfDescription() const;
    std::optional<std::string> dcDate() const;
    std::optional<std::string> dcCreator() const;
    std::optional<std::string> rdfDcDate() const;
    std::optional<std::string> rdfDcCreator() const;
    std::optional<std::string> feedTitle() const;
    std::optional<std::string> feedLink() const;
    // The href of the first "/feed/link" whose rel is absent or "alternate"
    // and whose href is not empty: the site of an Atom feed whose first
    // link is not its page.
    std::optional<std::string> feedAlternateLink() const;
    std::optional<std::string> feedUpdated() const;
    std::optional<std::string> feedSubtitle() const;
    std::optional<std::string> iTunesAuthor() const;
    std::optional<std::string> iTunesImageURL() const;
    // The title a merge stores: the first of title, rdfTitle and feedTitle,
    // character references replaced; nothing when none yields.
    std::optional<std::string> channelTitle() const;

    // Item nodes of each dialect, in document order; empty when none.
    std::vector<platform::XMLNode> itemNodes() const;
    std::vector<platform::XMLNode> rdfItemNodes() const;
    std::vector<platform::XMLNode> feedEntries() const;

    // Merges the document into the stored feed with this address and answers
    // it; nothing when the document is no feed or no feed has the address.
    // Without a context it builds a detached feed record instead, kept by the
    // parser until taken with takeDetachedFeed().
    RSSFeed* parseWithManagedObjectContext(ManagedObjectContext* context);
    // The same into a stored feed the caller has looked up already; nothing
    // when the document is no feed or there is no feed.
    RSSFeed* parseWithManagedObjectContextFeed(ManagedObjectContext& context, RSSFeed* feed);
    // Why the articles of a long document could not be staged while it was
    // merged ("disk full"); the merge then stopped part way and the caller
    // must give it up. Nothing when staging never failed.
    const std::optional<std::string>& stagingFailure() const { return _stagingFailure; }
    std::unique_ptr<RSSFeed> takeDetachedFeed();
    // The items of the last merge that gave no article for want of a link
    // or (an Atom entry) a title; repeats are not counted.
    const SkippedEntries& skippedEntries() const { return _skipped; }

    // Sets numberOfUnreadArticles to the number of unread articles, writing
    // only when that differs from what the feed holds.
    static void updateNumberOfUnreadArticles(RSSFeed& feed);

private:
    std::optional<std::string> lookup(const char* path, std::initializer_list<const char*> prefixes = {}) const;
    void mergeChannel(RSSFeed& feed) const;
    // Without a context, into the detached feed.
    RSSFeed* merge(ManagedObjectContext* context, RSSFeed& feed);
    void countSkipped(ItemRefusal refusal);

    std::string _urlString;
    std::optional<platform::XMLNode> _feedNode;
    std::string _documentFailure;
    std::unique_ptr<RSSFeed> _detachedFeed;
    SkippedEntries _skipped;
    std::optional<std::string> _stagingFailure;
};
