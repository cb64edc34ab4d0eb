#include "feedserver.h"

#include <httplib.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

namespace feedserver {

namespace {

using namespace std::chrono_literals;

// Enough threads that every connection of a busy client is served at once
// (cpp-httplib gives each connection a thread for its whole life).
constexpr size_t threadCount = 64;
// No delay or stall lasts longer.
constexpr std::chrono::milliseconds longestWait = 120s;
// One byte: enough for a client to have started the document, and little
// enough that its speed drops at once.
constexpr size_t stallBytes = 1;
// The content provider hands out at most this much per call and is called again for the rest.
constexpr size_t writeChunk = 16 * 1024;

// Totals shared by connection threads and callers, each access under the mutex. `connections` goes
// up and down with the open connections; the other numbers only grow until reset().
class Counters {
public:
    void request()
    {
        std::lock_guard lock(_mutex);
        ++_statistics.requests;
    }
    void notModified()
    {
        std::lock_guard lock(_mutex);
        ++_statistics.notModified;
    }
    void connectionOpened()
    {
        std::lock_guard lock(_mutex);
        ++_statistics.accepted;
        // The increment comes first, so the new connection counts towards the peak: with 3 open
        // and a peak of 3, both become 4.
        _statistics.maxConnections = std::max(_statistics.maxConnections, ++_statistics.connections);
    }
    void connectionClosed()
    {
        std::lock_guard lock(_mutex);
        --_statistics.connections;
    }
    void reset()
    {
        std::lock_guard lock(_mutex);
        _statistics.requests = 0;
        _statistics.accepted = 0;
        _statistics.notModified = 0;
        // Connections still open stay counted, because each will be subtracted when it closes. The
        // peak therefore restarts from them: with 2 open it becomes 2, not 0.
        _statistics.maxConnections = _statistics.connections;
    }
    Statistics statistics() const
    {
        std::lock_guard lock(_mutex);
        // The copy is made under the lock, so the numbers belong to one moment.
        return _statistics;
    }

private:
    mutable std::mutex _mutex;
    Statistics _statistics;
};

// cpp-httplib runs each accepted connection as one task, from accept to
// close: counting running tasks counts open connections.
class CountingTaskQueue : public httplib::TaskQueue {
public:
    explicit CountingTaskQueue(Counters& counters)
        : _pool(threadCount)
        , _counters(counters)
    {
    }

    void enqueue(std::function<void()> task) override
    {
        // Counted when a pool thread takes the task up, not when it is queued: a connection
        // waiting behind 64 busy ones does not show yet.
        _pool.enqueue([this, task = std::move(task)] {
            _counters.connectionOpened();
            task();
            _counters.connectionClosed();
        });
    }

