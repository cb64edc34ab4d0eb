#include "rssdappcontroller.h"

#include "agent/feedurls.h"
#include "agent/fetchrules.h"
#include "agent/rssdnotifications.h"
#include "agent/rssdprogram.h"
#include "feedparsing/rssfeedparser.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rsspersistentstack.h"
#include "platform/system/signalwatcher.h"
#include "platform/xml/xmldocument.h"
#include "subscriptions/feedaddress.h"
#include "utility/uuid.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSettings>

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace {

constexpr int progressInterval = 2000; // milliseconds

Date currentDate()
{
    return std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
}

QString titleForNotice(const std::optional<std::string>& title)
{
    return title ? QString::fromStdString(*title) : QCoreApplication::translate("RSSDAppController", "Untitled");
}

int maximumConnections()
{
    // Read again at most once a second, so a change made during a run
    // applies within a second without reading the file for every download.
    static std::optional<std::chrono::steady_clock::time_point> readAt;
    static int value = 0;
    const auto now = std::chrono::steady_clock::now();
    if (!readAt || now - *readAt >= std::chrono::seconds(1)) {
        value = QSettings("Corvane", "RSSD").value(RSSDMaxConnectionNumber).toInt();
        readAt = now;
    }
    return value >= 1 && value <= 16 ? value : 4;
}

std::chrono::seconds downloadTimeLimit()
{
    const int value = QSettings("Corvane", "RSSD").value(RSSDDownloadTimeLimit).toInt();
    return std::chrono::seconds(value >= 1 && value <= 86'400 ? value : 300);
}

// Text as given may hold terminal controls: they are shown, not obeyed.
std::string shownOnTerminal(std::string text)
{
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return text;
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
    if (!_beginRun())
        return;
    if (!RSSDFeedURLs.empty())
        _refreshFeeds(RSSDFeedURLs, {});
    else
        refreshAllFeeds();
}

bool RSSDAppController::_beginRun()
{
    platform::Error error;
    platform::FileLock::Outcome outcome;
    _runLock = platform::FileLock::acquire(RSSDRunLockPath(), RSSDRunLockWait, outcome, &error);
    if (!_runLock) {
        if (outcome == platform::FileLock::Outcome::Busy) {
            std::cerr << "rssd: "
                      << QCoreApplication::translate("RSSDAppController", "a refresh is already running")
                             .toStdString()
                      << std::endl;
            platform::terminateApplication(RSSDAlreadyRunningStatus);
        } else {
            platform::presentError(error);
            platform::terminateApplication(1);
        }
        return false;
    }
    // Under the lock: no other run of this store is about, and the folders
    // of runs of other stores are told apart by their own locks.
    if (std::optional<RunFolder> folder = RunFolder::make(error))
        _runFolder.emplace(std::move(*folder));
    else {
        platform::presentError(error);
        platform::terminateApplication(1);
        return false;
    }
    platform::DownloadLimits limits = platform::Download::limits();
    limits.totalTime = downloadTimeLimit();
    platform::Download::setLimits(limits);
    auto* watcher = new platform::SignalWatcher({SIGTERM, SIGINT, SIGHUP}, QCoreApplication::instance());
    QObject::connect(watcher, &platform::SignalWatcher::received, [this](int signal) { _stopRun(signal); });
    return true;
}

// The downloads still running are cancelled and the feeds not started yet
// left for the next run; what was merged is saved in the run's one save.
void RSSDAppController::_stopRun(int)
{
    if (_ended)
        return;
    _feedURLs.clear();
    _downloads.clear();
    _downloadersCount = 0;
    _tmpXMLFilePathDict.clear();
    _initialRequestURLDict.clear();
    RSSDPostFeedDidEndRefresh();
    terminate();
}

// A run of every feed leaves alone the feeds that failed again and again or
// whose server asked for time; they count as ended from the start. Feeds
// named on the command line are fetched whatever their state.
void RSSDAppController::refreshAllFeeds()
{
    std::vector<std::string> feedURLs;
    std::vector<std::string> waitingURLs;
    if (ManagedObjectContext* context = RSSPersistentStack::sharedInstance().managedObjectContext()) {
        const Date now = currentDate();
        const auto states = RSSDForceRefresh ? decltype(context->fetchStates())() : context->fetchStates();
        for (const RSSFeed* feed : context->fetchFeeds()) {
            if (!feed->feedURL())
                continue;
            feedURLs.push_back(*feed->feedURL());
            if (const auto state = states.find(feed->rowID()); state != states.end() && isWaiting(state->second, now))
                waitingURLs.push_back(*feed->feedURL());
        }
    }
    _refreshFeeds(feedURLs, waitingURLs);
}

void RSSDAppController::_refreshFeeds(const std::vector<std::string>& feedURLs,
                                      const std::vector<std::string>& waitingURLs)
{
    _feedURLs.clear();
    _refreshedTitles.clear();
    _feedURLs.insert(feedURLs.begin(), feedURLs.end());
    _numberOfFeeds = static_cast<std::int32_t>(_feedURLs.size());
    for (const std::string& feedURL : waitingURLs)
        _feedURLs.erase(feedURL);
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
        started.push_back(feedURL);
        // Text that gives no URL, or no request we can make, leaves the run
        // without being counted.
        if (!subscriptions::isFeedAddress(feedURL)) {
            _leaveOut(feedURL, "not an http or https address");
            continue;
        }
        std::unique_ptr<platform::Download> download =
            platform::Download::start(feedURL, *this, conditionalRequest(_fetchStateOf(feedURL)));
        if (!download) {
            _leaveOut(feedURL, "not a URL");
            continue;
        }
        const std::uint32_t identity = download->identity();
        _initialRequestURLDict[identity] = feedURL;
        _downloads[identity] = std::move(download);
        ++_downloadersCount;
    }
    for (const std::string& feedURL : started)
        _feedURLs.erase(feedURL);
}

// A stored feed with such an address says why in its state, for the
// person who lists the feeds rather than reads the agent's output.
void RSSDAppController::_leaveOut(const std::string& feedURL, const char* reason)
{
    _leftOut = true;
    std::cerr << "rssd: left out \"" << shownOnTerminal(subscriptions::addressForDisplay(feedURL)) << "\": " << reason
              << std::endl;
    FetchOutcome outcome;
    outcome.error = reason;
    _recordOutcome(feedURL, _fetchStateOf(feedURL), outcome);
}

void RSSDAppController::downloadDecideDestinationWithSuggestedFilename(platform::Download& download, const std::string&)
{
    const std::string path = _runFolder ? _runFolder->path() + "/" + BKCreateUUID() : std::string();
    _tmpXMLFilePathDict[download.identity()] = path;
    download.setDestinationAllowOverwrite(path, true);
}

namespace {

FetchOutcome outcomeOf(const platform::Download& download, FetchOutcome::Kind kind)
{
    FetchOutcome outcome;
    outcome.kind = kind;
    outcome.httpStatus = download.httpStatus();
    outcome.entityTag = download.entityTag();
    outcome.lastModified = download.lastModified();
    outcome.permanentLocation = download.permanentLocation();
    if (!download.bodyDigest().empty())
        outcome.digest = download.bodyDigest();
    return outcome;
}

} // namespace

// Each end of a download reads the store in one transaction: the feed's
// state, its title and, for a new document, its stored articles. What it
// brings is staged all together or not at all.
void RSSDAppController::downloadDidFinish(platform::Download& download)
{
    if (ManagedObjectContext* context = RSSPersistentStack::sharedInstance().managedObjectContext()) {
        ManagedObjectContext::StagingScope staging(*context);
        _mergeDocument(download, *context, staging);
    }
    _finishDownload(download);
}

void RSSDAppController::_mergeDocument(platform::Download& download, ManagedObjectContext& context,
                                       ManagedObjectContext::StagingScope& staging)
{
    const auto address = _initialRequestURLDict.find(download.identity());
    const auto path = _tmpXMLFilePathDict.find(download.identity());
    if (address == _initialRequestURLDict.end() || path == _tmpXMLFilePathDict.end())
        return;
    const std::optional<FetchState> previous = _fetchStateOf(address->second);
    // The bytes of the last document merged, again: nothing to read.
    if (previous && previous->digest && *previous->digest == download.bodyDigest()) {
        _refreshedTitles.append(titleForNotice(_storedTitleOf(address->second)));
        _recordOutcome(address->second, previous, outcomeOf(download, FetchOutcome::Kind::Unchanged));
        if (std::optional<std::string> failure = _keepStaged(context, staging))
            _reportNotStaged(address->second, *failure);
        return;
    }
    FetchOutcome outcome = outcomeOf(download, FetchOutcome::Kind::Updated);
    std::optional<std::string> notStaged;
    {
        RSSFeedParser parser(platform::XMLDocument::parseFile(path->second), address->second);
        parser.parseWithManagedObjectContext(&context);
        outcome.skipped = parser.skippedEntries();
        _refreshedTitles.append(titleForNotice(parser.title()));
        if (std::optional<std::string> reason = parser.failureReason()) {
            outcome.kind = FetchOutcome::Kind::Failed;
            outcome.digest.reset();
            outcome.error = std::move(*reason);
        }
        notStaged = parser.stagingFailure();
    }
    if (!notStaged) {
        // The new articles then wait outside memory until the save, with
        // the state that says they were read.
        _recordOutcome(address->second, previous, outcome);
        notStaged = _keepStaged(context, staging);
    }
    if (notStaged) {
        staging.giveUp();
        _giveUpDocument(address->second, previous, download, *notStaged);
    }
}

std::optional<std::string> RSSDAppController::_keepStaged(ManagedObjectContext& context,
                                                         ManagedObjectContext::StagingScope& staging)
{
    // A store that could not be opened was named once; the run ends with 1.
    if (const PersistentStoreCoordinator* coordinator = context.persistentStoreCoordinator();
        !coordinator || !coordinator->hasStore())
        return std::nullopt;
    if (!context.stageInsertedItems()) {
        std::string failure = context.stagingFailure();
        staging.giveUp();
        return failure;
    }
    platform::Error error;
    if (!staging.keep(error))
        return error.description;
    return std::nullopt;
}

// The fetch states of a scope given up wait in memory for the save again,
// which may still write them; the run fails all the same.
void RSSDAppController::_reportNotStaged(const std::string& feedURL, const std::string& reason)
{
    _notStaged = true;
    platform::presentError({"\"" + subscriptions::addressForDisplay(feedURL) + "\" not saved: " + reason});
}

// The document's digest and validators are not kept: the next run reads it
// again. Its failed state waits in memory for the save, needing no staging.
void RSSDAppController::_giveUpDocument(const std::string& feedURL, const std::optional<FetchState>& previous,
                                        const platform::Download& download, const std::string& reason)
{
    _reportNotStaged(feedURL, reason);
    ManagedObjectContext* context = RSSPersistentStack::sharedInstance().managedObjectContext();
    if (!context)
        return;
    for (RSSFeed* feed : context->fetchFeedsWithFeedURL(feedURL))
        context->discardChangesOf(*feed);
    FetchOutcome outcome = outcomeOf(download, FetchOutcome::Kind::Failed);
    outcome.error = "not saved: " + reason;
    _recordOutcome(feedURL, previous, outcome);
}

void RSSDAppController::downloadDidFinishUnchanged(platform::Download& download)
{
    const auto address = _initialRequestURLDict.find(download.identity());
    ManagedObjectContext* context = RSSPersistentStack::sharedInstance().managedObjectContext();
    if (address != _initialRequestURLDict.end() && context) {
        ManagedObjectContext::StagingScope staging(*context);
        _refreshedTitles.append(titleForNotice(_storedTitleOf(address->second)));
        _recordOutcome(address->second, _fetchStateOf(address->second),
                       outcomeOf(download, FetchOutcome::Kind::Unchanged));
        if (std::optional<std::string> failure = _keepStaged(*context, staging))
            _reportNotStaged(address->second, *failure);
    }
    _finishDownload(download);
}

void RSSDAppController::downloadDidFailWithError(platform::Download& download, const platform::Error&)
{
    const auto address = _initialRequestURLDict.find(download.identity());
    ManagedObjectContext* context = RSSPersistentStack::sharedInstance().managedObjectContext();
    if (address != _initialRequestURLDict.end() && context) {
        ManagedObjectContext::StagingScope staging(*context);
        FetchOutcome outcome = outcomeOf(download, FetchOutcome::Kind::Failed);
        outcome.error = download.failureReason();
        outcome.retryAfter = download.retryAfter();
        _recordOutcome(address->second, _fetchStateOf(address->second), outcome);
        if (std::optional<std::string> failure = _keepStaged(*context, staging))
            _reportNotStaged(address->second, *failure);
    }
    _finishDownload(download);
}

// Asked of the store when needed rather than kept for every feed of the run.
std::optional<FetchState> RSSDAppController::_fetchStateOf(const std::string& feedURL) const
{
    ManagedObjectContext* context = RSSPersistentStack::sharedInstance().managedObjectContext();
    if (!context)
        return std::nullopt;
    const std::vector<RSSFeed*> feeds = context->fetchFeedsWithFeedURL(feedURL);
    return feeds.empty() ? std::nullopt : context->fetchStateOf(*feeds.front());
}

std::optional<std::string> RSSDAppController::_storedTitleOf(const std::string& feedURL) const
{
    ManagedObjectContext* context = RSSPersistentStack::sharedInstance().managedObjectContext();
    if (!context)
        return std::nullopt;
    const std::vector<RSSFeed*> feeds = context->fetchFeedsWithFeedURL(feedURL);
    return feeds.empty() ? std::nullopt : feeds.front()->title();
}

// Every stored feed with the address gets the state; an address no feed
// has leaves none.
void RSSDAppController::_recordOutcome(const std::string& feedURL, const std::optional<FetchState>& previous,
                                       const FetchOutcome& outcome)
{
    ManagedObjectContext* context = RSSPersistentStack::sharedInstance().managedObjectContext();
    if (!context)
        return;
    const FetchState state = nextFetchState(previous, outcome, currentDate());
    for (RSSFeed* feed : context->fetchFeedsWithFeedURL(feedURL))
        context->setFetchState(*feed, state);
}

void RSSDAppController::_finishDownload(platform::Download& download)
{
    const std::uint32_t identity = download.identity();
    --_downloadersCount;

    if (const auto path = _tmpXMLFilePathDict.find(identity); path != _tmpXMLFilePathDict.end()) {
        if (!path->second.empty())
            unlink(path->second.c_str());
        _tmpXMLFilePathDict.erase(path);
    }
    _initialRequestURLDict.erase(identity);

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
    if (_ended)
        return;
    _ended = true;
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
    platform::terminateApplication(!stored || _notStaged ? 1 : _leftOut ? RSSDLeftOutStatus : 0);
}
