/*
 * Turns the asynchronous calls of a download into a list that tests can read afterwards. Recorder
 * passes itself as the delegate to Download::start, adds an Event for each call and then runs the
 * test's hook. DownloadTest writes the stock documents, starts the server on them and creates the
 * application object; its download() starts through the recorder and runs the loop until an end
 * event for that identity is noted. Destinations lie in a folder of their own, named by identity,
 * so downloads do not collide.
 */
#pragma once

// What the download tests share: a delegate that notes every call, and a
// fixture with the loopback feed server and an application object.

#include "platform/net/download.h"

#include "feedserver/feedserver.h"
#include "support/files.h"
#include "support/temporaryfolder.h"
#include "support/waituntil.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace downloadtest {

using namespace std::chrono_literals;
using platform::Download;
using platform::DownloadLimits;

// Gives the bytes unchanged. A file that is missing or cannot be opened reads as an empty string,
// the same as an empty file.
inline std::string readFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// Looks at the entry itself, so a dangling link exists. An empty path does not.
inline bool exists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// A port on 127.0.0.1 that nothing listens on.
inline int closedPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which lets the system pick a free one at bind. getsockname then reads
    // which it was, and the close gives it up without listen ever being called.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
}

// Decide is the question for a destination; the other three kinds each end a download. For Finish
// the text is the destination, for Unchanged it is empty.
struct Event {
    enum Kind { Decide, Finish, Fail, Unchanged } kind;
    std::uint32_t identity;
    // The suggested name, or the error's description.
    std::string text;
    // For Decide: whether the destination existed when asked.
    bool destinationExisted = false;
};

class Recorder : public platform::DownloadDelegate {
public:
    explicit Recorder(std::string folder)
        : _folder(std::move(folder))
    {
    }

    std::unique_ptr<Download> start(const std::string& url, const platform::DownloadRequest& request = {},
                                    const DownloadLimits& limits = {})
    {
        // Raised only while start runs, so that note() can count a callback that comes before the
        // caller has its Download.
        _creating = true;
        std::unique_ptr<Download> download = Download::start(url, *this, request, limits);
        _creating = false;
        return download;
    }

    // Where a download goes: its identity under the folder, unless a test
    // says otherwise. An empty answer chooses nothing.
    std::function<std::string(Download&)> destinationFor;
    bool allowOverwrite = false;
    // Off: the delegate's own answer to a 304, which fails the download.
    bool takesUnchanged = true;
    // Called after every event is noted.
    std::function<void(Download&, Event::Kind)> after;

    std::string defaultDestination(const Download& download) const
    {
        return _folder + "/" + std::to_string(download.identity());
    }

    void downloadDecideDestinationWithSuggestedFilename(Download& download, const std::string& suggested) override
    {
        note();
        const std::string path = destinationFor ? destinationFor(download) : defaultDestination(download);
        // Existence is looked up before the download is told the path, as it may create the file
        // from then on. An entry made by destinationFor counts as existing.
        events.push_back({Event::Decide, download.identity(), suggested, exists(path)});
        // With an empty path the download is told nothing and fails for want of a place.
        if (!path.empty())
            download.setDestinationAllowOverwrite(path, allowOverwrite);
        if (after)
            after(download, Event::Decide);
    }

    void downloadDidFinish(Download& download) override
    {
        note();
        events.push_back({Event::Finish, download.identity(), download.destination()});
        if (after)
            after(download, Event::Finish);
    }

    void downloadDidFailWithError(Download& download, const platform::Error& error) override
    {
        note();
        events.push_back({Event::Fail, download.identity(), error.description});
        if (after)
            after(download, Event::Fail);
    }

    void downloadDidFinishUnchanged(Download& download) override
    {
        // Neither noted nor recorded here, because the base class turns the call into a failure
        // that arrives at downloadDidFailWithError.
        if (!takesUnchanged) {
            DownloadDelegate::downloadDidFinishUnchanged(download);
            return;
        }
        note();
        events.push_back({Event::Unchanged, download.identity(), {}});
        if (after)
            after(download, Event::Unchanged);
    }

    std::vector<Event> eventsOf(std::uint32_t identity) const
    {
        std::vector<Event> found;
        for (const Event& event : events) {
            if (event.identity == identity)
                found.push_back(event);
        }
        return found;
    }

    // A result of 1 means ended, 0 still running or destroyed, and more than 1 a repeated end.
    // Each comparison adds 0 or 1.
    int endsOf(std::uint32_t identity) const
    {
        int ends = 0;
        for (const Event& event : eventsOf(identity))
            ends += event.kind != Event::Decide;
        return ends;
    }

    // In order of arrival, over all downloads of the test.
    std::vector<Event> events;
    int callbacksDuringCreation = 0;

private:
    void note() { callbacksDuringCreation += _creating; }

    std::string _folder;
    bool _creating = false;
};

inline std::string sampleFeed()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Loopback</title>"
           "<item><title>First</title><link>http://127.0.0.1/first</link></item></channel></rss>\n";
}

// Large, and poorly compressible, so that it arrives in many pieces.
inline std::string largeDocument()
{
    std::string text;
    // The fixed start value gives the same text on every call, so a test can build it again and
    // compare it with what SetUp wrote.
    std::uint32_t state = 12345;
    while (text.size() < 1536 * 1024) {
        // Wraps modulo 2^32. The letter comes from the upper 16 bits, since the low bits of such a
        // generator repeat after few steps.
        state = state * 1103515245 + 12345;
        text += static_cast<char>('a' + (state >> 16) % 26);
    }
    return text;
}

// Large, and very compressible.
inline std::string repetitiveDocument()
{
    std::string text;
    // Adds whole items of 39 bytes, so the size ends just above the 204800 asked for, at 204828.
    while (text.size() < 200 * 1024)
        text += "<item><title>Same again</title></item>\n";
    return text;
}

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(documents / "feed.xml", sampleFeed());
        writeFile(documents / "empty.xml", "");
        writeFile(documents / "large.xml", largeDocument());
        writeFile(documents / "repetitive.xml", repetitiveDocument());
        ASSERT_TRUE(server.start());
        application = std::make_unique<QCoreApplication>(argc, argv);
    }

    std::string url(const std::string& path) const { return server.url(path); }

    // Starts a download and runs the loop until it has ended.
    std::unique_ptr<Download> download(const std::string& url, const platform::DownloadRequest& request = {},
                                       const DownloadLimits& limits = {})
    {
        std::unique_ptr<Download> started = recorder.start(url, request, limits);
        if (started) {
            const std::uint32_t identity = started->identity();
            // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
            // After a timeout the unfinished download is still returned.
            EXPECT_TRUE(waitUntil([&] { return recorder.endsOf(identity) > 0; })) << url;
        }
        return started;
    }

    // QCoreApplication keeps referring to argc and argv, so they are members declared before it
    // and outlive it.
    int argc = 1;
    char name[16] = "download_test";
    char* argv[2] = {name, nullptr};
    TemporaryFolder documents;
    TemporaryFolder destinations;
    // Unset proxies must not send loopback traffic elsewhere.
    ScopedEnvironment noProxy {"no_proxy", "*"};
    feedserver::FeedServer server {documents.path()};
    Recorder recorder {destinations.path().string()};
    // Last, so it goes first: its connections close before the server stops.
    std::unique_ptr<QCoreApplication> application;
};

} // namespace downloadtest
