#pragma once

#include "utility/date.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace subscriptions {

// One subscription as an OPML outline.
struct OPMLFeed {
    std::string xmlUrl;
    std::optional<std::string> title;
    std::optional<std::string> htmlUrl;
};

// No more of an OPML input is read: the lists other readers export are
// kilobytes, and one of ten thousand feeds is about 2 MiB, so this leaves
// room while /dev/zero or a runaway pipe cannot fill the memory. An input
// that holds more is refused.
inline constexpr std::size_t maximumOPMLSize = 16 * 1024 * 1024;

// The feeds of an OPML file: every outline with an xmlUrl, at any depth, in
// document order (duplicates kept; outlines without an xmlUrl, such as
// folders, give none), each with its title (else its text; none when that
// is the address itself) and htmlUrl.
// Nothing when the file cannot be read, is larger than maximumOPMLSize or
// is no OPML document; `error` then says why in one line. Special files and
// pipes are read too, up to that size.
std::optional<std::vector<OPMLFeed>> feedsFromOPMLFile(const std::string& path, std::string& error);

// The same of what an open descriptor gives (standard input, say); `name`
// stands for it in the error, as "standard input" does.
std::optional<std::vector<OPMLFeed>> feedsFromOPMLDescriptor(int descriptor, const std::string& name,
                                                             std::string& error);

// The same of a document read already (standard input, say); `name` stands
// for it in the error, as in "\"subscriptions.opml\"" or "standard input".
std::optional<std::vector<OPMLFeed>> feedsFromOPML(std::string_view contents, const std::string& name,
                                                   std::string& error);

// An OPML 2.0 document of the feeds, dated `created`.
std::string opmlDocument(const std::vector<OPMLFeed>& feeds, Date created);

// RFC 822 in GMT, as OPML dates are written: "Wed, 16 Dec 2026 09:30:00 GMT".
std::string rfc822String(Date date);

} // namespace subscriptions
