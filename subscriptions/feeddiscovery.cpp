#include "feeddiscovery.h"

#include "feedparsing/feedroots.h"
#include "feedparsing/rssfeedparser.h"
#include "platform/xml/xmldocument.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <array>
#include <span>

namespace subscriptions {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

const std::string* attribute(const platform::HTMLAttributes& attributes, const char* name)
{
    const auto found = attributes.find(name);
    return found == attributes.end() ? nullptr : &found->second;
}

// rel is a set of space-separated tokens: "alternate home" counts.
bool isAlternate(std::string_view rel)
{
    while (!rel.empty()) {
        const auto end = std::find_if(rel.begin(), rel.end(), isSpace);
        const std::string_view token = rel.substr(0, static_cast<std::size_t>(end - rel.begin()));
        if (equalIgnoringCase(token, "alternate"))
            return true;
        rel.remove_prefix(token.size());
        while (!rel.empty() && isSpace(rel.front()))
            rel.remove_prefix(1);
    }
    return false;
}

// Only what the refresh agent parses; parameters such as a charset do not
// matter.
bool isFeedType(std::string_view type)
{
    const std::string_view essence = trimmed(type.substr(0, type.find(';')));
    constexpr std::array<std::string_view, 3> feedTypes{"application/rss+xml", "application/atom+xml",
                                                        "application/rdf+xml"};
    return std::any_of(feedTypes.begin(), feedTypes.end(),
                       [&](std::string_view feedType) { return equalIgnoringCase(essence, feedType); });
}

// As browsers read an address in an attribute: without the surrounding
// spaces and without the tabs and line breaks that wrapping left inside.
QUrl reference(std::string_view text)
{
    std::string cleaned(trimmed(text));
    std::erase_if(cleaned, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
    return QUrl(QString::fromStdString(cleaned), QUrl::TolerantMode);
}

// An address that would be subscribed as given, or empty: javascript:, data:,
// file: and the like are no feeds of ours.
std::string webAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return {};
    if (url.scheme() != QLatin1StringView("http") && url.scheme() != QLatin1StringView("https"))
        return {};
    const QString encoded = url.toString(QUrl::FullyEncoded);
    return QUrl(encoded, QUrl::StrictMode).isValid() ? encoded.toStdString() : std::string();
}

// Read by the agent's own parser, so the title is the one its first
// refresh would store; the articles are left for that refresh.
std::optional<std::string> storedTitle(const platform::XMLNode& root, const std::string& address)
{
    return RSSFeedParser(root, address).channelTitle();
}

} // namespace

std::vector<AnnouncedFeed> announcedFeeds(const std::vector<platform::HTMLAttributes>& links,
                                          const std::optional<std::string>& baseHref, const std::string& pageAddress)
{
    QUrl base(QString::fromStdString(pageAddress));
    // A base that is no web address could only lead elsewhere.
    if (baseHref && !trimmed(*baseHref).empty()) {
        const QUrl declared = base.resolved(reference(*baseHref));
        if (!webAddress(declared).empty())
            base = declared;
    }

    std::vector<AnnouncedFeed> feeds;
    const std::size_t considered = std::min(links.size(), linkElementsConsidered);
    for (const platform::HTMLAttributes& link : std::span(links).first(considered)) {
        const std::string* rel = attribute(link, "rel");
        const std::string* type = attribute(link, "type");
        const std::string* href = attribute(link, "href");
        // An empty href would name the page itself.
        if (!rel || !type || !href || trimmed(*href).empty() || !isAlternate(*rel) || !isFeedType(*type))
            continue;
        std::string address = webAddress(base.resolved(reference(*href)));
        if (address.empty())
            continue;
        if (std::any_of(feeds.begin(), feeds.end(), [&](const AnnouncedFeed& feed) { return feed.address == address; }))
            continue;
        std::optional<std::string> title;
        if (const std::string* text = attribute(link, "title"); text && !trimmed(*text).empty())
            title = std::string(trimmed(*text));
        feeds.push_back({std::move(address), std::move(title)});
    }
    return feeds;
}

Discovery discoverFeeds(std::string_view document, const std::string& pageAddress)
{
    // The roots the agent reads: a feed subscribed here is one it will parse.
    if (const std::optional<platform::XMLDocument> feed = platform::XMLDocument::fromMemory(document)) {
        if (isFeedRootName(feed->rootElement().name()))
            return {Discovery::Kind::Feed, {}, storedTitle(feed->rootElement(), pageAddress)};
    }
    const std::optional<platform::HTMLDocument> page = platform::HTMLDocument::fromMemory(document);
    if (!page || !page->isWebPage())
        return {};
    return {Discovery::Kind::WebPage,
            announcedFeeds(page->linkElements(linkElementsConsidered), page->baseHref(), pageAddress), std::nullopt};
}

} // namespace subscriptions
