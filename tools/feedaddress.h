#pragma once

#include "subscriptions/feedaddress.h"

#include <string>
#include <vector>

namespace rssctl {

using subscriptions::addressForDisplay;
using subscriptions::isFeedAddress;

// Success, or UsageError once the first address that is none has been
// reported.
int checkFeedAddresses(const std::vector<std::string>& addresses);

} // namespace rssctl
