// add, remove, import and export: which feeds the store holds.
#include "tools/command.h"
#include "tools/commands.h"
#include "tools/feedaddress.h"
#include "tools/opml.h"
#include "tools/storesession.h"

#include "feedstore/managedobjectcontext.h"
#include "feedstore/rssfeed.h"

#include <chrono>
#include <iostream>

namespace rssctl {

namespace {

// Inserts a feed per address not yet stored; those already stored are
// reported and skipped, as are repeats within the list.
int subscribe(const std::vector<std::string>& addresses)
{
    ManagedObjectContext* context = openStore();
    if (!context)
        return Failure;
    for (const std::string& address : addresses) {
        if (!context->fetchFeedsWithFeedURL(address).empty()) {
            std::cerr << "rssctl: already subscribed, skipped: " << address << std::endl;
            continue;
        }
        context->insertNewFeed()->setFeedURL(address);
    }
    return saveStore() ? Success : Failure;
}

} // namespace

int runAdd(const Invocation& invocation)
{
    if (invocation.operands.empty())
        return invocation.usageError();
    if (const int status = checkFeedAddresses(invocation.operands); status != Success)
        return status;
    return subscribe(invocation.operands);
}

int runRemove(const Invocation& invocation)
{
    if (invocation.operands.empty())
        return invocation.usageError();
    if (const int status = checkFeedAddresses(invocation.operands); status != Success)
        return status;
    ManagedObjectContext* context = openStore();
    if (!context)
        return Failure;
    // As rm does: the known ones go, each unknown one is an error.
    bool allFound = true;
    for (RSSFeed* feed : feedsWithAddresses(*context, invocation.operands, allFound))
        context->deleteFeed(feed);
    if (!saveStore())
        return Failure;
    return allFound ? Success : Failure;
}

int runImport(const Invocation& invocation)
{
    if (invocation.operands.size() != 1)
        return invocation.usageError();
    const std::string& path = invocation.operands.front();
    std::string error;
    const auto addresses = feedAddressesFromOPMLFile(path, error);
    if (!addresses)
        return badInput(error);
    for (const std::string& address : *addresses) {
        if (!isFeedAddress(address))
            return badInput("\"" + path + "\" holds an xmlUrl that is not an http or https address: \"" + address +
                            "\"; nothing was imported");
    }
    return subscribe(*addresses);
}

int runExport(const Invocation& invocation)
{
    if (!invocation.operands.empty())
        return invocation.usageError();
    ManagedObjectContext* context = openStore();
    if (!context)
        return Failure;
    std::vector<OPMLFeed> feeds;
    for (const RSSFeed* feed : feedsByAddress(*context)) {
        // An outline without an xmlUrl would be a folder, not a feed.
        if (feed->feedURL())
            feeds.push_back({*feed->feedURL(), feed->title(), feed->link()});
    }
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    std::cout << opmlDocument(feeds, std::chrono::time_point_cast<Date::duration>(now));
    return Success;
}

} // namespace rssctl
