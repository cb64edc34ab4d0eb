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

// The first stored feed's title speaks for all with the address.
std::optional<std::string> storedTitleOf(const FeedDownload& feed)
{
    return feed.feeds.empty() ? std::nullopt : feed.feeds.front()->title();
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

RSSDAppController::RSSDAppController(bool forceRefresh)
    : _forceRefresh(forceRefresh)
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
    if (!RSSDFeedURLs.empty()) {
        std::vector<FeedDownload> run(RSSDFeedURLs.size());
        for (std::size_t i = 0; i < run.size(); ++i)
            run[i].feedURL = RSSDFeedURLs[i];
        _refreshFeeds(std::move(run));
    } else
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
    _downloadLimits.totalTime = downloadTimeLimit();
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
    for (const auto& [identity, feed] : _running)
        feed->download.reset();
    _running.clear();
    RSSDPostFeedDidEndRefresh();
    terminate();
}

// A run of every feed leaves alone the feeds that failed again and again or
// whose server asked for time; they count as ended from the start. Feeds
// named on the command line are fetched whatever their state.
void RSSDAppController::refreshAllFeeds()
{
    std::vector<FeedDownload> run;
    if (ManagedObjectContext* context = RSSPersistentStack::sharedInstance().managedObjectContext()) {
        const Date now = currentDate();
        const auto states = context->fetchStates();
        for (RSSFeed* feed : context->fetchFeeds()) {
            if (!feed->feedURL())
                continue;
            FeedDownload& record = run.emplace_back();
            record.feedURL = *feed->feedURL();
            record.feeds.push_back(feed);
            record.lookedUp = true;
            if (const auto state = states.find(feed->rowID()); state != states.end()) {
                record.previous = state->second;
                record.leftAlone = !_forceRefresh && isWaiting(state->second, now);
            }
        }
    }
    _refreshFeeds(std::move(run));
}

void RSSDAppController::_refreshFeeds(std::vector<FeedDownload> run)
{
    _feedURLs.clear();
    _refreshedTitles.clear();
    _run.clear();
    _run.reserve(run.size());
    std::unordered_map<std::string, std::size_t> byFeedURL;
    for (FeedDownload& feed : run) {
        const auto [at, added] = byFeedURL.try_emplace(feed.feedURL, _run.size());
        if (added) {
            _run.push_back(std::move(feed));
            continue;
        }
        // Stored feeds sharing an address: the first one's state speaks for all.
        FeedDownload& first = _run[at->second];
        first.feeds.insert(first.feeds.end(), feed.feeds.begin(), feed.feeds.end());
        first.leftAlone = first.leftAlone || feed.leftAlone;
    }
    _numberOfFeeds = static_cast<std::int32_t>(_run.size());
    for (FeedDownload& feed : _run) {
        if (!feed.leftAlone)
            _feedURLs.push_back(&feed);
    }
    RSSDPostFeedWillStartRefresh(_numberOfFeeds);
    _refreshNextFeeds();
    if (_downloadersCount() == 0) {
        RSSDPostFeedDidEndRefresh();
        terminate();
    }
}

void RSSDAppController::_refreshNextFeeds()
{
    const int limit = _maximumConnections();
    while (!_feedURLs.empty() && _downloadersCount() < limit) {
        FeedDownload& feed = *_feedURLs.front();
        _feedURLs.pop_front();
        _lookUp(feed);
        // Text that gives no URL, or no request we can make, leaves the run
        // without being counted.
        if (!subscriptions::isFeedAddress(feed.feedURL)) {
            _leaveOut(feed, "not an http or https address");
            continue;
        }
        feed.download =
            platform::Download::start(feed.feedURL, *this, conditionalRequest(feed.previous), _downloadLimits);
        if (!feed.download) {
            _leaveOut(feed, "not a URL");
            continue;
        }
        _running[feed.download->identity()] = &feed;
    }
}

// Read again at most once a second, so a change made during a run applies
// within a second without reading the file for every download.
int RSSDAppController::_maximumConnections()
{
    const auto now = std::chrono::steady_clock::now();
    if (!_connectionSettingReadAt || now - *_connectionSettingReadAt >= std::chrono::seconds(1)) {
        _connectionSetting = QSettings("Corvane", "RSSD").value(RSSDMaxConnectionNumber).toInt();
        _connectionSettingReadAt = now;
    }
    return _connectionSetting >= 1 && _connectionSetting <= 16 ? _connectionSetting : 4;
}

// The one lookup by address of a feed named on the command line.
void RSSDAppController::_lookUp(FeedDownload& feed)
{
    if (feed.lookedUp)
        return;
    feed.lookedUp = true;
    ManagedObjectContext* context = RSSPersistentStack::sharedInstance().managedObjectContext();
    if (!context)
        return;
    feed.feeds = context->fetchFeedsWithFeedURL(feed.feedURL);
    if (!feed.feeds.empty())
        feed.previous = context->fetchStateOf(*feed.feeds.front());
}

FeedDownload* RSSDAppController::_runningFeedOf(const platform::Download& download)
{
    const auto found = _running.find(download.identity());
    return found == _running.end() ? nullptr : found->second;
}

// A stored feed with such an address says why in its state, for the
// person who lists the feeds rather than reads the agent's output.
void RSSDAppController::_leaveOut(FeedDownload& feed, const char* reason)
{
    _leftOut = true;
    std::cerr << "rssd: left out \"" << shownOnTerminal(subscriptions::addressForDisplay(feed.feedURL))
              << "\": " << reason << std::endl;
    FetchOutcome outcome;
    outcome.error = reason;
    _recordOutcome(feed, outcome);
}

