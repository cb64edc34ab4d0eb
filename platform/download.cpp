/*
 * Fetches a URL with libcurl and streams the body to a file that the delegate chooses. `Download`
 * is a thin handle; its `Transfer` owns the curl handle, the open file and the state that
 * libcurl's callbacks and the event loop share. The first body bytes are held in memory while
 * `CurlMulti` is asked for attention outside libcurl; then the delegate names a path, the held
 * bytes are flushed and later ones go straight to disk. `curlTransferDidEnd` turns the result and
 * HTTP status into one final delegate call. A delegate may destroy the download from inside its
 * callbacks, so code that runs after such a call must check `_alive` first.
 */
#include "platform/download.h"

#include "platform/curlmulti.h"

#include <QCryptographicHash>
#include <QMetaObject>
#include <QPointer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

#ifndef CORVANE_VERSION
#error "CORVANE_VERSION must name the project version"
#endif

namespace platform {

namespace {

constexpr long maximumRedirects = 10;
constexpr char userAgent[] = "rssd/" CORVANE_VERSION;

// Incremented before use, so the first download gets 1.
std::atomic<std::uint32_t> lastIdentity {0};
// Each `Transfer` copies this when it is constructed, so a change does not reach downloads already
// under way.
DownloadLimits currentLimits;

#ifdef CURL_WRITEFUNC_ERROR
constexpr size_t writeError = CURL_WRITEFUNC_ERROR;
#else
// Returning fewer bytes than were offered also makes libcurl fail with `CURLE_WRITE_ERROR`, so 0
// does the same work for a chunk that is not empty.
constexpr size_t writeError = 0;
#endif

// How much of an error page is read before its connection is given up.
constexpr std::int64_t maximumErrorPage = 1024 * 1024;
// Longer validators are no real server's, and no server needs a longer wait.
constexpr size_t longestValidator = 1024;
// Caps both forms of Retry-After: 172800 seconds becomes 86400.
constexpr std::chrono::seconds longestRetryAfter = std::chrono::hours(24);
// A reason phrase longer than this is cut, for the status column.
constexpr size_t longestReasonPhrase = 60;

struct HeaderListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListFree>;

// Frees the URL handle on every return path of `parsedUrl`. A copy would free the same handle
// twice, so keep it a plain local.
struct UrlHandle {
    CURLU* handle = curl_url();
    ~UrlHandle() { curl_url_cleanup(handle); }
};

// The URL libcurl will fetch for `text`, or empty when the text is none.
std::string parsedUrl(const std::string& text, std::string* lastSegment = nullptr)
{
    UrlHandle url;
    // With flags 0 libcurl does not guess a scheme, so "example/feed" is refused and the caller
    // sees an empty string.
    if (!url.handle || text.empty() || curl_url_set(url.handle, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return {};
    std::string answer;
    char* part = nullptr;
    if (curl_url_get(url.handle, CURLUPART_URL, &part, 0) == CURLUE_OK)
        answer = part;
    curl_free(part);
    part = nullptr;
    // The path is decoded before it is split, so an encoded slash separates too: "/a/b%2Fc.xml"
    // becomes "/a/b/c.xml" and gives "c.xml". If the path cannot be decoded, `lastSegment` keeps
    // the value it came with.
    if (lastSegment && curl_url_get(url.handle, CURLUPART_PATH, &part, CURLU_URLDECODE) == CURLUE_OK) {
        // The view points into memory that `curl_free` releases below, so the segment has to be
        // copied out before that.
        const std::string_view path(part);
        *lastSegment = path.substr(path.rfind('/') + 1);
    }
    curl_free(part);
    return answer;
}

// Keeps a suggested name to one harmless path component.
std::string safeFilename(std::string name)
{
    // Backslashes count as separators too, so "a\b.xml" is cut to "b.xml". A name that ends in a
    // separator becomes empty.
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // Zero bytes go before the dot check; otherwise a dot, a zero byte and a dot would pass it and
    // turn into ".." afterwards.
    std::erase(name, '\0');
    // An empty answer means that no usable name was left; `suggestedFilename` then falls back to
    // its default.
    if (name == "." || name == "..")
        return {};
    return name;
}

// Uses MiB for exact multiples alone, so that a message never states a rounded limit: 33554432
// gives "32 MiB", 1572864 gives "1572864 bytes".
std::string sizeText(std::int64_t bytes)
{
    constexpr std::int64_t mebibyte = 1024 * 1024;
    if (bytes >= mebibyte && bytes % mebibyte == 0)
        return std::to_string(bytes / mebibyte) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// Takes milliseconds so that both limits fit, since seconds convert implicitly: 30000 gives "30
// s", 1500 gives "1500 ms".
std::string durationText(std::chrono::milliseconds duration)
{
    if (duration.count() % 1000 == 0)
        return std::to_string(duration.count() / 1000) + " s";
    return std::to_string(duration.count()) + " ms";
}

// True for printable ASCII, and also for empty text, so callers that need content must check for
// it themselves. The unsigned parameter makes bytes above 0x7e compare as large values instead of
// negative ones.
bool printable(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x20 && c <= 0x7e; });
}

// Whether a validator may go into a request header as it is: whatever a
// server sent, it must not be able to add headers of its own.
bool sendable(std::string_view validator)
{
    // `printable` excludes CR and LF, which is what keeps a value on its own header line. The same
    // test is applied when a validator arrives and again when a request supplies one.
    return !validator.empty() && validator.size() <= longestValidator && printable(validator);
}

// The result is a view into the argument's storage, so it must not outlive that storage.
std::string_view trimmed(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

// Header names differ in case between servers, and HTTP/2 sends them in lower case, so "etag" has
// to match "ETag". The four-iterator form of `std::equal` also rejects names of different length.
bool sameName(std::string_view name, std::string_view expected)
{
    return std::equal(name.begin(), name.end(), expected.begin(), expected.end(),
        [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

// Retry-After: delta-seconds or an HTTP-date.
std::optional<std::chrono::seconds> retryDelay(std::string_view value)
{
    std::int64_t seconds = 0;
    // The digits-only test decides which form is parsed. An empty value goes on to the date
    // parser, which rejects it.
    if (!value.empty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        // All digits: too many of them is merely a long time.
        if (error == std::errc::result_out_of_range)
            seconds = longestRetryAfter.count();
    } else {
        // The copy gives `curl_getdate` the terminating zero that a `string_view` does not
        // promise.
        const std::time_t when = curl_getdate(std::string(value).c_str(), nullptr);
        if (when == -1)
            return std::nullopt;
        // A date becomes a delay by the local clock: a date 90 seconds ahead gives 90.
        seconds = static_cast<std::int64_t>(when) - static_cast<std::int64_t>(std::time(nullptr));
    }
    // Zero and dates already past count as no delay, so a value that is returned lies between 1
    // second and `longestRetryAfter`.
    if (seconds <= 0)
        return std::nullopt;
    return std::min(std::chrono::seconds(seconds), longestRetryAfter);
}

// For servers that send no reason phrase (every HTTP/2 one).
std::string_view standardPhrase(long status)
{
    struct Phrase {
        long status;
        std::string_view text;
    };
    // Holds no 2xx entries because `statusFailure`, the one caller, describes statuses that end a
    // download as failed.
    static constexpr Phrase phrases[] = {
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {408, "Request Timeout"},
        {410, "Gone"},
        {429, "Too Many Requests"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    };
    const auto found = std::find_if(
        std::begin(phrases), std::end(phrases), [status](const Phrase& phrase) { return phrase.status == status; });
    return found == std::end(phrases) ? std::string_view() : found->text;
}

// What went wrong: the sentence for the Error, and the few words for the
// status column.
struct Failure {
    std::string description;
    std::string reason;
};

} // namespace

// One download's whole state. `_stage` moves from Running through Deciding and Writing to Ended,
// and may jump to Ended from any of the others. The libcurl callbacks `receive` and
// `receiveHeader` just record and buffer; calls to the delegate come from the two `curlTransfer`
// methods, from `endWithFailure` and from `chooseDestination`. After any of these calls the object
// may be gone.
class Download::Transfer final : public CurlTransfer {
public:
    Transfer(std::string url, DownloadDelegate& delegate)
        : _url(std::move(url))
        , _delegate(delegate)
        , _identity(++lastIdentity)
        , _limits(currentLimits)
    {
    }

    // Order matters: `_alive` is cleared first for callers further up the stack, and the handle
    // leaves the multi before `curl_easy_cleanup`, as libcurl requires. `_multi` is a `QPointer`,
    // so it reads null if the multi was destroyed earlier.
    ~Transfer() override
    {
        *_alive = false;
        if (_multi)
            _multi->remove(_easy, *this);
        if (_file >= 0)
            ::close(_file);
        if (_easy)
            curl_easy_cleanup(_easy);
    }

    // Separate from the constructor because it needs the finished `Download`, which delegate calls
    // receive as their argument. `location` is the parsed URL that is fetched, while `_url` keeps
    // the caller's text for messages.
    void begin(Download& owner, CurlMulti& multi, const std::string& location, const DownloadRequest& request)
    {
        _owner = &owner;
        _multi = &multi;
        _easy = curl_easy_init();
        if (!_easy || !configure(location, request) || !multi.add(_easy, *this)) {
            // Still never from inside start.
            QMetaObject::invokeMethod(
                &multi,
                [this, alive = _alive] {
                    if (*alive)
                        endWithFailure({"the download could not be set up", "could not start"});
                },
                Qt::QueuedConnection);
        }
    }

    // Merely records the choice. It takes effect when `chooseDestination` reads it straight after
    // the delegate returns, so a later call does not move a file that is already open.
    void setDestination(const std::string& path, bool allowOverwrite)
    {
        _destination = path;
        _allowOverwrite = allowOverwrite;
    }

    void curlTransferNeedsAttention() override
    {
        // The request may be served late: if `curlTransferDidEnd` ran first, it has already chosen
        // the destination or ended the download, and the delegate must not be asked twice.
        if (_stage != Stage::Running)
            return;
        // On false the object may already be destroyed, so return without touching a member.
        if (!chooseDestination())
            return;
        if (!writePending())
            endWithFailure(writeProblem());
    }

    void curlTransferDidEnd(CURLcode result) override
    {
        if (_stage == Stage::Ended)
            return;
        const long status = responseStatus();
        // The status is checked before the curl result. `receive` aborts an oversized error page
        // with a write error, and the server's 404 or 503 says more than that.
        if (status >= 400) {
            endWithFailure(statusFailure(status));
            return;
        }
        if (result != CURLE_OK) {
            endWithFailure(describe(result));
            return;
        }
        // A 304 is a success only as the answer to a validator that was really sent; without one
        // it falls through to the next check and fails.
        if (status == 304 && _validatorsSent) {
            _stage = Stage::Ended;
            _delegate.downloadDidFinishUnchanged(*_owner);
            return;
        }
        if (status < 200 || status >= 300) {
            endWithFailure(statusFailure(status));
            return;
        }
        // An empty document still gets its (empty) file.
        if (_stage != Stage::Writing && !chooseDestination())
            return;
        if (!writePending()) {
            endWithFailure(writeProblem());
            return;
        }
        // Taking the descriptor out of `_file` first keeps `endWithFailure` and the destructor
        // from closing it a second time.
        const int file = std::exchange(_file, -1);
        // Some file systems report a failed write only on close, so the file does not count as
        // complete until this succeeds.
        if (::close(file) != 0) {
            _writeErrno = errno;
            _problem = Problem::WriteFailed;
            endWithFailure(writeProblem());
            return;
        }
        // Set on success alone; before that and after a failure `bodyDigest` is empty. The text is
        // 64 hex digits for the 256-bit hash.
        _bodyDigest = _digest.result().toHex().toStdString();
        _stage = Stage::Ended;
        _delegate.downloadDidFinish(*_owner);
    }

    const std::string& url() const { return _url; }
    const std::string& destination() const { return _destination; }
    std::uint32_t identity() const { return _identity; }

    long httpStatus() const { return responseStatus(); }
    const std::optional<std::string>& entityTag() const { return _response.entityTag; }
    const std::optional<std::string>& lastModified() const { return _response.lastModified; }
    std::optional<std::chrono::seconds> retryAfter() const { return _response.retryAfter; }
    const std::optional<std::string>& permanentLocation() const { return _permanentLocation; }
    const std::string& bodyDigest() const { return _bodyDigest; }
    const std::string& failureReason() const { return _failureReason; }
    // Lets the default `downloadDidFinishUnchanged` supply a reason, as that path does not pass
    // through `endWithFailure`.
    void setFailureReason(std::string reason) { _failureReason = std::move(reason); }

    // Where the redirects that were followed ended.
    std::string effectiveURL() const
    {
        // libcurl owns this string, so it is copied. Without a handle the caller's own text is the
        // answer.
        const char* effective = nullptr;
        if (_easy)
            curl_easy_getinfo(_easy, CURLINFO_EFFECTIVE_URL, &effective);
        return effective ? std::string(effective) : _url;
    }

private:
    // While Deciding, the delegate is being asked and `receive` keeps buffering. Writing implies
    // that `_file` is open, so `receive` may write directly.
    enum class Stage { Running, Deciding, Writing, Ended };
    enum class Problem { None, TooLarge, WriteFailed };
    // Where the header lines of the response being read have got to.
    enum class Headers { None, Fields, Interim, Over };
    enum class Field { Other, EntityTag, LastModified, RetryAfter };

    // What one response said of itself.
    struct Response {
        long status = 0;
        std::string reasonPhrase;
        std::optional<std::string> entityTag;
        std::optional<std::string> lastModified;
        std::optional<std::chrono::seconds> retryAfter;
    };

    bool configure(const std::string& location, const DownloadRequest& request)
    {
        CURLcode status = CURLE_OK;
        // Keeps the first error and skips the later options, so a single check at the end covers
        // them all.
        const auto set = [&](CURLoption option, auto value) {
            if (status == CURLE_OK)
                status = curl_easy_setopt(_easy, option, value);
        };
        set(CURLOPT_URL, location.c_str());
        set(CURLOPT_ERRORBUFFER, _errorText);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_WRITEFUNCTION, &Transfer::bodyCallback);
        set(CURLOPT_WRITEDATA, this);
        set(CURLOPT_HEADERFUNCTION, &Transfer::headerCallback);
        set(CURLOPT_HEADERDATA, this);
        // A proxy's answer to CONNECT is no response of the server's.
        set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        // Feeds are web documents: nothing else may be reached, even through
        // a redirect (file:// would read local files).
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, maximumRedirects);
        set(CURLOPT_ACCEPT_ENCODING, "");
        set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
        set(CURLOPT_USERAGENT, userAgent);
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(_limits.connectTimeout.count()));
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(_limits.stallTime.count()));
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(_limits.maximumSize));

        // An absent or unsendable validator is left out and the request goes ahead without it. If
        // neither is sent, `_validatorsSent` stays false and a 304 is treated as a failure.
        const std::pair<std::string_view, const std::optional<std::string>&> validators[] = {
            {"If-None-Match: ", request.entityTag},
            {"If-Modified-Since: ", request.lastModified},
        };
        for (const auto& [name, value] : validators) {
            if (!value || !sendable(*value))
                continue;
            // The head stays the first entry's; only the first append makes it.
            curl_slist* list = curl_slist_append(_requestHeaders.get(), (std::string(name) + *value).c_str());
            // When the append fails, libcurl leaves the existing list alone, so `_requestHeaders`
            // still owns and frees it.
            if (!list)
                return false;
            if (!_requestHeaders)
                _requestHeaders.reset(list);
            _validatorsSent = true;
        }
        // libcurl keeps the pointer instead of copying the list, hence the member that owns it.
        if (_requestHeaders)
            set(CURLOPT_HTTPHEADER, _requestHeaders.get());
        return status == CURLE_OK;
    }

    // libcurl passes 1 as the second argument, so the third alone is the byte count.
    static size_t bodyCallback(char* data, size_t, size_t size, void* self)
    {
        return static_cast<Transfer*>(self)->receive(data, size);
    }

    // Reports the whole line as consumed whatever it holds, so an odd header does not abort the
    // transfer.
    static size_t headerCallback(char* data, size_t, size_t size, void* self)
    {
        static_cast<Transfer*>(self)->receiveHeader(std::string_view(data, size));
        return size;
    }

    // Inside libcurl: nothing here may call the delegate.
    size_t receive(const char* data, size_t size)
    {
        // The page of a redirect being followed is no part of the document,
        // and neither is an error page: it is read to its end (within a
        // bound) only so that the connection can serve the next download.
        const long status = responseStatus();
        // Counts the bytes over all calls. Exactly 1048576 bytes are still accepted; the next one
        // stops the transfer, which `curlTransferDidEnd` then reports by its status.
        if (status >= 400) {
            _discarded += static_cast<std::int64_t>(size);
            return _discarded > maximumErrorPage ? writeError : size;
        }
        if (size == 0 || status < 200 || status >= 300)
            return size;
        // Compares with the room left, so the sum cannot overflow. With a limit of 1000 and 900
        // received, 100 more bytes fit and 101 fail. The bytes are counted after decompression, so
        // a small compressed body that expands beyond the limit fails too, and the same limit
        // bounds `_pending`.
        if (static_cast<std::int64_t>(size) > _limits.maximumSize - _received) {
            _problem = Problem::TooLarge;
            return writeError;
        }
        _received += static_cast<std::int64_t>(size);
        if (_stage == Stage::Writing)
            return writeAll(data, size) ? size : writeError;
        // Held until the delegate has chosen where it goes.
        _pending.append(data, size);
        // One request is enough: whatever arrives until it is served joins `_pending` and is
        // flushed in one go.
        if (!_attentionRequested) {
            _attentionRequested = true;
            _multi->requestAttention(*this);
        }
        return size;
    }

    // Inside libcurl, one line at a time: the status line of every response
    // (redirects and interim 1xx ones included), its fields, the empty line
    // that ends them, then any trailers.
    void receiveHeader(std::string_view line)
    {
        // A status line is recognised in any state, because each redirect and each interim
        // response starts a new header block.
        if (line.starts_with("HTTP/")) {
            beginResponse(line);
            return;
        }
        if (_headers != Headers::Fields)
            return;
        // The empty line still carries its CR and LF, so it has to be trimmed before the test.
        if (trimmed(line).empty()) {
            _headers = Headers::Over;
            return;
        }
        if (line.front() == ' ' || line.front() == '\t') {
            // An obsolete folded line: what it continues is not taken at all.
            forget(_lastField);
            return;
        }
        // A line without a colon gives the whole line as name and an empty value; both `min` calls
        // keep the `substr` positions in range. For `ETag: "abc"` the colon is at 4, the name is
        // `ETag` and the value is `"abc"`, quotes included.
        const size_t colon = std::min(line.find(':'), line.size());
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(std::min(colon + 1, line.size())));
        // An unsendable value gives `nullopt`, which also clears one from an earlier field of the
        // same name: the last such line counts.
        const auto validator = [&] { return sendable(value) ? std::optional<std::string>(value) : std::nullopt; };
        _lastField = Field::Other;
        if (sameName(name, "ETag")) {
            _lastField = Field::EntityTag;
            _response.entityTag = validator();
        } else if (sameName(name, "Last-Modified")) {
            _lastField = Field::LastModified;
            _response.lastModified = validator();
        } else if (sameName(name, "Retry-After") && (_response.status == 429 || _response.status == 503)) {
            _lastField = Field::RetryAfter;
            _response.retryAfter = retryDelay(value);
        }
    }

