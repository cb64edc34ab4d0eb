// list --addresses: every stored address in full, one a line, for the shell
// completions. A command line needs the password that listings hide, as an
// import does.
#include "tools/command.h"
#include "tools/commands.h"
#include "tools/storesession.h"

#include "feedstore/rssfeed.h"

#include <iostream>

namespace rssctl {

int runListing(const Invocation& invocation)
{
    if (!invocation.hasOption("--addresses"))
        return runList(invocation);
    if (!invocation.operands.empty() || invocation.options.size() != 1)
        return invocation.usageError();
    ManagedObjectContext* context = openStore();
    if (!context)
        return Failure;
    for (RSSFeed* feed : feedsByAddress(*context)) {
        if (feed->feedURL())
            std::cout << *feed->feedURL() << '\n';
    }
    return Success;
}

} // namespace rssctl
