#include "feedaddress.h"

#include "tools/command.h"

namespace rssctl {

int checkFeedAddresses(const std::vector<std::string>& addresses)
{
    for (const std::string& address : addresses) {
        if (!isFeedAddress(address))
            return badInput("not an http or https address: \"" + addressForDisplay(address) + "\"");
    }
    return Success;
}

} // namespace rssctl
