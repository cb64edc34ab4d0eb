/*
 * Starts a server on fresh temporary folders for each test and drives it over real loopback
 * connections, comparing status, body and headers with what the path asks for. The earlier tests
 * talk to the server object inside the test process; the last two launch the separate program and
 * judge it by its exit status, output and port file. The counters belong to one server object, so
 * earlier requests in a test count towards the numbers it expects.
 */
#include "feedserver.h"

#include "support/temporaryfolder.h"

#include <httplib.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

extern char** environ;

namespace {

using namespace std::chrono_literals;

const std::string feed = "<rss version=\"2.0\"><channel><title>Loopback</title></channel></rss>\n";

std::string readFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

class FeedServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ofstream(root / "feed.xml") << feed;
        std::ofstream(root / "feed.rss") << feed;
        std::ofstream(root / "empty.atom");
        std::ofstream(outside / "secret.xml") << "secret";
        std::filesystem::create_symlink(outside / "secret.xml", root / "link-out.xml");
        ASSERT_TRUE(server.start());
    }

    TemporaryFolder root;
    TemporaryFolder outside;
    // Declared after the folders: members are built in order and destroyed in reverse, so
    // root.path() exists here and the server ends before its folder goes.
    feedserver::FeedServer server {root.path()};
};

TEST_F(FeedServerTest, ServesAndMisbehavesByPath)
{
    // A body of nullopt is not checked, whereas an empty string demands an empty body. The default
    // header has an empty name, which skips the header check.
    struct Case {
        std::string path;
        int status;
        std::optional<std::string> body;
        std::pair<std::string, std::string> header = {};
    };
    const Case cases[] = {
        {"/feed.xml", 200, feed, {"Content-Type", "application/xml"}},
        {"/feed.rss", 200, feed, {"Content-Type", "application/rss+xml"}},
        {"/empty.atom", 200, "", {"Content-Length", "0"}},
        {"/missing.xml", 404, std::nullopt},
        {"/", 404, std::nullopt},
        {"/../feed.xml", 403, std::nullopt},
        {"/%2e%2e/feed.xml", 403, std::nullopt},
        {"/link-out.xml", 404, std::nullopt},
        {"/status/418/feed.xml", 418, feed},
        {"/status/503/", 503, "status 503\n"},
        {"/delay/20/feed.xml", 200, feed},
        {"/redirect/2/feed.xml", 302, std::nullopt, {"Location", "/redirect/1/feed.xml"}},
        {"/redirect/1/feed.xml", 302, std::nullopt, {"Location", "/feed.xml"}},
        {"/redirect/0/feed.xml", 200, feed},
        {"/delay/5/redirect/1/gzip/feed.xml", 302, std::nullopt, {"Location", "/delay/5/gzip/feed.xml"}},
        {"/redirect/loop/feed.xml", 302, std::nullopt, {"Location", "/redirect/loop/feed.xml"}},
        {"/redirect/to?url=file:///etc/passwd", 302, std::nullopt, {"Location", "file:///etc/passwd"}},
        {"/gzip/feed.xml", 200, std::nullopt, {"Content-Encoding", "gzip"}},
        {"/cut/1000/feed.xml", 200, feed},
        {"/permanent/2/feed.xml", 308, std::nullopt, {"Location", "/permanent/1/feed.xml"}},
        {"/gzip/permanent/1/feed.xml", 301, std::nullopt, {"Location", "/gzip/feed.xml"}},
        {"/retry-after/120/503/feed.xml", 503, feed, {"Retry-After", "120"}},
        {"/retry-after/Wed,%2021%20Oct%202015%2007:28:00%20GMT/429/", 429, "status 429\n",
            {"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}},
        {"/header/ETag/%22v1%22/feed.xml", 200, feed, {"ETag", "\"v1\""}},
        {"/header/ETag/%22v1%22/redirect/to?url=/feed.xml", 302, std::nullopt, {"ETag", "\"v1\""}},
        {"/status/304/feed.xml", 304, "", {"Content-Length", "0"}},
    };
    httplib::Client client("127.0.0.1", server.port());
    // Bodies stay as sent. The client also leaves redirects alone unless told to follow them, so
    // the 301, 302 and 308 answers themselves reach the checks.
    client.set_decompress(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const httplib::Result result = client.Get(c.path);
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, c.status);
        if (c.body) {
            EXPECT_EQ(result->body, *c.body);
        }
        if (!c.header.first.empty()) {
            EXPECT_EQ(result->get_header_value(c.header.first), c.header.second);
        }
    }
}

TEST_F(FeedServerTest, GzipBodiesAreCompressedDocuments)
{
    httplib::Client client("127.0.0.1", server.port());
    const httplib::Result result = client.Get("/gzip/feed.xml");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, feed);
}

