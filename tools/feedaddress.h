#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rssctl {

// Whether the text can be a feed's address: an absolute http or https URL
// with a host, valid UTF-8, without spaces or control characters.
bool isFeedAddress(std::string_view text);

// Success, or UsageError once the first address that is none has been
// reported.
int checkFeedAddresses(const std::vector<std::string>& addresses);

} // namespace rssctl
