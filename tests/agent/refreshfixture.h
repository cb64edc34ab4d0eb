/*
 * Checks whole runs of rssd from the outside, as a child process whose exit code, standard error,
 * notifications and store are what a test can look at. A test first puts documents and feeds in
 * place with serve and subscribe, then calls refresh, which blocks until the child has ended, and
 * then looks at the results. Notifications reach `notices` through the observer while the event
 * loop runs, so they come in between the test's own steps. They pile up over several runs until a
 * test clears them, whereas `errors` holds the last refresh only.
 */
#pragma once

#include "agent/rssdnotifications.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "platform/system/distributednotificationcenter.h"

#include "support/agentsandbox.h"
#include "support/qtapplication.h"
#include "support/storefixture.h"

#include <QProcess>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

struct Notice {
    QString name;
    QVariantMap userInfo;
    std::chrono::steady_clock::time_point at;
};

// Runs rssd against documents served on loopback, with its own data,
// settings and temporary folders, and records what it announces.
class RefreshTest : public StoreTest {
protected:
    RefreshTest()
        : _sandbox(folder)
    {
        QObject::connect(&observer, &platform::DistributedNotificationObserver::notificationReceived,
                         [this](const QString& name, const QVariantMap& userInfo) {
                             notices.push_back({name, userInfo, std::chrono::steady_clock::now()});
                         });
    }

    void setLimit(const std::string& value)
    {
        // The settings folder need not exist yet, and opening the file truncates it, so a second
        // call replaces the first value.
        std::filesystem::create_directories(folder.path() / "config/Corvane");
        std::ofstream(folder / "config/Corvane/RSSD.conf") << "[General]\nRSSDMaxConnectionNumber=" << value << "\n";
    }

    void serve(const std::string& name, const std::string& document)
    {
        std::ofstream(folder.path() / "served" / name) << document;
    }

    // The title goes into each link too, so feeds with different titles never share an article. It
    // is inserted unescaped and must be plain text. Dates put one digit after "2020-01-0": two
    // items give 2020-01-01 and 2020-01-02, and more than nine would not give a date.
    static std::string rss(const std::string& title, int items = 2)
    {
        std::string text = "<rss version=\"2.0\"><channel><title>" + title + "</title>";
        for (int i = 0; i < items; ++i)
            text += "<item><title>" + title + " " + std::to_string(i) + "</title><link>https://example.org/" + title +
                    "/" + std::to_string(i) + "</link><pubDate>2020-01-0" + std::to_string(i + 1) + "</pubDate></item>";
        return text + "</channel></rss>";
    }

    void subscribe(const std::vector<std::string>& feedURLs)
    {
        // The stack lives only inside this function, so the test's own hold on the store is gone
        // before rssd is started.
        RSSPersistentStack stack;
        for (const std::string& feedURL : feedURLs)
            stack.managedObjectContext()->insertNewFeed()->setFeedURL(feedURL);
        ASSERT_TRUE(stack.save());
    }

    // Starts rssd with these arguments; runs the event loop until it ends.
    // What it said on standard error is kept in `errors`, and shown too.
    // `inChild` runs in the child before rssd starts (async-signal-safe
    // calls only).
    int refresh(const QStringList& arguments, const QStringList& extraEnvironment = {},
                const std::function<void()>& inChild = {})
    {
        QProcess rssd;
        rssd.setProgram(RSSD_PROGRAM);
        rssd.setArguments(arguments);
        // Read afresh on each call, so a variable set with qputenv just before a refresh reaches
        // rssd.
        QStringList environment = QProcess::systemEnvironment();
        environment.append(extraEnvironment);
        rssd.setEnvironment(environment);
        if (inChild)
            rssd.setChildProcessModifier(inChild);
        QObject::connect(&rssd, &QProcess::readyReadStandardError, [&] {
            const QByteArray said = rssd.readAllStandardError();
            errors += QString::fromUtf8(said);
            std::cerr << said.toStdString();
        });
        errors.clear();
        started = std::chrono::steady_clock::now();
        rssd.start();
        EXPECT_TRUE(rssd.waitForStarted());
        // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT.
        EXPECT_TRUE(waitUntil([&] { return rssd.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
        // Picks up what arrived after the last readyRead signal was handled.
        errors += QString::fromUtf8(rssd.readAllStandardError());
        // The end notice left rssd before it exited; give the bus a moment.
        waitUntil([&] { return !notices.empty() && notices.back().name == RSSDFeedDidEndRefresh; },
                  std::chrono::seconds(5));
        // A crash gives -1, which no normal exit status can equal.
        return rssd.exitStatus() == QProcess::NormalExit ? rssd.exitCode() : -1;
    }

    std::vector<Notice> named(const char* name) const
    {
        std::vector<Notice> found;
        for (const Notice& notice : notices) {
            if (notice.name == name)
                found.push_back(notice);
        }
        return found;
    }

    // Start first and once, end last and once.
    void expectWholeRun(int count)
    {
        // front() and back() below need a non-empty list, so this one must stop the function.
        ASSERT_GE(notices.size(), 2u);
        EXPECT_EQ(notices.front().name, RSSDFeedWillStartRefresh);
        EXPECT_EQ(notices.front().userInfo.value(RSSDCountKey).toInt(), count);
        EXPECT_EQ(notices.back().name, RSSDFeedDidEndRefresh);
        EXPECT_TRUE(notices.back().userInfo.isEmpty());
        EXPECT_EQ(named(RSSDFeedWillStartRefresh).size(), 1u);
        EXPECT_EQ(named(RSSDFeedDidEndRefresh).size(), 1u);
    }

    bool temporaryFolderIsEmpty() const
    {
        const auto corvane = folder.path() / "runtime/Corvane";
        // Both outcomes count as clean: the folder was never made, or nothing is left in it.
        return !std::filesystem::exists(corvane) || std::filesystem::is_empty(corvane);
    }

    AgentSandbox _sandbox;
    // Bound to a member of `_sandbox`, which therefore has to be declared before it.
    feedserver::FeedServer& server = _sandbox.server;
    platform::DistributedNotificationObserver observer;
    std::vector<Notice> notices;
    std::chrono::steady_clock::time_point started;
    QString errors;
};