TEST_F(FeedServerTest, CutAndStalledResponsesNeverComplete)
{
    httplib::Client client("127.0.0.1", server.port());
    // Bounds the stalled request, which the server would otherwise hold for up to two minutes. The
    // cut ones fail sooner, as the connection closes before the announced 68 bytes have come.
    client.set_read_timeout(1s);
    EXPECT_FALSE(client.Get("/cut/10/feed.xml"));
    EXPECT_FALSE(client.Get("/cut/0/feed.xml"));
    EXPECT_FALSE(client.Get("/stall/feed.xml"));
}

TEST_F(FeedServerTest, CountsRequestsAndConnections)
{
    // Three clients that keep their connections open.
    std::vector<std::unique_ptr<httplib::Client>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", server.port()));
        clients.back()->set_keep_alive(true);
        ASSERT_TRUE(clients.back()->Get("/feed.xml"));
        // A 404 counts as a request too, and travels over the connection the first request opened:
        // three clients with two requests each give 6 requests but 3 accepted connections.
        ASSERT_TRUE(clients.back()->Get("/missing.xml"));
    }
    feedserver::Statistics seen = server.statistics();
    EXPECT_EQ(seen.requests, 6u);
    EXPECT_EQ(seen.accepted, 3u);
    EXPECT_EQ(seen.connections, 3);
    EXPECT_EQ(seen.maxConnections, 3);

    clients.clear();
    // The server notices closed sockets in its own time, so this polls for up to 500 times 10 ms,
    // five seconds. A connection still open at the reset could show up in the counts expected
    // below.
    for (int waited = 0; server.statistics().connections > 0 && waited < 500; ++waited)
        std::this_thread::sleep_for(10ms);
    server.reset();
    httplib::Client asking("127.0.0.1", server.port());
    const httplib::Result stats = asking.Get("/_stats");
    ASSERT_TRUE(stats);
    // The asking connection is the one open now.
    EXPECT_EQ(stats->body,
        "{\"requests\": 0, \"maxConnections\": 1, \"connections\": 1, \"accepted\": 1, \"notModified\": 0}\n");
    EXPECT_EQ(stats->get_header_value("Content-Type"), "application/json");
}

TEST_F(FeedServerTest, AnswersConditionalRequests)
{
    httplib::Client client("127.0.0.1", server.port());
    const httplib::Result plain = client.Get("/validators/feed.xml");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 200);
    EXPECT_EQ(plain->body, feed);
    const std::string tag = plain->get_header_value("ETag");
    const std::string date = plain->get_header_value("Last-Modified");
    ASSERT_EQ(tag.size(), 18u) << tag;
    EXPECT_EQ(tag.front(), '"');
    EXPECT_EQ(tag.back(), '"');
    EXPECT_TRUE(date.ends_with(" GMT")) << date;
    EXPECT_EQ(feedserver::httpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");

    struct Case {
        const char* name;
        httplib::Headers headers;
        int status;
    };
    // A tag matches inside a list and with the weak prefix W/. When If-None-Match is present the
    // date is not consulted, so the fourth row gives 200 although its date alone would give 304. A
    // date that cannot be parsed counts as no condition.
    const Case cases[] = {
        {"the same tag", {{"If-None-Match", tag}}, 304},
        {"the tag weakly, in a list", {{"If-None-Match", "\"other\", W/" + tag}}, 304},
        {"another tag", {{"If-None-Match", "\"other\""}}, 200},
        {"another tag, the same date", {{"If-None-Match", "\"other\""}, {"If-Modified-Since", date}}, 200},
        {"the same date", {{"If-Modified-Since", date}}, 304},
        {"a later date", {{"If-Modified-Since", "Fri, 01 Jan 2100 00:00:00 GMT"}}, 304},
        {"an earlier date", {{"If-Modified-Since", "Sat, 01 Jan 2000 00:00:00 GMT"}}, 200},
        {"no date", {{"If-Modified-Since", "yesterday"}}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const httplib::Result result = client.Get("/validators/feed.xml", c.headers);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->body, c.status == 304 ? "" : feed);
        EXPECT_EQ(result->get_header_value("ETag"), tag);
    }
    // The rows expecting 304: the same tag, the weak tag in a list, the same date and the later
    // date.
    EXPECT_EQ(server.statistics().notModified, 4u);
}

