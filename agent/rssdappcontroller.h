#pragma once

#include "agent/feeddownload.h"
#include "agent/fetchrules.h"
#include "agent/runfolder.h"
#include "feedstore/managedobjectcontext.h"
#include "platform/system/application.h"
#include "platform/net/download.h"
#include "platform/system/filelock.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QTranslator>

#include <chrono>
#include <optional>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>


// Settings of the agent ("~/.config/Corvane/RSSD.conf"): how many downloads
// run at once, 1 to 16 (any other value means 4), and how many seconds one
// download may take as a whole, 1 to 86400 (any other value means 300).
inline constexpr const char* RSSDMaxConnectionNumber = "RSSDMaxConnectionNumber";
inline constexpr const char* RSSDDownloadTimeLimit = "RSSDDownloadTimeLimit";

// How long a run waits for another run of the same store to end.
inline constexpr std::chrono::seconds RSSDRunLockWait {10};

// One refresh run: fixes the feed addresses, downloads their documents a few
// at a time into temporary files, merges each into the feed store, reports
// start, progress and end on the session bus, saves the store once and
// ends the process.
class RSSDAppController : public platform::ApplicationDelegate, public platform::DownloadDelegate {
public:
    // forceRefresh: a run of every feed fetches the feeds that wait too.
    explicit RSSDAppController(bool forceRefresh);
    ~RSSDAppController() override;

    void applicationDidFinishLaunching() override;
    void refreshAllFeeds();

    void downloadDecideDestinationWithSuggestedFilename(platform::Download& download,
                                                       const std::string& suggestedFilename) override;
    void downloadDidFinish(platform::Download& download) override;
    void downloadDidFailWithError(platform::Download& download, const platform::Error& error) override;
    void downloadDidFinishUnchanged(platform::Download& download) override;

    void notifyTimerFired();
    void terminate();

private:
    // Takes the run's lock and folder; false when the run cannot go on, and
    // the application is then told to end with the status that says why.
    bool _beginRun();
    // A signal to stop: what was merged so far is saved as at a run's end.
    void _stopRun(int signal);
    // Equal addresses collapse into one record, the first in place; those
    // left alone count as ended at once.
    void _refreshFeeds(std::vector<FeedDownload> run);
    void _refreshNextFeeds();
    int _maximumConnections();
    void _finishDownload(platform::Download& download);
    FeedDownload* _runningFeedOf(const platform::Download& download);
    void _lookUp(FeedDownload& feed);
    void _mergeDocument(FeedDownload& feed, platform::Download& download, ManagedObjectContext& context,
                        ManagedObjectContext::StagingScope& staging);
    void _recordOutcome(const FeedDownload& feed, const FetchOutcome& outcome);
    // Stages the scope's articles and fetch states and keeps them; the
    // reason when that failed and all of it was given up.
    std::optional<std::string> _keepStaged(ManagedObjectContext& context, ManagedObjectContext::StagingScope& staging);
    // A document that could not be staged whole leaves nothing behind: the
    // feed stays as stored, its state says why, and the run fails.
    void _giveUpDocument(const FeedDownload& feed, const platform::Download& download, const std::string& reason);
    void _reportNotStaged(const std::string& feedURL, const std::string& reason);
    void _leaveOut(FeedDownload& feed, const char* reason);

    // One record per address of the run, made at its start and kept until
    // its save; the sets below point into it.
    std::vector<FeedDownload> _run;
    // Addresses of the run whose download has not started yet.
    std::deque<FeedDownload*> _feedURLs;
    std::int32_t _numberOfFeeds = 0;
    // Running downloads, by identity.
    std::unordered_map<std::uint32_t, FeedDownload*> _running;
    std::int32_t _downloadersCount() const { return static_cast<std::int32_t>(_running.size()); }
    // The armed progress timer; the event loop runs it.
    QPointer<QTimer> _notifyTimer;
    bool _willNotify = false;
    QStringList _refreshedTitles;

    // The download that ended last: a download may only go once its end
    // callback has returned.
    std::unique_ptr<platform::Download> _endedDownload;
    QTranslator _translator;

    const bool _forceRefresh;
    platform::DownloadLimits _downloadLimits;
    // RSSDMaxConnectionNumber as last read, and when.
    int _connectionSetting = 0;
    std::optional<std::chrono::steady_clock::time_point> _connectionSettingReadAt;

    std::optional<platform::FileLock> _runLock;
    std::optional<RunFolder> _runFolder;
    bool _ended = false;
    // Something fetched could not be kept for the save: the run fails.
    bool _notStaged = false;
    // Addresses that gave no download were left out of the run.
    bool _leftOut = false;
};
