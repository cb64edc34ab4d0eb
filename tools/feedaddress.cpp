#include "feedaddress.h"

#include "tools/command.h"

namespace rssctl {

std::optional<std::vector<FeedAddress>> feedAddresses(const std::vector<std::string>& addresses)
{
    std::vector<FeedAddress> checked;
    checked.reserve(addresses.size());
    for (const std::string& address : addresses) {
        std::optional<FeedAddress> feedAddress = FeedAddress::from(address);
        if (!feedAddress) {
            badInput("not an http or https address: \"" + addressForDisplay(address) + "\"");
            return std::nullopt;
        }
        checked.push_back(std::move(*feedAddress));
    }
    return checked;
}

int checkFeedAddresses(const std::vector<std::string>& addresses)
{
    return feedAddresses(addresses) ? Success : UsageError;
}

} // namespace rssctl
