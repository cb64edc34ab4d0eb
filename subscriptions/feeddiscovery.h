#pragma once

#include "platform/html/htmldocument.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace subscriptions {

// A feed a web page announces with <link rel="alternate">.
struct AnnouncedFeed {
    std::string address;
    // The link's title attribute, trimmed; unset when missing or blank.
    std::optional<std::string> title;

    friend bool operator==(const AnnouncedFeed&, const AnnouncedFeed&) = default;
};

// Only this many <link> elements of a page are looked at, so that a page
// with thousands costs no more than one with a few.
inline constexpr std::size_t linkElementsConsidered = 50;

// The feeds that the first linkElementsConsidered links announce, in
// document order without repeats: rel holds the token "alternate" and type
// names RSS, Atom or RDF (both in any case), and href resolves to an http
// or https address. Relative addresses resolve against the base href, itself
// resolved against the page's address, or else against the page's address.
std::vector<AnnouncedFeed> announcedFeeds(const std::vector<platform::HTMLAttributes>& links,
                                          const std::optional<std::string>& baseHref, const std::string& pageAddress);

// What a downloaded document offers to subscribe to.
struct Discovery {
    enum class Kind {
        // RSS, RDF or Atom, as the refresh agent reads them.
        Feed,
        // A web page, with the feeds it announces (maybe none).
        WebPage,
        // Anything else.
        Neither,
    };
    Kind kind = Kind::Neither;
    std::vector<AnnouncedFeed> feeds;
    // A feed's title as the refresh agent stores it, so that it shows before
    // the first refresh; unset when the feed has none.
    std::optional<std::string> title;
};

// Looks at the document downloaded from `pageAddress`: a feed first, then a
// web page.
Discovery discoverFeeds(std::string_view document, const std::string& pageAddress);

} // namespace subscriptions
