// add, remove, import and export: which feeds the store holds.
#include "tools/command.h"
#include "tools/commandapplication.h"
#include "tools/commands.h"
#include "tools/feedaddress.h"
#include "tools/storesession.h"
#include "tools/texttable.h"

#include "feedstore/managedobjectcontext.h"
#include "feedstore/rssfeed.h"
#include "platform/system/errorpresentation.h"
#include "subscriptions/feedfinder.h"
#include "subscriptions/opml.h"
#include "subscriptions/scratchfolder.h"
#include "subscriptions/subscribing.h"

#include <QEventLoop>
#include <QSaveFile>

#include <chrono>
#include <iostream>
#include <optional>
#include <span>

#include <unistd.h>

namespace rssctl {

namespace {

// Reports an address already stored, or about to be, as skipped.
void reportAlreadySubscribed(const std::string& address)
{
    std::cerr << "rssctl: already subscribed, skipped: " << displayText(addressForDisplay(address)) << std::endl;
}

// Inserts the feed unless it is there already (reported as skipped then,
// and false); collects the address it is stored under.
bool subscribeOnce(ManagedObjectContext& context, const FeedAddress& address, std::vector<std::string>& subscribed,
                   const std::optional<std::string>& title = std::nullopt)
{
    std::optional<std::string> stored = subscriptions::subscribeOnce(context, address, title);
    if (!stored) {
        reportAlreadySubscribed(address.written());
        return false;
    }
    subscribed.push_back(std::move(*stored));
    return true;
}

// "subscribed to https://…" for one feed, "subscribed to 3 feeds" for more;
// nothing when none was new (each was reported as skipped).
void confirmSubscribed(const std::vector<std::string>& addresses)
{
    if (addresses.size() == 1)
        std::cout << "subscribed to " << displayText(addressForDisplay(addresses.front())) << std::endl;
    else if (addresses.size() > 1)
        std::cout << "subscribed to " << counted(addresses.size(), "feed", "feeds") << std::endl;
}

// Inserts a feed per address not yet stored; those already stored are
// reported and skipped, as are repeats within the list.
int subscribe(const std::vector<FeedAddress>& addresses)
{
    ManagedObjectContext* context = openStore();
    if (!context)
        return Failure;
    std::vector<std::string> subscribed;
    for (const FeedAddress& address : addresses)
        subscribeOnce(*context, address, subscribed);
    if (!saveStore())
        return Failure;
    confirmSubscribed(subscribed);
    return Success;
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
bool subscribeFound(ManagedObjectContext& context, subscriptions::FeedFinder& finder, const FeedAddress& address,
                    bool all, std::vector<std::string>& subscribed)
{
    // A feed we have needs no download.
    if (subscriptions::isSubscribed(context, address)) {
        reportAlreadySubscribed(address.written());
        return true;
    }
    const std::string& written = address.written();
    const subscriptions::Finding found = find(finder, written);
    if (!found.discovery) {
        platform::presentError({found.error});
        return false;
    }
    const subscriptions::Discovery& discovery = *found.discovery;
    switch (discovery.kind) {
    case subscriptions::Discovery::Kind::Feed:
        subscribeOnce(context, address, subscribed, discovery.title);
        return true;
    case subscriptions::Discovery::Kind::Neither:
        platform::presentError({addressForDisplay(written) + " is neither a feed (RSS, RDF or Atom) nor a web page"});
        return false;
    case subscriptions::Discovery::Kind::WebPage:
        break;
    }
    if (discovery.feeds.empty()) {
        platform::presentError({"no feed is announced on " + addressForDisplay(written)});
        return false;
    }
    if (discovery.feeds.size() > 1) {
        std::cerr << "rssctl: " << displayText(addressForDisplay(written)) << " announces " << discovery.feeds.size()
                  << " feeds" << (all ? ":" : " (add --all subscribes every one):") << "\n";
        for (const subscriptions::AnnouncedFeed& feed : discovery.feeds) {
            std::cerr << "  " << displayText(addressForDisplay(feed.address))
                      << (feed.title ? "  " + displayText(*feed.title) : std::string()) << "\n";
        }
    }
    for (const subscriptions::AnnouncedFeed& feed : std::span(discovery.feeds).first(all ? discovery.feeds.size() : 1)) {
        // The page's links are checked where they are read; one the check
        // here refuses would be no feed of ours either.
        const std::optional<FeedAddress> announced = FeedAddress::from(feed.address);
        if (announced && subscribeOnce(context, *announced, subscribed)) {
            std::cerr << "rssctl: subscribed " << displayText(addressForDisplay(feed.address)) << " (found on "
                      << displayText(addressForDisplay(written)) << ")" << std::endl;
        }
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
    const std::optional<std::vector<FeedAddress>> addresses = feedAddresses(invocation.operands);
    if (!addresses)
        return UsageError;
    if (!fetch)
        return subscribe(*addresses);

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
    std::vector<std::string> subscribed;
    for (const FeedAddress& address : *addresses) {
        if (!subscribeFound(*context, finder, address, all, subscribed))
            allFound = false;
    }
    if (!saveStore())
        return Failure;
    confirmSubscribed(subscribed);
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
    const std::vector<RSSFeed*> feeds = feedsWithAddresses(*context, invocation.operands, allFound);
    std::size_t articles = 0;
    for (RSSFeed* feed : feeds) {
        articles += feed->items().count();
        context->deleteFeed(feed);
    }
    if (!saveStore())
        return Failure;
    if (feeds.size() == 1 && feeds.front()->feedURL()) {
        std::cout << "unsubscribed from " << displayText(addressForDisplay(*feeds.front()->feedURL())) << ", "
                  << counted(articles, "article", "articles") << " removed" << std::endl;
    } else if (!feeds.empty()) {
        std::cout << "unsubscribed from " << counted(feeds.size(), "feed", "feeds") << ", "
                  << counted(articles, "article", "articles") << " removed" << std::endl;
    }
    return allFound ? Success : Failure;
}

int runImport(const Invocation& invocation)
{
    if (invocation.operands.size() != 1)
        return invocation.usageError();
    const std::string& path = invocation.operands.front();
    std::string error;
    std::optional<std::vector<subscriptions::OPMLFeed>> feeds;
    if (path == "-")
        feeds = subscriptions::feedsFromOPMLDescriptor(STDIN_FILENO, "standard input", error);
    else
        feeds = subscriptions::feedsFromOPMLFile(path, error);
    if (!feeds) {
        platform::presentError({error});
        return Failure;
    }
    ManagedObjectContext* context = openStore();
    if (!context)
        return Failure;
    const std::vector<subscriptions::ImportEntry> plan = subscriptions::importPlan(*context, *feeds);
    std::size_t skipped = 0, notAddresses = 0;
    for (const subscriptions::ImportEntry& entry : plan) {
        if (entry.verdict == subscriptions::ImportEntry::Verdict::New)
            continue;
        ++skipped;
        const bool notAddress = entry.verdict == subscriptions::ImportEntry::Verdict::NotAnAddress;
        notAddresses += notAddress;
        std::cerr << "rssctl: skipped: " << displayText(addressForDisplay(entry.feed.xmlUrl)) << ": "
                  << (notAddress ? "not an http or https address" : "already subscribed") << "\n";
    }
    const std::size_t imported = subscriptions::subscribeNew(*context, plan);
    if (!saveStore())
        return Failure;
    std::cout << "imported " << counted(imported, "feed", "feeds") << ", skipped " << skipped << std::endl;
    // A file of nothing but bad addresses is no subscription list at all.
    return !plan.empty() && notAddresses == plan.size() ? Failure : Success;
}

int runExport(const Invocation& invocation)
{
    if (invocation.operands.size() > 1)
        return invocation.usageError();
    ManagedObjectContext* context = openStore();
    if (!context)
        return Failure;
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const std::string document = subscriptions::opmlDocument(subscriptions::subscribedFeeds(*context),
                                                             std::chrono::time_point_cast<Date::duration>(now));
    if (invocation.operands.empty()) {
        std::cout << document;
        return Success;
    }
    // Written beside the file and renamed over it: a full disk or a crash
    // never leaves half a list where the last one was.
    const QString path = QString::fromStdString(invocation.operands.front());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(document.data(), static_cast<qint64>(document.size())) != static_cast<qint64>(document.size()) ||
        !file.commit()) {
        platform::presentError({"cannot write \"" + invocation.operands.front() + "\": " + file.errorString().toStdString()});
        return Failure;
    }
    return Success;
}

} // namespace rssctl
