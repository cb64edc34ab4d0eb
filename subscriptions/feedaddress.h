#pragma once

#include "utility/addressdisplay.h"

#include <string>
#include <string_view>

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

} // namespace subscriptions
