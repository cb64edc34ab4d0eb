#include "rssdappcontroller.h"

#include "agent/feedurls.h"
#include "agent/rssdnotifications.h"
#include "feedparsing/rssfeedparser.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rsspersistentstack.h"
#include "platform/temporarydirectory.h"
#include "platform/xmldocument.h"
#include "utility/uuid.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSettings>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int progressInterval = 2000; // milliseconds

int maximumConnections()
{
    // Read on every walk, so a change made during a run applies at once.
    const int value = QSettings("Corvane", "RSSD").value(RSSDMaxConnectionNumber).toInt();
    return value >= 1 && value <= 16 ? value : 4;
}

// "Corvane" in the user's private temporary folder, made when missing. A
// temporary folder that is not private is never used: the path is then
// empty, and downloads fail to write.
std::string downloadFolder()
{
    static const std::string folder = [] {
        platform::Error error;
        const std::string temporary = platform::temporaryDirectory(&error);
        if (temporary.empty()) {
            platform::presentError(error);
            return std::string();
        }
        return temporary + "/Corvane";
    }();
    if (!folder.empty()) {
        struct stat info;
        if (stat(folder.c_str(), &info) != 0)
            mkdir(folder.c_str(), 0700);
    }
    return folder;
}

} // namespace

RSSDAppController::RSSDAppController()
{
    // The agent's own strings, in the person's language where we have it.
    if (_translator.load(QLocale(), "rssd", "_", ":/i18n"))
        QCoreApplication::installTranslator(&_translator);
}

RSSDAppController::~RSSDAppController() = default;

void RSSDAppController::applicationDidFinishLaunching()
{
    if (!RSSDFeedURLs.empty())
        _refreshFeeds(RSSDFeedURLs);
    else
        refreshAllFeeds();
}

void RSSDAppController::refreshAllFeeds()
{
    std::vector<std::string> feedURLs;
    if (ManagedObjectContext* context = RSSPersistentStack::sharedInstance().managedObjectContext()) {
        for (const RSSFeed* feed : context->fetchFeeds()) {
            if (feed->feedURL())
                feedURLs.push_back(*feed->feedURL());
        }
    }
    _refreshFeeds(feedURLs);
}

void RSSDAppController::_refreshFeeds(const std::vector<std::string>& feedURLs)
{
    _feedURLs.clear();
    _refreshedTitles.clear();
    _feedURLs.insert(feedURLs.begin(), feedURLs.end());
    _numberOfFeeds = static_cast<std::int32_t>(_feedURLs.size());
    RSSDPostFeedWillStartRefresh(_numberOfFeeds);
    _refreshNextFeeds();
    if (_downloadersCount == 0) {
        RSSDPostFeedDidEndRefresh();
        terminate();
    }
}

void RSSDAppController::_refreshNextFeeds()
{
    const int limit = maximumConnections();
    std::vector<std::string> started;
    for (const std::string& feedURL : _feedURLs) {
        if (_downloadersCount >= limit)
            break;
        // Text that gives no URL leaves the run without being counted.
        if (std::unique_ptr<platform::Download> download = platform::Download::start(feedURL, *this)) {
            const std::uint32_t identity = download->identity();
            _initialRequestURLDict[identity] = feedURL;
            _downloads[identity] = std::move(download);
            ++_downloadersCount;
        }
        started.push_back(feedURL);
    }
    for (const std::string& feedURL : started)
        _feedURLs.erase(feedURL);
}

void RSSDAppController::downloadDecideDestinationWithSuggestedFilename(platform::Download& download, const std::string&)
{
    const std::string folder = downloadFolder();
    const std::string path = folder.empty() ? std::string() : folder + "/" + BKCreateUUID();
    _tmpXMLFilePathDict[download.identity()] = path;
    download.setDestinationAllowOverwrite(path, true);
}

void RSSDAppController::downloadDidFinish(platform::Download& download)
{
    ManagedObjectContext* context = RSSPersistentStack::sharedInstance().managedObjectContext();
    const auto address = _initialRequestURLDict.find(download.identity());
    const auto path = _tmpXMLFilePathDict.find(download.identity());
    if (address != _initialRequestURLDict.end() && path != _tmpXMLFilePathDict.end() && context) {
        // One read of the store per document; its new articles then wait
        // outside memory until the save.
        ManagedObjectContext::ReadingScope reading(*context);
        {
            const std::optional<platform::XMLDocument> document = platform::XMLDocument::fromFile(path->second);
            RSSFeedParser parser(document ? std::optional(document->rootElement()) : std::nullopt, address->second);
            parser.parseWithManagedObjectContext(context);
            const std::optional<std::string> title = parser.title();
            _refreshedTitles.append(title ? QString::fromStdString(*title)
                                          : QCoreApplication::translate("RSSDAppController", "Untitled"));
        }
        context->stageInsertedItems();
    }
    _finishDownload(download);
}

void RSSDAppController::downloadDidFailWithError(platform::Download& download, const platform::Error&)
{
    _finishDownload(download);
}

void RSSDAppController::_finishDownload(platform::Download& download)
{
    const std::uint32_t identity = download.identity();
    --_downloadersCount;

    if (const auto path = _tmpXMLFilePathDict.find(identity); path != _tmpXMLFilePathDict.end() && !path->second.empty())
        unlink(path->second.c_str());

    if (!_willNotify) {
        _willNotify = true;
        _notifyTimer = new QTimer(QCoreApplication::instance());
        _notifyTimer->setSingleShot(true);
        QObject::connect(_notifyTimer, &QTimer::timeout, [this] { notifyTimerFired(); });
        _notifyTimer->start(progressInterval);
    }

    // The download whose callback ended before this one may go now.
    _endedDownload.reset();
    if (auto found = _downloads.find(identity); found != _downloads.end()) {
        _endedDownload = std::move(found->second);
        _downloads.erase(found);
    }

    _refreshNextFeeds();
    if (_downloadersCount == 0) {
        RSSDPostFeedDidEndRefresh();
        terminate();
    }
}

void RSSDAppController::notifyTimerFired()
{
    RSSDPostFeedProgressRefresh(_numberOfFeeds - static_cast<std::int32_t>(_feedURLs.size()), _refreshedTitles);
    _refreshedTitles.clear();
    if (_notifyTimer)
        _notifyTimer->deleteLater();
    _notifyTimer = nullptr;
    _willNotify = false;
}

void RSSDAppController::terminate()
{
    RSSPersistentStack& stack = RSSPersistentStack::sharedInstance();
    // The one save of the run. A store that could not be opened, or a save
    // that failed, has been presented already; the exit status tells too.
    const bool saved = stack.save();
    const PersistentStoreCoordinator* coordinator = stack.persistentStoreCoordinator();
    const bool stored = saved && coordinator && coordinator->hasStore();
    if (_notifyTimer) {
        _notifyTimer->stop();
        _notifyTimer->deleteLater();
        _notifyTimer = nullptr;
    }
    platform::terminateApplication(stored ? 0 : 1);
}
