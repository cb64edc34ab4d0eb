#pragma once

// A window on a store of the test's own, with documents served on loopback,
// settings and temporary folders in the test's folder, and the host's
// settings file where shelfhost keeps it.

#include "host/hostwindow.h"
#include "host/refreshcontroller.h"

#include "feedstore/rssfeed.h"
#include "feedstore/rsspersistentstack.h"

#include "support/agentsandbox.h"
#include "support/files.h"
#include "support/qtapplication.h"
#include "support/temporaryfolder.h"

#include <QAction>
#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

inline QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

class HostFeedsTest : public ::testing::Test {
protected:
    HostFeedsTest()
        : sandbox(folder)
        , _dataHome("XDG_DATA_HOME", folder / "data")
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
        QCoreApplication::setApplicationName(QStringLiteral("shelfhost"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qs(folder / "config"));
    }

    std::unique_ptr<HostWindow> makeWindow()
    {
        HostOptions options;
        options.bookmarksPath = QStringLiteral(SAMPLE_BOOKMARKS);
        options.opensBrowser = false;
        auto window = std::make_unique<HostWindow>(options);
        window->refreshController().setAgentProgram(RSSD_PROGRAM);
        return window;
    }

    // The address the document is served under.
    std::string serve(const std::string& name, const std::string& document)
    {
        writeFile(folder / ("served/" + name), document);
        return url(name);
    }
    // Answered with "Connection: close": the window's own downloads keep no
    // connection open that the server's stop would wait for.
    std::string url(const std::string& path) const { return sandbox.server.url("/header/Connection/close/" + path); }

    static std::string rss(const std::string& title, const std::vector<std::string>& items = {})
    {
        std::string document = "<rss version=\"2.0\"><channel><title>" + title + "</title>";
        for (const std::string& item : items)
            document += "<item><title>" + item + "</title><link>https://example.org/" + item + "</link></item>";
        return document + "</channel></rss>";
    }

    static std::string pageWith(const std::string& head)
    {
        return "<!DOCTYPE html>\n<html><head><title>Site</title>" + head + "</head><body><p>Hi</p></body></html>";
    }

    void subscribe(const std::vector<std::string>& addresses)
    {
        RSSPersistentStack stack;
        for (const std::string& address : addresses)
            stack.managedObjectContext()->insertNewFeed()->setFeedURL(address);
        ASSERT_TRUE(stack.save());
    }

    // What the store file holds now, by address.
    static std::vector<std::string> storedAddresses()
    {
        RSSPersistentStack stack;
        std::vector<std::string> addresses;
        for (const RSSFeed* feed : stack.managedObjectContext()->fetchFeeds())
            addresses.push_back(feed->feedURL().value_or("(none)"));
        std::sort(addresses.begin(), addresses.end());
        return addresses;
    }

    TemporaryFolder folder;
    AgentSandbox sandbox;

private:
    ScopedEnvironment _dataHome;
};