void RSSDAppController::downloadDecideDestinationWithSuggestedFilename(platform::Download& download, const std::string&)
{
    const std::string path = _runFolder ? _runFolder->path() + "/" + BKCreateUUID() : std::string();
    if (FeedDownload* feed = _runningFeedOf(download))
        feed->tmpXMLFilePath = path;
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

// Each end of a download reads the store in one transaction: for a new
// document, its stored articles. What it brings is staged all together or
// not at all.
void RSSDAppController::downloadDidFinish(platform::Download& download)
{
    FeedDownload* feed = _runningFeedOf(download);
    ManagedObjectContext* context = RSSPersistentStack::sharedInstance().managedObjectContext();
    if (feed && context && !feed->tmpXMLFilePath.empty()) {
        ManagedObjectContext::StagingScope staging(*context);
        _mergeDocument(*feed, download, *context, staging);
    }
    _finishDownload(download);
}

void RSSDAppController::_mergeDocument(FeedDownload& feed, platform::Download& download,
                                       ManagedObjectContext& context, ManagedObjectContext::StagingScope& staging)
{
    // The bytes of the last document merged, again: nothing to read.
    if (feed.previous && feed.previous->digest && *feed.previous->digest == download.bodyDigest()) {
        _refreshedTitles.append(titleForNotice(storedTitleOf(feed)));
        _recordOutcome(feed, outcomeOf(download, FetchOutcome::Kind::Unchanged));
        if (std::optional<std::string> failure = _keepStaged(context, staging))
            _reportNotStaged(feed.feedURL, *failure);
        return;
    }
    FetchOutcome outcome = outcomeOf(download, FetchOutcome::Kind::Updated);
    std::optional<std::string> notStaged;
    {
        RSSFeedParser parser(platform::XMLDocument::parseFile(feed.tmpXMLFilePath), feed.feedURL);
        parser.parseWithManagedObjectContextFeed(context, feed.feeds.empty() ? nullptr : feed.feeds.front());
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
        _recordOutcome(feed, outcome);
        notStaged = _keepStaged(context, staging);
    }
    if (notStaged) {
        staging.giveUp();
        _giveUpDocument(feed, download, *notStaged);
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
void RSSDAppController::_giveUpDocument(const FeedDownload& feed, const platform::Download& download,
                                        const std::string& reason)
{
    _reportNotStaged(feed.feedURL, reason);
    ManagedObjectContext* context = RSSPersistentStack::sharedInstance().managedObjectContext();
    if (!context)
        return;
    for (RSSFeed* stored : feed.feeds)
        context->discardChangesOf(*stored);
    FetchOutcome outcome = outcomeOf(download, FetchOutcome::Kind::Failed);
    outcome.error = "not saved: " + reason;
    _recordOutcome(feed, outcome);
}

void RSSDAppController::downloadDidFinishUnchanged(platform::Download& download)
{
    FeedDownload* feed = _runningFeedOf(download);
    ManagedObjectContext* context = RSSPersistentStack::sharedInstance().managedObjectContext();
    if (feed && context) {
        ManagedObjectContext::StagingScope staging(*context);
        _refreshedTitles.append(titleForNotice(storedTitleOf(*feed)));
        _recordOutcome(*feed, outcomeOf(download, FetchOutcome::Kind::Unchanged));
        if (std::optional<std::string> failure = _keepStaged(*context, staging))
            _reportNotStaged(feed->feedURL, *failure);
    }
    _finishDownload(download);
}

void RSSDAppController::downloadDidFailWithError(platform::Download& download, const platform::Error&)
{
    FeedDownload* feed = _runningFeedOf(download);
    ManagedObjectContext* context = RSSPersistentStack::sharedInstance().managedObjectContext();
    if (feed && context) {
        ManagedObjectContext::StagingScope staging(*context);
        FetchOutcome outcome = outcomeOf(download, FetchOutcome::Kind::Failed);
        outcome.error = download.failureReason();
        outcome.retryAfter = download.retryAfter();
        _recordOutcome(*feed, outcome);
        if (std::optional<std::string> failure = _keepStaged(*context, staging))
            _reportNotStaged(feed->feedURL, *failure);
    }
    _finishDownload(download);
}

// Every stored feed with the address gets the state; an address no feed
// has leaves none.
void RSSDAppController::_recordOutcome(const FeedDownload& feed, const FetchOutcome& outcome)
{
    ManagedObjectContext* context = RSSPersistentStack::sharedInstance().managedObjectContext();
    if (!context)
        return;
    const FetchState state = nextFetchState(feed.previous, outcome, currentDate());
    for (RSSFeed* stored : feed.feeds)
        context->setFetchState(*stored, state);
}

void RSSDAppController::_finishDownload(platform::Download& download)
{
    FeedDownload* feed = _runningFeedOf(download);
    _running.erase(download.identity());
    if (feed && !feed->tmpXMLFilePath.empty())
        unlink(feed->tmpXMLFilePath.c_str());

    if (!_willNotify) {
        _willNotify = true;
        _notifyTimer = new QTimer(QCoreApplication::instance());
        _notifyTimer->setSingleShot(true);
        QObject::connect(_notifyTimer, &QTimer::timeout, [this] { notifyTimerFired(); });
        _notifyTimer->start(progressInterval);
    }

    // The download whose callback ended before this one may go now.
    _endedDownload.reset();
    if (feed)
        _endedDownload = std::move(feed->download);

    _refreshNextFeeds();
    if (_downloadersCount() == 0) {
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
