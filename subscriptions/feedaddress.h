#pragma once

#include "utility/addressdisplay.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace subscriptions {

// Whether the text can be a feed's address: an absolute http or https URL
// with a host, valid UTF-8, without spaces or control characters.
bool isFeedAddress(std::string_view text);

// Every address a person or a log sees goes through this one.
using ::addressForDisplay;

// The address as it is subscribed: scheme and host in lower case and the
// scheme's default port (80 for http, 443 for https) left out; the user
// information, path, query and fragment stay as written. Text that is no
// feed address comes back unchanged.
std::string normalizedFeedAddress(std::string_view address);

// A feed address checked and normalised once, where it comes in: as the
// person wrote it (for messages, and for feeds stored before addresses were
// normalised) and as it is subscribed.
class FeedAddress {
public:
    // Unset when the text is no feed address.
    static std::optional<FeedAddress> from(std::string_view text);

    const std::string& written() const { return _written; }
    const std::string& normalized() const { return _normalized; }

private:
    FeedAddress(std::string written, std::string normalized)
        : _written(std::move(written))
        , _normalized(std::move(normalized))
    {
    }

    std::string _written;
    std::string _normalized;
};

} // namespace subscriptions
