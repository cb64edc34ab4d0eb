// refresh: runs the refresh agent and shows its run as it goes, from the
// notices it posts on the session bus.
#include "tools/command.h"
#include "tools/commandapplication.h"
#include "tools/commands.h"
#include "tools/feedaddress.h"
#include "tools/storesession.h"
#include "tools/texttable.h"

#include "agent/feedurls.h"
#include "agent/rssdnotifications.h"
#include "agent/rssdprogram.h"
#include "feedstore/managedobjectcontext.h"
#include "feedstore/rssfeed.h"
#include "platform/system/distributednotificationcenter.h"
#include "platform/system/filelock.h"
#include "utility/characterreferences.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace rssctl {

namespace {

struct Totals {
    std::size_t articles = 0;
    std::int64_t unread = 0;
};

Totals totals(ManagedObjectContext& context)
{
    Totals totals;
    for (RSSFeed* feed : context.fetchFeeds()) {
        totals.articles += feed->items().count();
        totals.unread += feed->items().countOfUnread();
    }
    return totals;
}

// Titles come as the documents write them; a person reads them decoded.
std::string readable(const QString& title)
{
    return stringByReplacingCharacterReferences(title.toStdString());
}

// A bar redrawn in place on a terminal; a plain line per notice elsewhere.
class ProgressView {
public:
    ProgressView()
        : _terminal(isatty(STDOUT_FILENO))
    {
    }

    void notice(const QString& name, const QVariantMap& userInfo)
    {
        if (name == RSSDFeedWillStartRefresh) {
            _count = userInfo.value(RSSDCountKey).toInt();
            if (!_terminal)
                std::cout << "started: " << _count << (_count == 1 ? " feed" : " feeds") << std::endl;
        } else if (name == RSSDFeedProgressRefresh) {
            _progress = userInfo.value(RSSDProgressKey).toInt();
            const QStringList titles = userInfo.value(RSSDRefreshedTitlesKey).toStringList();
            if (!titles.isEmpty())
                _latest = readable(titles.back());
            if (!_terminal) {
                std::cout << "progress: " << _progress << " of " << _count;
                for (const QString& title : titles)
                    std::cout << (&title == &titles.front() ? ": " : ", ") << displayText(readable(title));
                std::cout << std::endl;
            }
        } else if (name == RSSDFeedDidEndRefresh) {
            _progress = _count;
            _ended = true;
            if (!_terminal)
                std::cout << "ended" << std::endl;
        }
        draw();
    }

    // Leaves the bar's line, if one was drawn.
    void close()
    {
        if (_terminal && _drawn)
            std::cout << std::endl;
    }

private:
    void draw()
    {
        if (!_terminal)
            return;
        const std::size_t width = outputWidth();
        constexpr int barWidth = 24;
        const int filled = _count > 0 ? barWidth * _progress / _count : (_ended ? barWidth : 0);
        std::string line = "[";
        line.append(static_cast<std::size_t>(filled), '#');
        line.append(static_cast<std::size_t>(barWidth - filled), '-');
        line.append("] ").append(std::to_string(_progress)).append("/").append(std::to_string(_count));
        if (!_latest.empty())
            line.append("  ").append(_latest);
        line = displayText(line, width > 1 ? width - 1 : width);
        // Clear what a longer line before left behind.
        std::cout << "\r" << line << "\033[K" << std::flush;
        _drawn = true;
    }

