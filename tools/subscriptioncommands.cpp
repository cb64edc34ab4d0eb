// add, remove, import and export: which feeds the store holds.
#include "tools/command.h"
#include "tools/commandapplication.h"
#include "tools/commands.h"
#include "tools/feedaddress.h"
#include "tools/feeddiscovery.h"
#include "tools/opml.h"
#include "tools/storesession.h"
#include "tools/texttable.h"

#include "feedstore/managedobjectcontext.h"
#include "feedstore/rssfeed.h"
#include "platform/download.h"
#include "platform/temporarydirectory.h"

#include <QEventLoop>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <unistd.h>

namespace rssctl {

namespace {

// Whether a feed with the address is stored, or about to be; it is
// reported as skipped then.
bool alreadySubscribed(ManagedObjectContext& context, const std::string& address)
{
    if (context.fetchFeedsWithFeedURL(address).empty())
        return false;
    std::cerr << "rssctl: already subscribed, skipped: " << address << std::endl;
    return true;
}

// False when the feed was there already.
bool subscribeOnce(ManagedObjectContext& context, const std::string& address)
{
    if (alreadySubscribed(context, address))
        return false;
    context.insertNewFeed()->setFeedURL(address);
    return true;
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

// A folder of our own in the private temporary folder; it goes, with
// whatever a failed download left in it, when this does.
class ScratchFolder {
public:
    ScratchFolder()
    {
        platform::Error error;
        const std::string temporary = platform::temporaryDirectory(&error);
        if (temporary.empty()) {
            platform::presentError(error);
            return;
        }
        std::string pattern = temporary + "/rssctl-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            platform::presentError({"cannot make a folder in " + temporary + ": " + std::strerror(errno)});
            return;
        }
        _path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!_path.empty())
            std::filesystem::remove_all(_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when none could be made; the reason has been presented then.
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

// A downloaded copy is read once, then removed.
struct RemovedFile {
    std::string path;
    ~RemovedFile()
    {
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

// Downloads documents one at a time into files of a folder, running the
// event loop until each has ended.
class PageFetcher final : public platform::DownloadDelegate {
public:
    explicit PageFetcher(std::string folder)
        : _folder(std::move(folder))
    {
    }

    // The document's bytes; nothing when it could not be had, which has been
    // presented then.
    std::optional<std::string> fetch(const std::string& address)
    {
        _ended = false;
        _error.reset();
        _finalAddress = address;
        QEventLoop loop;
        _loop = &loop;
        std::unique_ptr<platform::Download> download = platform::Download::start(address, *this);
        if (!download) {
            _loop = nullptr;
            platform::presentError({"not an http or https address: \"" + address + "\""});
            return std::nullopt;
        }
        // No callback comes from inside start.
        if (!_ended)
            loop.exec();
        _loop = nullptr;
        const RemovedFile copy{download->destination()};
        download.reset();
        if (_error) {
            platform::presentError(*_error);
            return std::nullopt;
        }
        std::ifstream file(copy.path, std::ios::binary);
        std::string document{std::istreambuf_iterator<char>(file), {}};
        if (!file.is_open() || file.bad()) {
            platform::presentError({"cannot read the copy of " + address + " in " + _folder});
            return std::nullopt;
        }
        return document;
    }

    void downloadDecideDestinationWithSuggestedFilename(platform::Download& download, const std::string&) override
    {
        download.setDestinationAllowOverwrite(_folder + "/" + std::to_string(download.identity()), false);
    }

    void downloadDidFinish(platform::Download& download) override
    {
        _finalAddress = download.effectiveURL();
        end();
    }

    // Where the last fetch ended up after redirects: relative links of the
    // page resolve against it.
    const std::string& finalAddress() const { return _finalAddress; }

    void downloadDidFailWithError(platform::Download&, const platform::Error& error) override
    {
        _error = error;
        end();
    }

private:
    void end()
    {
        _ended = true;
        if (_loop)
            _loop->quit();
    }

    const std::string _folder;
    QEventLoop* _loop = nullptr;
    bool _ended = false;
    std::string _finalAddress;
    std::optional<platform::Error> _error;
};

// Subscribes the feed at the address, or what the page there announces:
// the first feed, or every one with `all`. False when there was nothing to
// subscribe; the reason has been presented then.
bool subscribeFound(ManagedObjectContext& context, PageFetcher& fetcher, const std::string& address, bool all)
{
    // A feed we have needs no download.
    if (alreadySubscribed(context, address))
        return true;
    const std::optional<std::string> document = fetcher.fetch(address);
    if (!document)
        return false;
    const Discovery found = discoverFeeds(*document, fetcher.finalAddress());
    switch (found.kind) {
    case Discovery::Kind::Feed:
        subscribeOnce(context, address);
        return true;
    case Discovery::Kind::Neither:
        platform::presentError({address + " is neither a feed (RSS, RDF or Atom) nor a web page"});
        return false;
    case Discovery::Kind::WebPage:
        break;
    }
    if (found.feeds.empty()) {
        platform::presentError({"no feed is announced on " + address});
        return false;
    }
    if (found.feeds.size() > 1) {
        std::cerr << "rssctl: " << address << " announces " << found.feeds.size() << " feeds"
                  << (all ? ":" : " (add --all subscribes every one):") << "\n";
        for (const AnnouncedFeed& feed : found.feeds)
            std::cerr << "  " << feed.address << (feed.title ? "  " + displayText(*feed.title) : std::string()) << "\n";
    }
    for (const AnnouncedFeed& feed : std::span(found.feeds).first(all ? found.feeds.size() : 1)) {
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
    const ScratchFolder folder;
    if (folder.path().empty())
        return Failure;
    PageFetcher fetcher(folder.path());
    // One address that fails leaves the others to go on.
    bool allFound = true;
    for (const std::string& address : invocation.operands) {
        if (!subscribeFound(*context, fetcher, address, all))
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