    // "HTTP/1.1 404 Not Found", or "HTTP/2 404 " without a phrase.
    void beginResponse(std::string_view line)
    {
        long status = 0;
        std::string_view phrase;
        line = trimmed(line);
        const size_t space = line.find(' ');
        if (space != std::string_view::npos) {
            const std::string_view rest = line.substr(space + 1);
            const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), status);
            if (error != std::errc())
                status = 0;
            phrase = trimmed(rest.substr(static_cast<size_t>(end - rest.data())));
        }
        // An interim response leaves `_response` alone, so it is not mistaken for a redirect when
        // the final one arrives.
        if (status >= 100 && status < 200) {
            _headers = Headers::Interim;
            return;
        }
        // The response before this one was a redirect that libcurl followed,
        // so the effective URL is now the address it pointed to.
        if (_response.status != 0) {
            // Records the address reached through an unbroken run of permanent redirects from the
            // start. For 301, 302, 200: the 302 line stores the target of the 301, and the 200
            // line clears the flag, so the target of the 302 is not taken as permanent.
            if (_onlyPermanentRedirects && (_response.status == 301 || _response.status == 308)) {
                const char* effective = nullptr;
                curl_easy_getinfo(_easy, CURLINFO_EFFECTIVE_URL, &effective);
                if (effective)
                    _permanentLocation = effective;
            } else {
                _onlyPermanentRedirects = false;
            }
        }
        // Must come after the redirect check, which still needs the old status.
        _response = Response {};
        _response.status = status;
        // Trimmed again because a cut at 60 characters can leave a space at the end. An
        // unprintable phrase stays empty, and `standardPhrase` fills in later.
        if (printable(phrase))
            _response.reasonPhrase = trimmed(phrase.substr(0, longestReasonPhrase));
        _headers = Headers::Fields;
        _lastField = Field::Other;
    }

    // A folded line means that the stored value was only part of the field, and half a validator
    // would be wrong to send back.
    void forget(Field field)
    {
        switch (field) {
        case Field::EntityTag:
            _response.entityTag.reset();
            break;
        case Field::LastModified:
            _response.lastModified.reset();
            break;
        case Field::RetryAfter:
            _response.retryAfter.reset();
            break;
        case Field::Other:
            break;
        }
    }

    // libcurl's own record of the last response code, 0 while there is none.
    long responseStatus() const
    {
        long status = 0;
        if (_easy)
            curl_easy_getinfo(_easy, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    // The last segment of the final URL's path.
    std::string suggestedFilename() const
    {
        const char* effective = nullptr;
        curl_easy_getinfo(_easy, CURLINFO_EFFECTIVE_URL, &effective);
        std::string segment;
        parsedUrl(effective ? std::string(effective) : _url, &segment);
        segment = safeFilename(segment);
        return segment.empty() ? "index.html" : segment;
    }

    // Asks the delegate and creates the file; false when the download has
    // ended meanwhile or is gone.
    bool chooseDestination()
    {
        _stage = Stage::Deciding;
        // A local copy, because the member goes with the object if the delegate destroys the
        // download during the call below.
        const std::shared_ptr<bool> alive = _alive;
        _delegate.downloadDecideDestinationWithSuggestedFilename(*_owner, suggestedFilename());
        if (!*alive)
            return false;
        // The delegate has to answer during the call; a path set later is not waited for.
        if (_destination.empty()) {
            endWithFailure({"no place to save it was chosen", "no place to save it"});
            return false;
        }
        if (_allowOverwrite) {
            // unlink takes a symbolic link itself away, never what it names.
            struct stat existing {};
            // Nothing to replace is fine, and a directory is left in place, so the `open` below
            // then fails with its own error.
            if (::lstat(_destination.c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode)
                && ::unlink(_destination.c_str()) != 0) {
                // Saved at once, since building the message may change `errno`.
                const int error = errno;
                endWithFailure({"could not replace " + _destination + ": " + std::strerror(error),
                    std::string("could not save: ") + std::strerror(error)});
                return false;
            }
        }
        // `O_EXCL` makes the call fail if anything exists at the path, including an entry that
        // appeared after the `unlink`, so an existing file is not opened or truncated.
        _file = ::open(_destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (_file < 0) {
            const int error = errno;
            endWithFailure({"could not create " + _destination + ": " + std::strerror(error),
                std::string("could not save: ") + std::strerror(error)});
            return false;
        }
        // Set only once the descriptor is valid, since `receive` writes to `_file` as soon as it
        // sees this stage.
        _stage = Stage::Writing;
        return true;
    }

    bool writePending()
    {
        const bool written = writeAll(_pending.data(), _pending.size());
        // Swapping with an empty string releases the memory, which `clear` would usually keep for
        // the rest of the transfer.
        std::string().swap(_pending);
        return written;
    }

    bool writeAll(const char* data, size_t size)
    {
        // Each body byte passes through here once and in order, so the digest matches the file. It
        // is fed before the loop, so a retried or partial write does not add bytes twice.
        _digest.addData(QByteArrayView(data, static_cast<qsizetype>(size)));
        while (size > 0) {
            // `write` may take less than it was offered: of 10 bytes it may accept 4, and the loop
            // goes on with the other 6. An interruption by a signal is simply tried again.
            const ssize_t written = ::write(_file, data, size);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                _writeErrno = errno;
                _problem = Problem::WriteFailed;
                return false;
            }
            data += written;
            size -= static_cast<size_t>(written);
        }
        return true;
    }

    // Picks the text from `_problem`; `_writeErrno` has a meaning only for a failed write, which
    // sets both.
    Failure writeProblem() const
    {
        if (_problem == Problem::TooLarge)
            return {"the document is larger than " + sizeText(_limits.maximumSize),
                "larger than " + sizeText(_limits.maximumSize)};
        return {"could not write " + _destination + ": " + std::strerror(_writeErrno),
            std::string("could not save: ") + std::strerror(_writeErrno)};
    }

    Failure statusFailure(long status) const
    {
        // The phrase the server sent, unless it sent none fit to show.
        std::string_view phrase;
        // The stored phrase is used only if it belongs to the status being reported.
        if (_response.status == status)
            phrase = _response.reasonPhrase;
        if (phrase.empty())
            phrase = standardPhrase(status);
        const std::string code = std::to_string(status);
        // With a phrase the reason reads "404 Not Found"; a status such as 418, sent without a
        // phrase and absent from the table, reads "status 418".
        const std::string reason = phrase.empty() ? "status " + code : code + " " + std::string(phrase);
        if (status == 304)
            return {"the server answered 304 Not Modified to a request without validators", reason};
        return {"the server answered with status " + code, reason};
    }

    // Reached only for statuses below 400, as `curlTransferDidEnd` handles the others first.
    Failure describe(CURLcode result) const
    {
        switch (result) {
        case CURLE_UNSUPPORTED_PROTOCOL:
            return {"only http and https addresses can be downloaded", "not an http or https address"};
        case CURLE_URL_MALFORMAT:
            return {"the address is not valid", "not a valid address"};
        case CURLE_COULDNT_RESOLVE_PROXY:
            return {"the proxy's name could not be found", "proxy not found"};
        case CURLE_COULDNT_RESOLVE_HOST:
            return {"the server's name could not be found", "server not found"};
        case CURLE_COULDNT_CONNECT:
            return {"the server could not be reached", "could not connect"};
        case CURLE_OPERATION_TIMEDOUT: {
            long requestSent = 0;
            curl_easy_getinfo(_easy, CURLINFO_REQUEST_SIZE, &requestSent);
            // libcurl uses one code for both timeouts. Request bytes already sent mean that a
            // connection existed, so the stall limit is named; otherwise it is the connect limit.
            if (requestSent > 0)
                return {"the server stopped sending for " + std::to_string(_limits.stallTime.count()) + " s",
                    "timed out after " + durationText(_limits.stallTime)};
            return {"the server could not be reached in time",
                "timed out after " + durationText(_limits.connectTimeout)};
        }
        case CURLE_TOO_MANY_REDIRECTS:
            return {"it redirected more than " + std::to_string(maximumRedirects) + " times", "too many redirects"};
        case CURLE_HTTP_RETURNED_ERROR:
            return statusFailure(responseStatus());
        case CURLE_PARTIAL_FILE:
            return {"the connection closed before the whole document arrived", "connection closed early"};
        case CURLE_GOT_NOTHING:
            return {"the server closed the connection without answering", "closed without an answer"};
        // libcurl's own refusal of a document over the size limit, worded like the one that
        // `receive` raises through `_problem`.
        case CURLE_FILESIZE_EXCEEDED:
            return {"the document is larger than " + sizeText(_limits.maximumSize),
                "larger than " + sizeText(_limits.maximumSize)};
        case CURLE_WRITE_ERROR:
            // `_problem` tells why `receive` refused the data. If it is unset, the write error has
            // another cause and gets libcurl's own text below.
            if (_problem != Problem::None)
                return writeProblem();
            break;
        case CURLE_BAD_CONTENT_ENCODING:
            return {"the document's compression is damaged", "damaged compression"};
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            return {"a secure connection could not be made (" + curlText(result) + ")", tlsReason(result)};
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            return {"the connection failed", "connection failed"};
        default:
            break;
        }
        return {curlText(result), curl_easy_strerror(result)};
    }

    // A buffer of "SSL certificate problem: certificate has expired" gives "TLS: certificate has
    // expired". Text with another start, or that is not printable, gets a fixed phrase chosen by
    // the result code.
    std::string tlsReason(CURLcode result) const
    {
        // OpenSSL's verdict on a certificate is short and plain already:
        // "certificate has expired", "self-signed certificate".
        constexpr std::string_view certificateProblem = "SSL certificate problem: ";
        const std::string_view text(_errorText);
        if (text.starts_with(certificateProblem)) {
            const std::string_view problem
                = trimmed(text.substr(certificateProblem.size()).substr(0, longestReasonPhrase));
            if (!problem.empty() && printable(problem))
                return "TLS: " + std::string(problem);
        }
        if (result == CURLE_PEER_FAILED_VERIFICATION)
            return "TLS: certificate not valid for this server";
        return "TLS: no secure connection";
    }

    // The buffer holds details of this transfer but may be empty, in which case the general text
    // for the code is used.
    std::string curlText(CURLcode result) const
    {
        return _errorText[0] ? std::string(_errorText) : std::string(curl_easy_strerror(result));
    }

    // The last touch of this object: the delegate may destroy it afterwards.
    void endWithFailure(const Failure& failure)
    {
        if (_multi)
            _multi->remove(_easy, *this);
        if (_file >= 0)
            ::close(std::exchange(_file, -1));
        _stage = Stage::Ended;
        _failureReason = failure.reason;
        _delegate.downloadDidFailWithError(
            *_owner, Error {"Could not download " + _url + ": " + failure.description + "."});
    }

    // The text as the caller gave it, not the parsed form that is fetched.
    const std::string _url;
    DownloadDelegate& _delegate;
    const std::uint32_t _identity;
    const DownloadLimits _limits;
    // Not owned: the `Download` owns this object and so outlives it.
    Download* _owner = nullptr;
    QPointer<CurlMulti> _multi;
    CURL* _easy = nullptr;
    // libcurl writes here while the handle exists, so the array has to live as long as `_easy`.
    char _errorText[CURL_ERROR_SIZE] = {};
    // Read by libcurl for as long as the handle lives.
    HeaderList _requestHeaders;
    bool _validatorsSent = false;
    // Cleared when this goes, so a caller can tell whether a callback
    // destroyed it.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    Stage _stage = Stage::Running;
    bool _attentionRequested = false;
    std::string _destination;
    bool _allowOverwrite = false;
    int _file = -1;
    // Body bytes that arrived before the file was open; emptied once by `writePending`.
    std::string _pending;
    // Counts document bytes against `maximumSize`; `_discarded` counts error-page bytes against
    // their own bound.
    std::int64_t _received = 0;
    std::int64_t _discarded = 0;
    Problem _problem = Problem::None;
    int _writeErrno = 0;

    Response _response;
    Headers _headers = Headers::None;
    Field _lastField = Field::Other;
    // Once false it stays false, so a permanent redirect behind a temporary one is not recorded.
    bool _onlyPermanentRedirects = true;
    std::optional<std::string> _permanentLocation;
    // BLAKE2b-256: collision-resistant like SHA-256, yet Qt's code for it
    // runs 2.4 times as fast (measured on 30 MB: 470 against 194 MB/s).
    // SHA-1 is faster still, but its collisions can be made.
    QCryptographicHash _digest {QCryptographicHash::Blake2b_256};
    std::string _bodyDigest;
    std::string _failureReason;
};

// The default for delegates that do not handle unchanged documents: it passes the event on as a
// failure, so they still get a final call. The reason is set first because the delegate may read
// it, or destroy the download, during that call.
void DownloadDelegate::downloadDidFinishUnchanged(Download& download)
{
    download._transfer->setFailureReason("304 Not Modified");
    downloadDidFailWithError(download,
        Error {"Could not download " + download.url()
            + ": the server answered 304 Not Modified, and nothing here takes an unchanged document."});
}

std::unique_ptr<Download> Download::start(
    const std::string& url, DownloadDelegate& delegate, const DownloadRequest& request)
{
    // Text that does not parse is answered here with `nullptr`; later problems reach the delegate
    // through the event loop.
    const std::string location = parsedUrl(url);
    if (location.empty())
        return nullptr;
    CurlMulti& multi = CurlMulti::shared();
    std::unique_ptr<Download> download(new Download(std::make_unique<Transfer>(url, delegate)));
    // Runs after the `Download` exists, because the transfer keeps a pointer to it. A failed setup
    // is still returned as a normal download and reported later.
    download->_transfer->begin(*download, multi, location, request);
    return download;
}

Download::Download(std::unique_ptr<Transfer> transfer)
    : _transfer(std::move(transfer))
{
}

// Defined here because `Transfer` is only declared in the header and `unique_ptr` needs the
// complete type to delete it.
Download::~Download() = default;

void Download::setDestinationAllowOverwrite(const std::string& path, bool allowOverwrite)
{
    _transfer->setDestination(path, allowOverwrite);
}

const std::string& Download::destination() const
{
    return _transfer->destination();
}

std::uint32_t Download::identity() const
{
    return _transfer->identity();
}

const std::string& Download::url() const
{
    return _transfer->url();
}

// 0 until a response has arrived. After redirects it is the status of the last one.
long Download::httpStatus() const
{
    return _transfer->httpStatus();
}

// Describes the latest response and is empty if its value was missing, folded or unfit to send
// back in a later request.
std::optional<std::string> Download::entityTag() const
{
    return _transfer->entityTag();
}

std::optional<std::string> Download::lastModified() const
{
    return _transfer->lastModified();
}

std::optional<std::chrono::seconds> Download::retryAfter() const
{
    return _transfer->retryAfter();
}

std::optional<std::string> Download::permanentLocation() const
{
    return _transfer->permanentLocation();
}

// Empty until the download has finished with a written file.
const std::string& Download::bodyDigest() const
{
    return _transfer->bodyDigest();
}

std::string Download::effectiveURL() const
{
    return _transfer->effectiveURL();
}

// Empty unless the download has failed.
std::string Download::failureReason() const
{
    return _transfer->failureReason();
}

void Download::setLimits(const DownloadLimits& limits)
{
    currentLimits = limits;
}

DownloadLimits Download::limits()
{
    return currentLimits;
}

} // namespace platform