    void shutdown() override { _pool.shutdown(); }

private:
    httplib::ThreadPool _pool;
    Counters& _counters;
};

// Empty segments are dropped, so "/gzip//a.rss/" gives "gzip" and "a.rss".
std::vector<std::string> splitPath(const std::string& path)
{
    std::vector<std::string> segments;
    std::string segment;
    std::istringstream stream(path);
    while (std::getline(stream, segment, '/')) {
        if (!segment.empty())
            segments.push_back(segment);
    }
    return segments;
}

// Joins the segments from `from` up to but excluding `to`, each with a slash before it. An empty
// range gives an empty string, which callers have to handle.
std::string joinPath(const std::vector<std::string>& segments, size_t from, size_t to)
{
    std::string path;
    for (size_t i = from; i < to && i < segments.size(); ++i)
        path += "/" + segments[i];
    return path;
}

// Whether `text` is a decimal number, which lands in `value`.
bool number(const std::string& text, unsigned long& value)
{
    // from_chars takes no leading blank or sign and reports overflow. Comparing `end` refuses
    // trailing text, but "12x" still leaves 12 in `value`, so callers may use it only after a true
    // result.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// The comparison is case-sensitive: ".XML" gets the general binary type.
std::string contentType(const std::filesystem::path& file)
{
    const std::string extension = file.extension().string();
    if (extension == ".rss")
        return "application/rss+xml";
    if (extension == ".atom")
        return "application/atom+xml";
    if (extension == ".rdf")
        return "application/rdf+xml";
    if (extension == ".xml")
        return "application/xml";
    if (extension == ".html" || extension == ".htm")
        return "text/html";
    if (extension == ".txt")
        return "text/plain";
    if (extension == ".json")
        return "application/json";
    return "application/octet-stream";
}

std::string gzipped(const std::string& data)
{
    z_stream stream {};
    // 15 + 16: the largest window, with a gzip wrapper.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib cannot compress");
    // deflateBound gives room for the worst case, which lets a single deflate call with Z_FINISH
    // do the whole job.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Released before the status is looked at, so the stream's memory is freed on the throwing
    // path too.
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw std::runtime_error("zlib cannot compress");
    return out;
}

// Indexed by tm_wday and tm_mon, so the order counts; parsedHttpDate also takes the month's number
// from its position.
constexpr const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Reads the form httpDate() writes, such as "Sun, 06 Nov 1994 08:49:37 GMT". The weekday is
// skipped without a check and is not among the six counted fields. Text of another form gives
// nullopt, and the caller then treats the document as changed.
std::optional<std::time_t> parsedHttpDate(const std::string& text)
{
    std::tm fields {};
    char month[4] = {};
    if (std::sscanf(text.c_str(), "%*3s, %2d %3s %4d %2d:%2d:%2d GMT", &fields.tm_mday, month, &fields.tm_year,
            &fields.tm_hour, &fields.tm_min, &fields.tm_sec)
        != 6)
        return std::nullopt;
    const auto found = std::find_if(
        std::begin(months), std::end(months), [&](const char* name) { return std::string_view(name) == month; });
    if (found == std::end(months))
        return std::nullopt;
    // std::tm counts months from 0 and years from 1900: Nov 1994 becomes 10 and 94. timegm reads
    // the fields as UTC, where mktime would apply the local time zone.
    fields.tm_mon = static_cast<int>(found - std::begin(months));
    fields.tm_year -= 1900;
    return timegm(&fields);
}

// FNV-1a: enough to tell test documents apart.
std::string entityTag(const std::string& content)
{
    std::uint64_t hash = 14695981039346656037u;
    for (const unsigned char byte : content)
        hash = (hash ^ byte) * 1099511628211u;
    char text[24];
    // The quotes are part of the tag, as in the header, so it can be compared with list entries
    // directly. 16 digits, 2 quotes and the closing zero take 19 of the 24 bytes.
    std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
    return text;
}

// Whether an If-None-Match list names `tag`, weakly compared.
bool namesEntityTag(const std::string& list, const std::string& tag)
{
    std::istringstream stream(list);
    std::string entry;
    while (std::getline(stream, entry, ',')) {
        // Trims blanks on both sides; an entry of blanks alone becomes empty and matches nothing.
        // The list `W/"ab", "cd"` is compared as `"ab"` and then `"cd"`.
        entry.erase(0, entry.find_first_not_of(" \t"));
        entry.erase(entry.find_last_not_of(" \t") + 1);
        if (entry.starts_with("W/"))
            entry.erase(0, 2);
        if (entry == "*" || entry == tag)
            return true;
    }
    return false;
}

// The server's end of the connection a request came on. cpp-httplib does not
// hand it to handlers; the ports name it.
int connectionSocket(int serverPort, int clientPort)
{
    std::error_code ignored;
    // The entries are named after the process's open descriptors. Those that are not sockets fail
    // getsockname and are passed over.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ignored)) {
        unsigned long descriptor = 0;
        if (!number(entry.path().filename().string(), descriptor))
            continue;
        const int socket = static_cast<int>(descriptor);
        sockaddr_in local {}, peer {};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localLength) != 0
            || local.sin_family != AF_INET || ntohs(local.sin_port) != serverPort)
            continue;
        // The listening socket has the same local port but no peer, so getpeername fails for it
        // and only an accepted connection can match.
        if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0
            && ntohs(peer.sin_port) == clientPort)
            return socket;
    }
    return -1;
}