TEST_F(FeedServerTest, EchoesTheRequestHeaders)
{
    httplib::Client client("127.0.0.1", server.port());
    const httplib::Result result = client.Get("/_headers", {{"User-Agent", "probe/1"}});
    ASSERT_TRUE(result);
    EXPECT_NE(result->body.find("User-Agent: probe/1\n"), std::string::npos) << result->body;
    EXPECT_EQ(result->body.find("REMOTE_"), std::string::npos) << result->body;
}

// The program: runs it with `arguments`, standard output to `output`.
pid_t spawn(const std::vector<std::string>& arguments, const std::string& output)
{
    std::vector<char*> argv;
    std::string program = FEEDSERVER_PROGRAM;
    argv.push_back(program.data());
    // posix_spawn wants writable char pointers, so argv points into these copies; they must stay
    // alive and unmoved until the call returns.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// Blocks until the child ends and reaps it. A child killed by a signal yields -1, so it cannot
// pass for one that exited with 0.
int exitStatus(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(FeedServerTest, ProgramServesUntilTerminated)
{
    const std::string portFile = outside / "port";
    const std::string output = outside / "output";
    const pid_t child = spawn({"--root", root.path().string(), "--port-file", portFile}, output);
    ASSERT_GT(child, 0);
    // The program renames the finished file into place, so its existence means the port can be
    // read. Gives up after 1000 times 10 ms, ten seconds; a missing file then reads as empty and
    // the port as 0.
    for (int waited = 0; !std::filesystem::exists(portFile) && waited < 1000; ++waited)
        std::this_thread::sleep_for(10ms);
    const int port = std::atoi(readFile(portFile).c_str());
    ASSERT_GT(port, 0);

    httplib::Client client("127.0.0.1", port);
    const httplib::Result result = client.Get("/feed.xml");
    ::kill(child, SIGTERM);
    // The program blocks SIGTERM and takes it with sigwait, then returns 0 from main; dying of the
    // signal would give -1 here. The request's result is checked after this, so a failed request
    // does not leave the child running.
    EXPECT_EQ(exitStatus(child), 0);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, feed);
    EXPECT_EQ(readFile(output), "listening on http://127.0.0.1:" + std::to_string(port) + "\n");
}

TEST_F(FeedServerTest, ProgramRefusesWhatItCannotDo)
{
    const std::string output = outside / "output";
    const std::string dir = root.path().string();
    // The fixture's server holds this port, so a second listener must fail. That is the one case
    // below that gets past the argument checks and ends with 1.
    const std::string taken = std::to_string(server.port());
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    // In order: no root, an option without its value, a port but no root, a port std::stoi
    // rejects, one above 65535, an unknown option, a port in use.
    const Case cases[] = {
        {{}, 2},
        {{"--root"}, 2},
        {{"--port", "80"}, 2},
        {{"--root", dir, "--port", "http"}, 2},
        {{"--root", dir, "--port", "70000"}, 2},
        {{"--root", dir, "--colour", "blue"}, 2},
        {{"--root", dir, "--port", taken}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const pid_t child = spawn(c.arguments, output);
        ASSERT_GT(child, 0);
        EXPECT_EQ(exitStatus(child), c.status);
    }
}

} // namespace
