// add, remove, import and export: which feeds the store holds.
#include "tools/command.h"
#include "tools/commandapplication.h"
#include "tools/commands.h"
#include "tools/feedaddress.h"
#include "tools/storesession.h"
#include "tools/texttable.h"

#include "feedstore/managedobjectcontext.h"
#include "feedstore/rssfeed.h"
#include "platform/errorpresentation.h"
#include "subscriptions/feedfinder.h"
#include "subscriptions/opml.h"
#include "subscriptions/scratchfolder.h"
#include "subscriptions/subscribing.h"

#include <QEventLoop>

#include <chrono>
#include <iostream>
#include <optional>
#include <span>

namespace rssctl {

namespace {

// Whether a feed with the address is stored, or about to be; it is
// reported as skipped then.
bool alreadySubscribed(ManagedObjectContext& context, const std::string& address)
{
    if (!subscriptions::isSubscribed(context, address))
        return false;
    std::cerr << "rssctl: already subscribed, skipped: " << address << std::endl;
    return true;
}

// False when the feed was there already.
bool subscribeOnce(ManagedObjectContext& context, const std::string& address)
{
    if (alreadySubscribed(context, address))
        return false;
    return subscriptions::subscribeOnce(context, address);
}

// Inserts a feed per address not yet stored; those already stored are
// reported and skipped, as are repeats within the list.
int subscribe(const std::vector<std::string>& addresses)
{
    ManagedObjectContext* context = openStore();
    if (!context)
        return Failure;
    for (const std::string& address : addresses)
        subscribeOnce(*context, address);
    return saveStore() ? Success : Failure;
}

// What the finder found at the address, running the event loop until it
// answers.
subscriptions::Finding find(subscriptions::FeedFinder& finder, const std::string& address)
{
    std::optional<subscriptions::Finding> found;
    QEventLoop loop;
    finder.find(address, [&](const subscriptions::Finding& finding) {
        found = finding;
        loop.quit();
    });
    // No answer comes from inside find.
    loop.exec();
    return *found;
}

// Subscribes the feed at the address, or what the page there announces:
// the first feed, or every one with `all`. False when there was nothing to
// subscribe; the reason has been presented then.
bool subscribeFound(ManagedObjectContext& context, subscriptions::FeedFinder& finder, const std::string& address,
                    bool all)
{
    // A feed we have needs no download.
    if (alreadySubscribed(context, address))
        return true;
    const subscriptions::Finding found = find(finder, address);
    if (!found.discovery) {
        platform::presentError({found.error});
        return false;
    }
    const subscriptions::Discovery& discovery = *found.discovery;
    switch (discovery.kind) {
    case subscriptions::Discovery::Kind::Feed:
        subscribeOnce(context, address);
        return true;
    case subscriptions::Discovery::Kind::Neither:
        platform::presentError({address + " is neither a feed (RSS, RDF or Atom) nor a web page"});
        return false;
    case subscriptions::Discovery::Kind::WebPage:
        break;
    }
    if (discovery.feeds.empty()) {
        platform::presentError({"no feed is announced on " + address});
        return false;
    }
    if (discovery.feeds.size() > 1) {
        std::cerr << "rssctl: " << address << " announces " << discovery.feeds.size() << " feeds"
                  << (all ? ":" : " (add --all subscribes every one):") << "\n";
        for (const subscriptions::AnnouncedFeed& feed : discovery.feeds)
            std::cerr << "  " << feed.address << (feed.title ? "  " + displayText(*feed.title) : std::string()) << "\n";
    }
    for (const subscriptions::AnnouncedFeed& feed : std::span(discovery.feeds).first(all ? discovery.feeds.size() : 1)) {
        if (subscribeOnce(context, feed.address))
            std::cerr << "rssctl: subscribed " << feed.address << " (found on " << address << ")" << std::endl;
    }
    return true;
}

} // namespace

int runAdd(const Invocation& invocation)
{
    if (invocation.operands.empty())
        return invocation.usageError();
    const bool fetch = !invocation.hasOption("--no-fetch");
    const bool all = invocation.hasOption("--all");
    // Only a fetched page announces feeds to choose from.
    if (all && !fetch)
        return invocation.usageError();
    if (const int status = checkFeedAddresses(invocation.operands); status != Success)
        return status;
    if (!fetch)
        return subscribe(invocation.operands);

    // Downloads run on the event loop.
    const CommandApplication application;
    ManagedObjectContext* context = openStore();
    if (!context)
        return Failure;
    const subscriptions::ScratchFolder folder;
    if (folder.path().empty()) {
        platform::presentError({folder.error()});
        return Failure;
    }
    subscriptions::FeedFinder finder(folder.path());
    // One address that fails leaves the others to go on.
    bool allFound = true;
    for (const std::string& address : invocation.operands) {
        if (!subscribeFound(*context, finder, address, all))
            allFound = false;
    }
    if (!saveStore())
        return Failure;
    return allFound ? Success : Failure;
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
    const auto feeds = subscriptions::feedsFromOPMLFile(path, error);
    if (!feeds)
        return badInput(error);
    std::vector<std::string> addresses;
    for (const subscriptions::OPMLFeed& feed : *feeds) {
        if (!isFeedAddress(feed.xmlUrl))
            return badInput("\"" + path + "\" holds an xmlUrl that is not an http or https address: \"" +
                            feed.xmlUrl + "\"; nothing was imported");
        addresses.push_back(feed.xmlUrl);
    }
    return subscribe(addresses);
}

int runExport(const Invocation& invocation)
{
    if (!invocation.operands.empty())
        return invocation.usageError();
    ManagedObjectContext* context = openStore();
    if (!context)
        return Failure;
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    std::cout << subscriptions::opmlDocument(subscriptions::subscribedFeeds(*context),
                                             std::chrono::time_point_cast<Date::duration>(now));
    return Success;
}

} // namespace rssctl
