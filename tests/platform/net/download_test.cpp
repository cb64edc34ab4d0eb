/*
 * Runs downloads against the loopback server and checks both the order of delegate calls and what
 * ends up on disk. A download that gets a document asks for a destination first and then ends
 * exactly once, in Finish or Fail; one that fails early ends without asking. Simple tests use the
 * fixture's download(), which waits for the end. Those about parallel, nested or destroyed
 * downloads call recorder.start() and run the loop themselves with waitUntil. Hooks in the
 * recorder let a test act from inside a callback.
 */
#include "downloadfixture.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace {

using namespace downloadtest;

TEST_F(DownloadTest, SavesTheDocumentAfterAskingWhere)
{
    struct Case {
        const char* name;
        std::string path;
        std::string content;
    };
    // Ten redirects are the most that are followed; the failure test below has the case with
    // eleven. For the gzip paths the expected content is the unpacked document.
    const Case cases[] = {
        {"plain", "/feed.xml", sampleFeed()},
        {"empty", "/empty.xml", ""},
        {"large, in many pieces", "/large.xml", largeDocument()},
        {"gzip", "/gzip/feed.xml", sampleFeed()},
        {"gzip, large", "/gzip/repetitive.xml", repetitiveDocument()},
        {"after 10 redirects", "/redirect/10/feed.xml", sampleFeed()},
        {"redirected, then gzip", "/redirect/2/gzip/large.xml", largeDocument()},
        {"late", "/delay/100/feed.xml", sampleFeed()},
        {"a success status other than 200", "/status/203/feed.xml", sampleFeed()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Download> download = this->download(url(c.path));
        ASSERT_TRUE(download);
        EXPECT_EQ(download->url(), url(c.path));

        const std::vector<Event> events = recorder.eventsOf(download->identity());
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].kind, Event::Decide);
        // The suggested name is the last segment of the path: /redirect/2/gzip/large.xml suggests
        // large.xml.
        EXPECT_EQ(events[0].text, std::filesystem::path(c.path).filename().string());
        EXPECT_FALSE(events[0].destinationExisted);
        ASSERT_EQ(events[1].kind, Event::Finish) << events[1].text;

        const std::string destination = recorder.defaultDestination(*download);
        EXPECT_EQ(download->destination(), destination);
        EXPECT_EQ(readFile(destination), c.content);
        // lstat does not follow links, so a link at the destination would fail the check for a
        // regular file.
        struct stat status {};
        ASSERT_EQ(::lstat(destination.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        // The mask keeps the set-id and sticky bits as well, so the mode must be exactly read and
        // write for the owner.
        EXPECT_EQ(status.st_mode & 07777, 0600u);
    }
    // Start has to return before the first callback, since callers store the Download only then.
    EXPECT_EQ(recorder.callbacksDuringCreation, 0);
}

// Each case ends in a single Fail, whose description and short reason are checked separately. The
// file precious stands for data that a download must not touch, whether named directly or through
// a link.
TEST_F(DownloadTest, FailsOnceWithoutWritingWhatShouldNotBeWritten)
{
    const int port = closedPort();
    const std::string precious = destinations / "precious";
    writeFile(precious, "keep me");

    struct Case {
        const char* name;
        std::string url;
        std::string reason;
        // The few words of failureReason.
        std::string shortReason;
        // Whether the destination was asked for; unset when either is fine.
        std::optional<bool> asked;
        // Null leaves the recorder's default destination in place.
        std::function<std::string(Download&)> destination = nullptr;
        // In the cases below the second value limits a silence of the server, the third the size
        // in bytes and the fourth the time for the whole download.
        DownloadLimits limits = {};
    };
    const std::string port_ = std::to_string(port);
    // Built from strerror because the wording differs between systems.
    const std::string existsReason = "could not save: " + std::string(std::strerror(EEXIST));
    // Where a case fails decides whether it asks: a bad status, a refused address or an announced
    // size over the limit fails before the question, a body that breaks off or stalls after it.
    // The repetitive document shows its size only while it is read, so either order is accepted
    // there.
    const Case cases[] = {
        {"missing document", url("/missing.xml"), "status 404", "404 Not Found", false},
        {"server error", url("/status/500/feed.xml"), "status 500", "500 Internal Server Error", false},
        {"client error with a body", url("/status/410/feed.xml"), "status 410", "410 Gone", false},
        {"the server's own phrase", url("/status/418/feed.xml"), "status 418", "418 I'm a teapot", false},
        {"304 unasked", url("/status/304/feed.xml"), "304 Not Modified to a request without validators",
            "304 Not Modified", false},
        {"connection refused", "http://127.0.0.1:" + port_ + "/feed.xml", "could not be reached", "could not connect",
            false},
        {"ftp", "ftp://127.0.0.1:" + port_ + "/feed.xml", "only http and https", "not an http or https address",
            false},
        {"local file", "file:///etc/passwd", "only http and https", "not an http or https address", false},
        {"redirect to a local file", url("/redirect/to?url=file:///etc/passwd"), "only http and https",
            "not an http or https address", false},
        {"redirect to ftp", url("/redirect/to?url=ftp://127.0.0.1:" + port_ + "/x"), "only http and https",
            "not an http or https address", false},
        {"11 redirects", url("/redirect/11/feed.xml"), "redirected more than 10 times", "too many redirects", false},
        {"redirect loop", url("/redirect/loop/feed.xml"), "redirected more than 10 times", "too many redirects",
            false},
        {"cut before the body", url("/cut/0/feed.xml"), "closed before the whole document", "connection closed early",
            false},
        {"cut in the body", url("/cut/1000/large.xml"), "closed before the whole document", "connection closed early",
            true},
        {"stalled", url("/stall/large.xml"), "stopped sending", "timed out after 1 s", true, nullptr,
            {30s, 1s, 32 << 20}},
        {"dribbling past the whole limit", url("/dribble/100/large.xml"), "took longer than 1 s",
            "timed out after 1 s", true, nullptr, {30s, 60s, 32 << 20, 1s}},
        {"announced too large", url("/large.xml"), "larger than 1000 bytes", "larger than 1000 bytes", false, nullptr,
            {30s, 60s, 1000}},
        {"found too large", url("/gzip/repetitive.xml"), "larger than 1000 bytes", "larger than 1000 bytes",
            std::nullopt, nullptr, {30s, 60s, 1000}},
        {"destination exists", url("/feed.xml"), "could not create", existsReason, true,
            [&](Download&) { return precious; }},
        {"destination is a link", url("/feed.xml"), "could not create", existsReason, true,
            [&](Download& download) {
                // The link can be made only now, inside the callback, because its name contains
                // the identity of the running download.
                const std::string link = recorder.defaultDestination(download);
                std::filesystem::create_symlink(precious, link);
                return link;
            }},
        {"destination is a dangling link", url("/feed.xml"), "could not create", existsReason, true,
            [&](Download& download) {
                const std::string link = recorder.defaultDestination(download);
                // Opening through this link would create the file nowhere, which the end of the
                // loop checks for.
                std::filesystem::create_symlink(destinations / "nowhere", link);
                return link;
            }},
        {"destination folder missing", url("/feed.xml"), "could not create",
            "could not save: " + std::string(std::strerror(ENOENT)), true,
            [&](Download&) { return destinations / "missing/feed.xml"; }},
        {"no destination chosen", url("/feed.xml"), "no place to save it", "no place to save it", true,
            [](Download&) { return std::string(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in every round, so that a null from this case also clears the function of the one
        // before.
        recorder.destinationFor = c.destination;
        const std::unique_ptr<Download> download = this->download(c.url, {}, c.limits);
        ASSERT_TRUE(download);

        const std::vector<Event> events = recorder.eventsOf(download->identity());
        ASSERT_FALSE(events.empty());
        const bool asked = events.front().kind == Event::Decide;
        if (c.asked) {
            EXPECT_EQ(asked, *c.asked);
        }
        // One Decide at most and one end: any further event, such as a second failure, breaks the
        // count.
        ASSERT_EQ(events.size(), asked ? 2u : 1u);
        EXPECT_EQ(events.back().kind, Event::Fail);
        EXPECT_NE(events.back().text.find(c.reason), std::string::npos) << events.back().text;
        // The description names the address first asked for, also when a redirect to another one
        // caused the failure.
        EXPECT_NE(events.back().text.find(c.url), std::string::npos) << events.back().text;
        EXPECT_EQ(download->failureReason(), c.shortReason);
        EXPECT_TRUE(download->bodyDigest().empty());
        // Checked only where nothing was asked, because the link cases put an entry at this path
        // themselves and exists() sees even a dangling link.
        if (!asked) {
            EXPECT_FALSE(exists(recorder.defaultDestination(*download)));
        }
        EXPECT_EQ(readFile(precious), "keep me");
        EXPECT_FALSE(exists(destinations / "nowhere"));
    }
    EXPECT_EQ(recorder.callbacksDuringCreation, 0);
}

// With overwriting allowed, a link at the destination is replaced by a regular file. Writing
// through it would change precious instead.
TEST_F(DownloadTest, OverwritingReplacesTheEntryNeverWhatItNames)
{
    const std::string precious = destinations / "precious";
    writeFile(precious, "keep me");
    recorder.allowOverwrite = true;

    struct Case {
        const char* name;
        std::function<void(const std::string& destination)> prepare;
    };
    const Case cases[] = {
        {"nothing there", [](const std::string&) {}},
        {"a file", [](const std::string& destination) { writeFile(destination, "old"); }},
        {"a link", [&](const std::string& destination) { std::filesystem::create_symlink(precious, destination); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Prepares the entry before the path is returned, so that it is in place when the recorder
        // passes the path on to the download.
        recorder.destinationFor = [&](Download& download) {
            const std::string destination = recorder.defaultDestination(download);
            c.prepare(destination);
            return destination;
        };
        const std::unique_ptr<Download> download = this->download(url("/feed.xml"));
        ASSERT_TRUE(download);
        ASSERT_EQ(recorder.events.back().kind, Event::Finish) << recorder.events.back().text;
        const std::string destination = recorder.defaultDestination(*download);
        // symlink_status looks at the entry itself; is_regular_file on the path alone would follow
        // a link and accept it.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(destination)));
        EXPECT_EQ(readFile(destination), sampleFeed());
        EXPECT_EQ(readFile(precious), "keep me");
    }
}

// Such text gives a null pointer and no event at all. An address with a scheme that is not
// supported differs: it gives a Download that then fails, as the ftp case above does.
TEST_F(DownloadTest, TextWithoutAUrlStartsNothing)
{
    const char* texts[] = {
        "",
        " ",
        "   ",
        "feed.xml",
        "127.0.0.1/feed.xml",
        "://127.0.0.1/feed.xml",
        "http://",
        "http://127.0.0.1:99999999/feed.xml",
        "http://127.0.0.1/fe ed.xml",
        "not a url",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        EXPECT_EQ(recorder.start(text), nullptr);
    }
    EXPECT_TRUE(recorder.events.empty());
}

// The first 16 downloads are started here and the other 24 from the end callbacks of earlier ones,
// so up to 16 are in flight until none are left to start.
TEST_F(DownloadTest, ManyInParallelEndOnceEach)
{
    constexpr int total = 40;
    constexpr int inFlight = 16;
    std::map<std::uint32_t, std::unique_ptr<Download>> running;
    // Holds ended downloads until the test is over, so that their identities and destinations can
    // still be read.
    std::vector<std::unique_ptr<Download>> ended;
    int started = 0;

    // An ASSERT in here leaves only the lambda. The download then goes uncounted, and the wait for
    // all 40 cannot succeed.
    const auto startNext = [&] {
        // Different delays, so that they end in another order than they began.
        const std::string path = "/delay/" + std::to_string(10 + started % 7 * 15) + "/feed.xml";
        // The delay runs through 10, 25, 40 and so on to 100 ms, then begins again with the eighth
        // download.
        std::unique_ptr<Download> download = recorder.start(url(path));
        ASSERT_TRUE(download);
        ++started;
        // Read before the call below, which moves from download.
        const std::uint32_t identity = download->identity();
        EXPECT_TRUE(running.emplace(identity, std::move(download)).second) << "identity used twice";
    };
    // Frees the slot and refills it from inside the callback, as the refresh
    // controller does. The download itself is destroyed only afterwards.
    recorder.after = [&](Download& download, Event::Kind kind) {
        if (kind == Event::Decide)
            return;
        // The entry is there because no callback comes before start has returned and emplace has
        // run.
        auto found = running.find(download.identity());
        ASSERT_NE(found, running.end());
        // Ownership moves out before the erase. Erasing the entry while it still owned the
        // Download would destroy it inside its own callback.
        ended.push_back(std::move(found->second));
        running.erase(found);
        if (started < total)
            startNext();
    };
    for (int i = 0; i < inFlight; ++i)
        startNext();
    ASSERT_TRUE(waitUntil([&] { return ended.size() == total; }));
    EXPECT_TRUE(running.empty());

    std::set<std::uint32_t> identities;
    for (const auto& download : ended) {
        identities.insert(download->identity());
        const std::vector<Event> events = recorder.eventsOf(download->identity());
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[1].kind, Event::Finish) << events[1].text;
        EXPECT_EQ(readFile(download->destination()), sampleFeed());
    }
    // A set drops duplicates, so 40 entries mean 40 different identities.
    EXPECT_EQ(identities.size(), static_cast<size_t>(total));
    EXPECT_EQ(recorder.callbacksDuringCreation, 0);
    // In parallel indeed, over connections that are reused: never one more
    // than downloads in flight.
    const feedserver::Statistics seen = server.statistics();
    EXPECT_GT(seen.maxConnections, 1);
    EXPECT_LE(seen.maxConnections, inFlight);
    // 40 requests over at most 16 accepted connections mean that connections were used again.
    EXPECT_LE(seen.accepted, static_cast<std::uint64_t>(inFlight));
    EXPECT_EQ(seen.requests, static_cast<std::uint64_t>(total));
}

// A second download is started from inside a callback of the first, once for each kind of event,
// and both must come to their own end.
TEST_F(DownloadTest, EveryCallbackMayStartDownloads)
{
    struct Case {
        const char* name;
        Event::Kind kind;
        std::string path;
    };
    const Case cases[] = {
        {"deciding", Event::Decide, "/feed.xml"},
        {"finished", Event::Finish, "/feed.xml"},
        {"failed", Event::Fail, "/missing.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Download> started;
        recorder.after = [&](Download&, Event::Kind kind) {
            // The hook also runs for the second download. Without the check on started, its own
            // Decide or Finish would start a third and replace the pointer to it.
            if (kind == c.kind && !started)
                started = recorder.start(url("/gzip/feed.xml"));
        };
        const std::unique_ptr<Download> first = download(url(c.path));
        ASSERT_TRUE(first);
        ASSERT_TRUE(started);
        const std::uint32_t identity = started->identity();
        // The call above waited only for the first download; the second may still be running.
        ASSERT_TRUE(waitUntil([&] { return recorder.endsOf(identity) > 0; }));
        ASSERT_EQ(recorder.eventsOf(identity).back().kind, Event::Finish);
        EXPECT_EQ(readFile(started->destination()), sampleFeed());
        EXPECT_EQ(recorder.endsOf(first->identity()), 1);
        // The hook refers to started and c, which are gone after this round.
        recorder.after = nullptr;
    }
    EXPECT_EQ(recorder.callbacksDuringCreation, 0);
}

// Once its Download is destroyed, no event may come for that identity, neither an end nor an
// error.
TEST_F(DownloadTest, DestroyingARunningDownloadIsQuiet)
{
    struct Case {
        const char* name;
        std::string path;
        // Runs the loop until the download is at the point to destroy it.
        std::function<bool(std::uint32_t identity)> until;
    };
    // A null function destroys the download right after start. In the stalled case the first event
    // is Decide, so the download is destroyed after a destination has been chosen.
    const Case cases[] = {
        {"before the loop runs", "/feed.xml", nullptr},
        {"while the server waits", "/delay/2000/feed.xml",
            [&](std::uint32_t) { return server.statistics().requests > 0; }},
        {"while the document arrives", "/stall/large.xml",
            [&](std::uint32_t identity) { return !recorder.eventsOf(identity).empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second case waits for a request count above 0, which must not include requests of
        // the round before.
        server.reset();
        std::unique_ptr<Download> download = recorder.start(url(c.path));
        ASSERT_TRUE(download);
        const std::uint32_t identity = download->identity();
        if (c.until) {
            ASSERT_TRUE(waitUntil([&] { return c.until(identity); }));
        }
        // Not always 0: the stalled download has noted its Decide by now.
        const size_t eventsBefore = recorder.eventsOf(identity).size();
        download.reset();

        // Another download running to its end lets the loop go round well past
        // where a callback of the destroyed one would have come.
        const std::unique_ptr<Download> other = this->download(url("/feed.xml"));
        ASSERT_TRUE(other);
        EXPECT_EQ(recorder.endsOf(other->identity()), 1);
        EXPECT_EQ(recorder.eventsOf(identity).size(), eventsBefore);
        EXPECT_EQ(recorder.endsOf(identity), 0);
    }
}

TEST_F(DownloadTest, TellsTheServerWhoAsksAndWhatItUnderstands)
{
    const std::unique_ptr<Download> download = this->download(url("/_headers"));
    ASSERT_TRUE(download);
    ASSERT_EQ(recorder.events.back().kind, Event::Finish) << recorder.events.back().text;
    const std::string headers = readFile(download->destination());
    EXPECT_NE(headers.find("User-Agent: rssd/"), std::string::npos) << headers;
    // The search for gzip starts at this header, so a mention in an earlier one does not count.
    const auto acceptEncoding = headers.find("Accept-Encoding: ");
    ASSERT_NE(acceptEncoding, std::string::npos) << headers;
    EXPECT_NE(headers.find("gzip", acceptEncoding), std::string::npos) << headers;
}

// Uses TEST without the fixture, because the fixture's SetUp creates the application object whose
// absence is tested here.
TEST(DownloadWithoutApplication, IsAProgrammingError)
{
    // The folder need not exist, since start throws before a destination is chosen.
    Recorder recorder("/nonexistent");
    EXPECT_THROW(recorder.start("http://127.0.0.1:1/feed.xml"), std::logic_error);
}

} // namespace
