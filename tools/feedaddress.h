#pragma once

#include "subscriptions/feedaddress.h"

#include <optional>
#include <string>
#include <vector>

namespace rssctl {

using subscriptions::addressForDisplay;
using subscriptions::FeedAddress;
using subscriptions::isFeedAddress;

// The addresses checked and normalised; unset once the first that is none
// has been reported.
std::optional<std::vector<FeedAddress>> feedAddresses(const std::vector<std::string>& addresses);

// Success, or UsageError once the first address that is none has been
// reported.
int checkFeedAddresses(const std::vector<std::string>& addresses);

} // namespace rssctl
