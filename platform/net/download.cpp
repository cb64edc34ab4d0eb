#include "platform/net/download.h"

#include "platform/net/curlmulti.h"
#include "platform/net/documentdigest.h"
#include "platform/net/downloadfailure.h"
#include "platform/net/httpresponse.h"
#include "utility/addressdisplay.h"

#include <QMetaObject>
#include <QPointer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string_view>
#include <utility>

#ifndef CORVANE_VERSION
#error "CORVANE_VERSION must name the project version"
#endif

namespace platform {

namespace {

constexpr char userAgent[] = "rssd/" CORVANE_VERSION;

std::atomic<std::uint32_t> lastIdentity {0};

#ifdef CURL_WRITEFUNC_ERROR
constexpr size_t writeError = CURL_WRITEFUNC_ERROR;
#else
constexpr size_t writeError = 0;
#endif

// How much of an error page is read before its connection is given up.
constexpr std::int64_t maximumErrorPage = 1024 * 1024;

struct HeaderListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListFree>;

struct UrlHandle {
    CURLU* handle = curl_url();
    ~UrlHandle() { curl_url_cleanup(handle); }
};

// The URL libcurl will fetch for `text`, or empty when the text is none.
std::string parsedUrl(const std::string& text, std::string* lastSegment = nullptr)
{
    UrlHandle url;
    if (!url.handle || text.empty() || curl_url_set(url.handle, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return {};
    std::string answer;
    char* part = nullptr;
    if (curl_url_get(url.handle, CURLUPART_URL, &part, 0) == CURLUE_OK)
        answer = part;
    curl_free(part);
    part = nullptr;
    if (lastSegment && curl_url_get(url.handle, CURLUPART_PATH, &part, CURLU_URLDECODE) == CURLUE_OK) {
        const std::string_view path(part);
        *lastSegment = path.substr(path.rfind('/') + 1);
    }
    curl_free(part);
    return answer;
}

// Keeps a suggested name to one harmless path component.
std::string safeFilename(std::string name)
{
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    std::erase(name, '\0');
    if (name == "." || name == "..")
        return {};
    return name;
}

} // namespace

class Download::Transfer final : public CurlTransfer {
public:
    Transfer(std::string url, DownloadDelegate& delegate, const DownloadLimits& limits)
        : _url(std::move(url))
        , _delegate(delegate)
        , _identity(++lastIdentity)
        , _limits(limits)
    {
    }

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

    void setDestination(const std::string& path, bool allowOverwrite)
    {
        _destination = path;
        _allowOverwrite = allowOverwrite;
    }

    void curlTransferNeedsAttention() override
    {
        if (_stage != Stage::Running)
            return;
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
        if (status >= 400) {
            endWithFailure(statusFailure(status, _response));
            return;
        }
        if (result != CURLE_OK) {
            endWithFailure(describe(result));
            return;
        }
        if (status == 304 && _validatorsSent) {
            _stage = Stage::Ended;
            _delegate.downloadDidFinishUnchanged(*_owner);
            return;
        }
        if (status < 200 || status >= 300) {
            endWithFailure(statusFailure(status, _response));
            return;
        }
        // An empty document still gets its (empty) file.
        if (_stage != Stage::Writing && !chooseDestination())
            return;
        if (!writePending()) {
            endWithFailure(writeProblem());
            return;
        }
        const int file = std::exchange(_file, -1);
        if (::close(file) != 0) {
            _writeErrno = errno;
            _problem = Problem::WriteFailed;
            endWithFailure(writeProblem());
            return;
        }
        _bodyDigest = _digest.finish();
        _stage = Stage::Ended;
        _delegate.downloadDidFinish(*_owner);
    }

    const std::string& url() const { return _url; }
    const std::string& destination() const { return _destination; }
    std::uint32_t identity() const { return _identity; }

    long httpStatus() const { return responseStatus(); }
    const std::optional<std::string>& entityTag() const { return _response.entityTag(); }
    const std::optional<std::string>& lastModified() const { return _response.lastModified(); }
    std::optional<std::chrono::seconds> retryAfter() const { return _response.retryAfter(); }
    const std::optional<std::string>& permanentLocation() const { return _response.permanentLocation(); }
    const std::string& bodyDigest() const { return _bodyDigest; }
    const std::string& failureReason() const { return _failureReason; }
    void setFailureReason(std::string reason) { _failureReason = std::move(reason); }

    // Where the redirects that were followed ended.
    std::string effectiveURL() const
    {
        const char* effective = nullptr;
        if (_easy)
            curl_easy_getinfo(_easy, CURLINFO_EFFECTIVE_URL, &effective);
        return effective ? std::string(effective) : _url;
    }

private:
    enum class Stage { Running, Deciding, Writing, Ended };
    enum class Problem { None, TooLarge, WriteFailed };

    bool configure(const std::string& location, const DownloadRequest& request)
    {
        CURLcode status = CURLE_OK;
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
        set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::chrono::milliseconds(_limits.totalTime).count()));
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(_limits.maximumSize));
        // Documents are read in pieces of this size: larger ones than the
        // default 16 KiB take a quarter of the reads and writes.
        set(CURLOPT_BUFFERSIZE, 128L * 1024);