// Asks without blocking, so holdStalled() can call it between its waits. A poll that reports
// nothing, or fails, counts as the client still being there.
bool clientLeft(int socket)
{
    pollfd watched {socket, POLLIN | POLLRDHUP, 0};
    if (::poll(&watched, 1, 0) <= 0)
        return false;
    if (watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))
        return true;
    char byte = 0;
    // A peek that returns 0 means the client has closed its side. Bytes that are waiting stay in
    // the socket for cpp-httplib to read.
    return ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// What the prefixes of a path ask for, once the delays and redirects are done.
struct Plan {
    int status = 200;
    // Body bytes to send before the connection closes; the announced length stays that of the
    // whole body.
    std::optional<size_t> cut;
    bool stall = false;
    // Milliseconds between the bytes of the body, one at a time.
    std::optional<std::chrono::milliseconds> dribble;
    bool gzip = false;
    bool validators = false;
    httplib::Headers headers;
    std::string document;
};

} // namespace

class FeedServer::Implementation {
public:
    explicit Implementation(std::filesystem::path root)
        : _root(std::move(root))
    {
    }

    bool start(int port)
    {
        // A set _server marks a started server. stop() clears it, after which start() may be
        // called again.
        if (_server)
            return false;
        _server = std::make_unique<httplib::Server>();
        // cpp-httplib takes ownership of the queue. The counters belong to this object and outlast
        // it.
        _server->new_task_queue = [this] { return new CountingTaskQueue(_counters); };
        // Not cpp-httplib's SO_REUSEPORT: a second server on a taken port must
        // fail, not share it.
        _listening = -1;
        _server->set_socket_options([this](int socket) {
            const int yes = 1;
            ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            _listening = socket;
        });
        // With a low limit cpp-httplib would close a reused connection sooner, and the client's
        // next request would raise the accepted count.
        _server->set_keep_alive_max_count(1000);
        // Headers and body go out in separate writes; Nagle would hold the
        // body back for a delayed acknowledgement.
        _server->set_tcp_nodelay(true);
        _server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            handle(request, response);
        });
        // Port 0 lets the system choose a free one. Both branches end in the bound port or -1, and
        // a failure drops the server so that start() can be tried again.
        _port = port == 0 ? _server->bind_to_any_port("127.0.0.1") : (_server->bind_to_port("127.0.0.1", port) ? port : -1);
        if (_port <= 0) {
            _server.reset();
            return false;
        }
        // cpp-httplib listens with a backlog of five: sixteen clients that
        // connect at once would see some connections dropped and retried a
        // second later. Listening again only widens the queue.
        if (_listening >= 0)
            ::listen(_listening, SOMAXCONN);
        {
            // Clears what an earlier stop() left, before any handler runs; otherwise every wait()
            // would end at once and delays would answer 503.
            std::lock_guard lock(_mutex);
            _stopping = false;
        }
        _thread = std::thread([this] { _server->listen_after_bind(); });
        // cpp-httplib ignores a stop that comes before its loop runs.
        for (int waited = 0; !_server->is_running() && waited < 10'000; ++waited)
            std::this_thread::sleep_for(1ms);
        return _server->is_running();
    }

    void stop()
    {
        // Makes a second call harmless, such as the destructor's after an explicit stop.
        if (!_server)
            return;
        {
            // The flag changes under the lock wait() holds while testing it, so a handler about to
            // sleep cannot miss the wake-up.
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        // Handlers in a delay or stall must wake first: the listening thread ends only after its
        // tasks do, and the join could otherwise last up to longestWait.
        _wake.notify_all();
        _server->stop();
        _thread.join();
        _server.reset();
    }

    int port() const { return _port; }
    Counters& counters() { return _counters; }
    const Counters& counters() const { return _counters; }

private:
    // Waits for `duration`; false when the server stops meanwhile.
    bool wait(std::chrono::milliseconds duration)
    {
        std::unique_lock lock(_mutex);
        // wait_for returns the predicate's value, so a stop that has already happened ends the
        // wait immediately.
        return !_wake.wait_for(lock, duration, [this] { return _stopping; });
    }

    void handle(const httplib::Request& request, httplib::Response& response)
    {
        // The three paths with an underscore are answered before request() is called, so looking
        // at the statistics does not raise the request count. Their connections are counted like
        // others.
        if (request.path == "/_stats") {
            const Statistics now = _counters.statistics();
            send(request, response, Plan {},
                "{\"requests\": " + std::to_string(now.requests) + ", \"maxConnections\": "
                    + std::to_string(now.maxConnections) + ", \"connections\": " + std::to_string(now.connections)
                    + ", \"accepted\": " + std::to_string(now.accepted)
                    + ", \"notModified\": " + std::to_string(now.notModified) + "}\n",
                "application/json");
            return;
        }
        if (request.path == "/_reset") {
            // The connection that carries this request is itself open, so the peak starts from at
            // least 1 here.
            _counters.reset();
            send(request, response, Plan {}, "{}\n", "application/json");
            return;
        }
        if (request.path == "/_headers") {
            std::string lines;
            for (const auto& [name, value] : request.headers) {
                // cpp-httplib adds these two itself; the client did not send them.
                if (name != "REMOTE_ADDR" && name != "REMOTE_PORT")
                    lines += name + ": " + value + "\n";
            }
            send(request, response, Plan {}, lines, "text/plain");
            return;
        }
        _counters.request();

        const std::vector<std::string> segments = splitPath(request.path);
        if (std::find(segments.begin(), segments.end(), "..") != segments.end()) {
            response.status = 403;
            return;
        }
        Plan plan;
        size_t at = 0;
        // Each known word with a fitting argument is consumed, and the first that does not fit
        // begins the document's path. "/delay/200/gzip/a.rss" waits 200 ms, asks for gzip and
        // names "/a.rss", while "/delay/a.rss" has no number and is looked up whole.
        while (at < segments.size()) {
            const std::string& word = segments[at];
            unsigned long argument = 0;
            const bool numbered = at + 1 < segments.size() && number(segments[at + 1], argument);
            if (word == "delay" && numbered) {
                // Waits here, while the path is still being read, so several delays add up, each
                // bounded on its own. A stop during the wait answers 503.
                if (!wait(std::min<std::chrono::milliseconds>(std::chrono::milliseconds(argument), longestWait))) {
                    response.status = 503;
                    return;
                }
                at += 2;
            } else if (word == "status" && numbered && argument >= 200 && argument <= 599) {
                plan.status = static_cast<int>(argument);
                at += 2;
            } else if (word == "redirect" && at + 1 < segments.size()) {
                const std::string& how = segments[at + 1];
                if (how == "to") {
                    redirect(response, plan, request.get_param_value("url"));
                    return;
                }
                if (how == "loop") {
                    // Points at the same path again, so a client that follows it never arrives.
                    redirect(response, plan, request.path);
                    return;
                }
                if (!numbered)
                    break;
                if (argument > 0) {
                    // The same path with one redirect fewer to go.
                    std::string next = joinPath(segments, 0, at);
                    // Words before the redirect are kept and act on every hop:
                    // "/gzip/redirect/2/a.rss" leads to "/gzip/redirect/1/a.rss", then to
                    // "/gzip/a.rss". "/redirect/1" leaves nothing, and "/" stands in.
                    if (argument > 1)
                        next += "/redirect/" + std::to_string(argument - 1);
                    next += joinPath(segments, at + 2, segments.size());
                    redirect(response, plan, next.empty() ? "/" : next);
                    return;
                }
                at += 2;
            } else if (word == "permanent" && numbered) {
                if (argument > 0) {
                    std::string next = joinPath(segments, 0, at);
                    if (argument > 1)
                        next += "/permanent/" + std::to_string(argument - 1);
                    next += joinPath(segments, at + 2, segments.size());
                    // The two permanent statuses alternate along the chain: "/permanent/3/a.rss"
                    // answers 301, then 308, then 301.
                    redirect(response, plan, next.empty() ? "/" : next, argument % 2 == 0 ? 308 : 301);
                    return;
                }
                at += 2;
            } else if (word == "retry-after" && at + 2 < segments.size() && number(segments[at + 2], argument)
                && argument >= 200 && argument <= 599) {
                // The header's value comes first and is passed on as text, the status second:
                // "/retry-after/120/503/a.rss" answers 503 with Retry-After: 120.
                plan.status = static_cast<int>(argument);
                plan.headers.emplace("Retry-After", segments[at + 1]);
                at += 3;
            } else if (word == "header" && at + 2 < segments.size()) {
                plan.headers.emplace(segments[at + 1], segments[at + 2]);
                at += 3;
            } else if (word == "validators") {
                plan.validators = true;
                at += 1;
            } else if (word == "cut" && numbered) {
                plan.cut = argument;
                at += 2;
            } else if (word == "stall") {
                plan.stall = true;
                at += 1;
            } else if (word == "dribble" && numbered) {
                plan.dribble = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(argument), longestWait);
                at += 2;
            } else if (word == "gzip") {
                plan.gzip = true;
                at += 1;
            } else {
                break;
            }
        }

        const std::optional<std::filesystem::path> file = lookUp(joinPath(segments, at, segments.size()));
        if (!file) {
            // Without a document a planned status still gets a short text body, so "/status/500"
            // works alone. With no planned status the answer is 404.
            response.status = plan.status == 200 ? 404 : plan.status;
            if (plan.status != 200)
                send(request, response, plan, "status " + std::to_string(plan.status) + "\n", "text/plain");
            return;
        }
        std::ifstream stream(*file, std::ios::binary);
        std::string body((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        // Validators apply to plain 200 answers only. The tag comes from the document as stored,
        // so gzip does not change it.
        if (plan.validators && plan.status == 200 && validate(request, response, *file, body))
            return;
        send(request, response, plan, std::move(body), contentType(*file));
    }

    // Adds the validators of `file`; true when those of the request show
    // that the client has it already, and the answer is 304.
    bool validate(const httplib::Request& request, httplib::Response& response, const std::filesystem::path& file,
        const std::string& content)
    {
        struct stat status {};
        // A document whose time cannot be read is sent in full, without validators.
        if (::stat(file.c_str(), &status) != 0)
            return false;
        const std::string tag = entityTag(content);
        // Set before the comparison, so that the 200 and the 304 both carry them.
        response.set_header("ETag", tag);
        response.set_header("Last-Modified", httpDate(status.st_mtime));
        // If-None-Match, when present, decides alone.
        bool unchanged = false;
        if (request.has_header("If-None-Match")) {
            unchanged = namesEntityTag(request.get_header_value("If-None-Match"), tag);
        } else if (request.has_header("If-Modified-Since")) {
            const std::optional<std::time_t> since = parsedHttpDate(request.get_header_value("If-Modified-Since"));
            // Both sides are whole seconds, so a client that returns the Last-Modified it was
            // given compares equal and counts as up to date.
            unchanged = since && *since >= status.st_mtime;
        }
        if (!unchanged)
            return false;
        response.status = 304;
        _counters.notModified();
        return true;
    }

    // The regular file under the root that `path` names, if any; never one
    // outside it, also not through a symbolic link.
    std::optional<std::filesystem::path> lookUp(const std::string& path) const
    {
        std::error_code error;
        // Both paths are resolved through their symbolic links before they are compared; a missing
        // file shows up as an error here, not as an exception.
        const std::filesystem::path root = std::filesystem::canonical(_root, error);
        if (error || path.empty())
            return std::nullopt;
        // The leading slash has to go: appending an absolute path to `root` would replace it.
        const std::filesystem::path file = std::filesystem::canonical(root / path.substr(1), error);
        if (error || !std::filesystem::is_regular_file(file, error))
            return std::nullopt;
        // With root "/srv", "/srv/a.rss" gives "a.rss", while a link leading to "/etc/x" gives
        // "../etc/x" and is refused.
        const std::filesystem::path inside = file.lexically_relative(root);
        if (inside.empty() || *inside.begin() == "..")
            return std::nullopt;
        return file;
    }

    // Of the plan only the headers collected so far are used; a status, cut or gzip waits for the
    // request that reaches the document.
    static void redirect(httplib::Response& response, const Plan& plan, const std::string& location, int status = 302)
    {
        for (const auto& [name, value] : plan.headers)
            response.set_header(name, value);
        response.set_redirect(location, status);
    }

    void send(const httplib::Request& request, httplib::Response& response, const Plan& plan, std::string body,
        const std::string& type)
    {
        response.status = plan.status;
        for (const auto& [name, value] : plan.headers)
            response.set_header(name, value);
        // These have no body, whatever the document.
        if (plan.status == 204 || plan.status == 304)
            return;
        if (plan.gzip) {
            // Compressed before the limit is worked out, so a cut counts compressed bytes.
            body = gzipped(body);
            response.set_header("Content-Encoding", "gzip");
        }
        if (body.empty()) {
            response.set_header("Content-Type", type);
            return;
        }
        // A content provider of fixed length: cpp-httplib compresses bodies on
        // its own otherwise, and could not cut or stall them.
        const auto data = std::make_shared<const std::string>(std::move(body));
        // For 5000 bytes, a cut of 1000 gives 1000 and a cut of 9000 gives 5000. A stall gives 1,
        // whatever the cut.
        const size_t limit = plan.stall ? std::min(stallBytes, data->size())
                                        : std::min(plan.cut.value_or(data->size()), data->size());
        const bool stall = plan.stall;
        const auto dribble = plan.dribble;
        const int clientPort = request.remote_port;
        // The full size is announced even when less will be sent, so the client can tell that the
        // body broke off. cpp-httplib calls the provider with a growing offset until that size is
        // reached.
        response.set_content_provider(data->size(), type,
            [this, data, limit, stall, dribble, clientPort](size_t offset, size_t, httplib::DataSink& sink) {
                // The pause comes before each byte, the first included. A stop during it returns
                // false and ends the body.
                if (offset < limit && dribble)
                    return wait(*dribble) && sink.write(data->data() + offset, 1);
                // 40000 bytes go out as 16384, 16384 and 7232; the smaller of the two bounds keeps
                // the last piece within the limit.
                if (offset < limit)
                    return sink.write(data->data() + offset, std::min(writeChunk, limit - offset));
                if (stall)
                    holdStalled(clientPort);
                // Ending the provider early closes the connection.
                return false;
            });
    }

    // Sends nothing until the client leaves, the server stops or the bound
    // passes.
    void holdStalled(int clientPort)
    {
        const int socket = connectionSocket(_port, clientPort);
        const auto deadline = std::chrono::steady_clock::now() + longestWait;
        while (std::chrono::steady_clock::now() < deadline) {
            // Each round notices a stop at once and a departed client within about 100 ms. If the
            // socket was not found, only a stop or the deadline ends the loop.
            if (!wait(100ms))
                return;
            if (socket >= 0 && clientLeft(socket))
                return;
        }
    }

    const std::filesystem::path _root;
    // Not cleared by start(), so the totals carry over a restart until reset() is called.
    Counters _counters;
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;
    int _listening = -1;
    // Guards _stopping, the condition _wake is used with.
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
};

FeedServer::FeedServer(std::filesystem::path root)
    : _implementation(std::make_unique<Implementation>(std::move(root)))
{
}

// The listening thread has to be joined first: destroying a joinable std::thread ends the program.
FeedServer::~FeedServer()
{
    stop();
}

bool FeedServer::start(int port)
{
    return _implementation->start(port);
}

void FeedServer::stop()
{
    _implementation->stop();
}

int FeedServer::port() const
{
    return _implementation->port();
}

// `path` brings its own leading slash. The port is known only after a successful start(), above
// all when 0 was asked for.
std::string FeedServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port()) + path;
}

Statistics FeedServer::statistics() const
{
    return _implementation->counters().statistics();
}

int FeedServer::maxConnections() const
{
    return statistics().maxConnections;
}

void FeedServer::reset()
{
    _implementation->counters().reset();
}

// The inverse of parsedHttpDate: 0 gives "Thu, 01 Jan 1970 00:00:00 GMT". The names come from the
// tables because those of strftime follow the locale, and gmtime_r fills a local where gmtime
// would share one buffer between handler threads.
std::string httpDate(std::time_t when)
{
    std::tm fields {};
    gmtime_r(&when, &fields);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", weekdays[fields.tm_wday], fields.tm_mday,
        months[fields.tm_mon], fields.tm_year + 1900, fields.tm_hour, fields.tm_min, fields.tm_sec);
    return text;
}

} // namespace feedserver
