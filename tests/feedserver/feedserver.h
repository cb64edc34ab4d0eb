#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

// A loopback HTTP server for tests, demos and benchmarks. It serves the files
// under a root folder on 127.0.0.1 and misbehaves on request, through path
// prefixes that compose (each applies to the rest of the path):
//
//   /delay/<ms>/...     waits before answering (two minutes at most)
//   /status/<code>/...  answers with that status (the document as its body,
//                       when there is one and the status allows it)
//   /redirect/<n>/...   n redirects before the document
//   /redirect/loop/...  redirects to itself for ever
//   /redirect/to?url=U  one redirect to U, whatever it is
//   /cut/<bytes>/...    announces the whole length, closes after <bytes>
//   /stall/...          sends the headers and the first byte, then nothing
//                       until the client leaves (at most two minutes)
//   /dribble/<ms>/...   sends the body a byte every <ms> milliseconds
//   /gzip/...           the document gzip-compressed, with Content-Encoding
//   /validators/...     the document with an ETag (a quoted hash of the file)
//                       and a Last-Modified (the file's modification time);
//                       304 without a body when If-None-Match names that
//                       ETag or, without If-None-Match, when
//                       If-Modified-Since is no earlier than that time
//   /retry-after/<value>/<code>/...
//                       answers with status <code> and Retry-After: <value>
//   /permanent/<n>/...  n permanent redirects before the document: 308 while
//                       an even number is left, 301 while an odd one is
//   /header/<name>/<value>/...
//                       adds the response header "<name>: <value>", to
//                       redirects too
//
// Values are percent-decoded ("Wed,%2021%20Oct%202015%2007:28:00%20GMT") and
// cannot hold a "/".
//
//   /_headers           the request's headers, one "Name: value" a line
//   /_stats             {"requests": N, "maxConnections": M, "connections": C,
//                        "accepted": A, "notModified": U} (see Statistics)
//   /_reset             zeroes the counters
//
// Files are looked up under the root only; a path with a ".." segment is
// refused.
namespace feedserver {

struct Statistics {
    // Requests for documents (the /_ paths are not counted).
    std::uint64_t requests = 0;
    // Connections open at once: the most since the last reset, and now.
    int maxConnections = 0;
    int connections = 0;
    // Connections accepted since the last reset.
    std::uint64_t accepted = 0;
    // Requests answered with 304 Not Modified, among the requests.
    std::uint64_t notModified = 0;
};

// `when` in the preferred HTTP-date form ("Sun, 06 Nov 1994 08:49:37 GMT"),
// as Last-Modified has it.
std::string httpDate(std::time_t when);

class FeedServer {
public:
    explicit FeedServer(std::filesystem::path root);
    // Stops the server.
    ~FeedServer();
    FeedServer(const FeedServer&) = delete;
    FeedServer& operator=(const FeedServer&) = delete;

    // Listens on 127.0.0.1:port (0: any free port) and serves from a thread
    // of its own. False when the port cannot be had.
    bool start(int port = 0);
    // Ends what is in progress (delays and stalls too) and waits for it.
    void stop();

    int port() const;
    // "http://127.0.0.1:<port>" followed by path.
    std::string url(const std::string& path) const;

    Statistics statistics() const;
    int maxConnections() const;
    void reset();

private:
    class Implementation;
    std::unique_ptr<Implementation> _implementation;
};

} // namespace feedserver