        const std::pair<std::string_view, const std::optional<std::string>&> validators[] = {
            {"If-None-Match: ", request.entityTag},
            {"If-Modified-Since: ", request.lastModified},
        };
        for (const auto& [name, value] : validators) {
            if (!value || !sendable(*value))
                continue;
            // The head stays the first entry's; only the first append makes it.
            curl_slist* list = curl_slist_append(_requestHeaders.get(), (std::string(name) + *value).c_str());
            if (!list)
                return false;
            if (!_requestHeaders)
                _requestHeaders.reset(list);
            _validatorsSent = true;
        }
        if (_requestHeaders)
            set(CURLOPT_HTTPHEADER, _requestHeaders.get());
        return status == CURLE_OK;
    }

    static size_t bodyCallback(char* data, size_t, size_t size, void* self)
    {
        return static_cast<Transfer*>(self)->receive(data, size);
    }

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
        if (status >= 400) {
            _discarded += static_cast<std::int64_t>(size);
            return _discarded > maximumErrorPage ? writeError : size;
        }
        if (size == 0 || status < 200 || status >= 300)
            return size;
        if (static_cast<std::int64_t>(size) > _limits.maximumSize - _received) {
            _problem = Problem::TooLarge;
            return writeError;
        }
        _received += static_cast<std::int64_t>(size);
        if (_stage == Stage::Writing)
            return writeAll(data, size) ? size : writeError;
        // Held until the delegate has chosen where it goes: on a fast link
        // that is the whole document, so room for the announced length is
        // made at once rather than by doubling.
        if (_pending.empty()) {
            curl_off_t announced = -1;
            curl_easy_getinfo(_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            if (announced > 0 && announced <= _limits.maximumSize)
                _pending.reserve(static_cast<std::size_t>(announced));
        }
        _pending.append(data, size);
        if (!_attentionRequested) {
            _attentionRequested = true;
            _multi->requestAttention(*this);
        }
        return size;
    }

    // Inside libcurl, one line at a time.
    void receiveHeader(std::string_view line) { _response.readLine(line, _easy); }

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
        const std::shared_ptr<bool> alive = _alive;
        _delegate.downloadDecideDestinationWithSuggestedFilename(*_owner, suggestedFilename());
        if (!*alive)
            return false;
        if (_destination.empty()) {
            endWithFailure({"no place to save it was chosen", "no place to save it"});
            return false;
        }
        if (_allowOverwrite) {
            // unlink takes a symbolic link itself away, never what it names.
            struct stat existing {};
            if (::lstat(_destination.c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode)
                && ::unlink(_destination.c_str()) != 0) {
                const int error = errno;
                endWithFailure(fileFailure("replace", _destination, error));
                return false;
            }
        }
        _file = ::open(_destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (_file < 0) {
            const int error = errno;
            endWithFailure(fileFailure("create", _destination, error));
            return false;
        }
        _stage = Stage::Writing;
        return true;
    }

    bool writePending()
    {
        const bool written = writeAll(_pending.data(), _pending.size());
        std::string().swap(_pending);
        return written;
    }

    bool writeAll(const char* data, size_t size)
    {
        _digest.add(data, size);
        while (size > 0) {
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

    Failure writeProblem() const
    {
        if (_problem == Problem::TooLarge)
            return tooLargeFailure(_limits.maximumSize);
        return fileFailure("write", _destination, _writeErrno);
    }

    Failure describe(CURLcode result) const
    {
        // A write that failed here knows better than libcurl why.
        if (result == CURLE_WRITE_ERROR && _problem != Problem::None)
            return writeProblem();
        return transferFailure(result, _easy, _errorText, _limits, _response);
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
            *_owner, Error {"Could not download " + addressForDisplay(_url) + ": " + failure.description + "."});
    }

    const std::string _url;
    DownloadDelegate& _delegate;
    const std::uint32_t _identity;
    const DownloadLimits _limits;
    Download* _owner = nullptr;
    QPointer<CurlMulti> _multi;
    CURL* _easy = nullptr;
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
    std::string _pending;
    std::int64_t _received = 0;
    std::int64_t _discarded = 0;
    Problem _problem = Problem::None;
    int _writeErrno = 0;

    HTTPResponse _response;
    DocumentDigest _digest;
    std::string _bodyDigest;
    std::string _failureReason;
};

void DownloadDelegate::downloadDidFinishUnchanged(Download& download)
{
    download._transfer->setFailureReason("304 Not Modified");
    downloadDidFailWithError(download,
        Error {"Could not download " + addressForDisplay(download.url())
            + ": the server answered 304 Not Modified, and nothing here takes an unchanged document."});
}

std::unique_ptr<Download> Download::start(
    const std::string& url, DownloadDelegate& delegate, const DownloadRequest& request, const DownloadLimits& limits)
{
    const std::string location = parsedUrl(url);
    if (location.empty())
        return nullptr;
    CurlMulti& multi = CurlMulti::shared();
    std::unique_ptr<Download> download(new Download(std::make_unique<Transfer>(url, delegate, limits)));
    download->_transfer->begin(*download, multi, location, request);
    return download;
}

Download::Download(std::unique_ptr<Transfer> transfer)
    : _transfer(std::move(transfer))
{
}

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

long Download::httpStatus() const
{
    return _transfer->httpStatus();
}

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

const std::string& Download::bodyDigest() const
{
    return _transfer->bodyDigest();
}

std::string Download::effectiveURL() const
{
    return _transfer->effectiveURL();
}

std::string Download::failureReason() const
{
    return _transfer->failureReason();
}

} // namespace platform