    bool _terminal;
    bool _drawn = false;
    bool _ended = false;
    int _count = 0;
    int _progress = 0;
    std::string _latest;
};

Date currentDate()
{
    return std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
}

// How many feeds were fetched without failing in the run that began at
// `started`.
std::size_t countRefreshed(ManagedObjectContext& context, Date started)
{
    std::size_t refreshed = 0;
    for (const auto& [row, state] : context.fetchStates()) {
        if (state.lastAttempt && *state.lastAttempt >= started && !state.error)
            ++refreshed;
    }
    return refreshed;
}

// One line per feed whose fetch failed in the run that began at `started`;
// true when there was one.
bool reportFailures(ManagedObjectContext& context, Date started)
{
    const auto states = context.fetchStates();
    bool failed = false;
    for (RSSFeed* feed : feedsByAddress(context)) {
        const auto state = states.find(feed->rowID());
        if (state == states.end() || !state->second.error || !state->second.lastAttempt ||
            *state->second.lastAttempt < started)
            continue;
        std::cerr << "rssctl: failed: " << displayText(feed->feedURL() ? addressForDisplay(*feed->feedURL()) : "(no address)");
        if (feed->title())
            std::cerr << " (" << displayText(*feed->title()) << ")";
        std::cerr << ": " << displayText(*state->second.error) << std::endl;
        failed = true;
    }
    return failed;
}

} // namespace

int runRefresh(const Invocation& invocation)
{
    if (const int status = checkFeedAddresses(invocation.operands); status != Success)
        return status;
    CommandApplication command;
    QCoreApplication& application = command.application();

    ManagedObjectContext* context = openStore();
    if (!context)
        return Failure;
    // Named feeds are refreshed under their stored addresses; one that is
    // not subscribed starts nothing, as with the other commands.
    bool allFound = true;
    const std::vector<RSSFeed*> named = feedsWithAddresses(*context, invocation.operands, allFound);
    if (!allFound)
        return Failure;
    // One run per store: the agent would only wait for the other one.
    if (platform::FileLock::isHeld(RSSDRunLockPath())) {
        std::cerr << "rssctl: a refresh is already running" << std::endl;
        return AlreadyRunning;
    }
    const QString program = RSSDProgramPath();
    if (program.isEmpty()) {
        std::cerr << "rssctl: cannot find the refresh agent rssd" << std::endl;
        return Failure;
    }
    const Totals before = totals(*context);
    const Date started = currentDate();

    // Listening before the agent starts, so its first notice is heard.
    // Without a session bus the run goes quietly, and the store tells the
    // outcome afterwards.
    ProgressView view;
    platform::DistributedNotificationObserver observer;
    const bool followed = observer.isListening();
    QObject::connect(&observer, &platform::DistributedNotificationObserver::notificationReceived,
                     [&](const QString& notice, const QVariantMap& userInfo) { view.notice(notice, userInfo); });

    QProcess agent;
    agent.setProgram(program);
    QStringList arguments;
    if (invocation.hasOption("--force"))
        arguments.append(RSSDForceOption);
    for (const RSSFeed* feed : named) {
        if (feed->feedURL())
            arguments.append(QString::fromStdString(*feed->feedURL()));
    }
    agent.setArguments(arguments);
    agent.setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(&agent, &QProcess::finished, &application, &QCoreApplication::quit);
    agent.start();
    if (!agent.waitForStarted()) {
        std::cerr << "rssctl: cannot start " << program.toStdString() << ": " << agent.errorString().toStdString()
                  << std::endl;
        return Failure;
    }
    application.exec();
    // The end notice may still be on its way from the bus.
    QCoreApplication::processEvents();
    view.close();

    if (agent.exitStatus() != QProcess::NormalExit) {
        std::cerr << "rssctl: rssd ended abnormally" << std::endl;
        return Failure;
    }
    const Totals after = totals(*context);
    const std::size_t added = after.articles >= before.articles ? after.articles - before.articles : 0;
    if (followed)
        std::cout << counted(added, "new article", "new articles") << ", " << after.unread << " unread" << std::endl;
    else
        std::cout << "refreshed " << counted(countRefreshed(*context, started), "feed", "feeds") << ", "
                  << counted(added, "new article", "new articles") << std::endl;
    // It waited for another run in vain, and said so.
    if (agent.exitCode() == RSSDAlreadyRunningStatus)
        return AlreadyRunning;
    // Feeds left out record why in their state, told below like other failures.
    if (agent.exitCode() != Success && agent.exitCode() != RSSDLeftOutStatus)
        return agent.exitCode();
    return reportFailures(*context, started) ? SomeFeedsFailed : Success;
}

} // namespace rssctl
