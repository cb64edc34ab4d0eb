#include "platform/download.h"

#include "platform/curlmulti.h"

#include <QMetaObject>
#include <QPointer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#ifndef CORVANE_VERSION
#error "CORVANE_VERSION must name the project version"
#endif

namespace platform {

namespace {

constexpr long maximumRedirects = 10;
constexpr char userAgent[] = "rssd/" CORVANE_VERSION;

std::atomic<std::uint32_t> lastIdentity {0};
DownloadLimits currentLimits;

#ifdef CURL_WRITEFUNC_ERROR
constexpr size_t writeError = CURL_WRITEFUNC_ERROR;
#else
constexpr size_t writeError = 0;
#endif

// How much of an error page is read before its connection is given up.
constexpr std::int64_t maximumErrorPage = 1024 * 1024;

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

std::string sizeText(std::int64_t bytes)
{
    constexpr std::int64_t mebibyte = 1024 * 1024;
    if (bytes >= mebibyte && bytes % mebibyte == 0)
        return std::to_string(bytes / mebibyte) + " MiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

class Download::Transfer final : public CurlTransfer {
public:
    Transfer(std::string url, DownloadDelegate& delegate)
        : _url(std::move(url))
        , _delegate(delegate)
        , _identity(++lastIdentity)
        , _limits(currentLimits)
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

    void begin(Download& owner, CurlMulti& multi, const std::string& location)
    {
        _owner = &owner;
        _multi = &multi;
        _easy = curl_easy_init();
        if (!_easy || !configure(location) || !multi.add(_easy, *this)) {
            // Still never from inside start.
            QMetaObject::invokeMethod(
                &multi,
                [this, alive = _alive] {
                    if (*alive)
                        endWithFailure("the download could not be set up");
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
            endWithFailure("the server answered with status " + std::to_string(status));
            return;
        }
        if (result != CURLE_OK) {
            endWithFailure(describe(result));
            return;
        }
        if (status < 200 || status >= 300) {
            endWithFailure("the server answered with status " + std::to_string(status));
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
        _stage = Stage::Ended;
        _delegate.downloadDidFinish(*_owner);
    }

    const std::string& url() const { return _url; }
    const std::string& destination() const { return _destination; }
    std::uint32_t identity() const { return _identity; }

private:
    enum class Stage { Running, Deciding, Writing, Ended };
    enum class Problem { None, TooLarge, WriteFailed };

    bool configure(const std::string& location)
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
        return status == CURLE_OK;
    }

    static size_t bodyCallback(char* data, size_t, size_t size, void* self)
    {
        return static_cast<Transfer*>(self)->receive(data, size);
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
        // Held until the delegate has chosen where it goes.
        _pending.append(data, size);
        if (!_attentionRequested) {
            _attentionRequested = true;
            _multi->requestAttention(*this);
        }
        return size;
    }

    long responseStatus() const
    {
        long status = 0;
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
            endWithFailure("no place to save it was chosen");
            return false;
        }
        if (_allowOverwrite) {
            // unlink takes a symbolic link itself away, never what it names.
            struct stat existing {};
            if (::lstat(_destination.c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode)
                && ::unlink(_destination.c_str()) != 0) {
                endWithFailure("could not replace " + _destination + ": " + std::strerror(errno));
                return false;
            }
        }
        _file = ::open(_destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (_file < 0) {
            endWithFailure("could not create " + _destination + ": " + std::strerror(errno));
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

    std::string writeProblem() const
    {
        if (_problem == Problem::TooLarge)
            return "the document is larger than " + sizeText(_limits.maximumSize);
        return "could not write " + _destination + ": " + std::strerror(_writeErrno);
    }

    std::string describe(CURLcode result) const
    {
        switch (result) {
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "only http and https addresses can be downloaded";
        case CURLE_URL_MALFORMAT:
            return "the address is not valid";
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "the proxy's name could not be found";
        case CURLE_COULDNT_RESOLVE_HOST:
            return "the server's name could not be found";
        case CURLE_COULDNT_CONNECT:
            return "the server could not be reached";
        case CURLE_OPERATION_TIMEDOUT: {
            long requestSent = 0;
            curl_easy_getinfo(_easy, CURLINFO_REQUEST_SIZE, &requestSent);
            return requestSent > 0 ? "the server stopped sending for " + std::to_string(_limits.stallTime.count()) + " s"
                                 : "the server could not be reached in time";
        }
        case CURLE_TOO_MANY_REDIRECTS:
            return "it redirected more than " + std::to_string(maximumRedirects) + " times";
        case CURLE_HTTP_RETURNED_ERROR:
            return "the server answered with status " + std::to_string(responseStatus());
        case CURLE_PARTIAL_FILE:
            return "the connection closed before the whole document arrived";
        case CURLE_GOT_NOTHING:
            return "the server closed the connection without answering";
        case CURLE_FILESIZE_EXCEEDED:
            return "the document is larger than " + sizeText(_limits.maximumSize);
        case CURLE_WRITE_ERROR:
            if (_problem != Problem::None)
                return writeProblem();
            break;
        case CURLE_BAD_CONTENT_ENCODING:
            return "the document's compression is damaged";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            return "a secure connection could not be made (" + curlText(result) + ")";
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            return "the connection failed";
        default:
            break;
        }
        return curlText(result);
    }

    std::string curlText(CURLcode result) const
    {
        return _errorText[0] ? std::string(_errorText) : std::string(curl_easy_strerror(result));
    }

    // The last touch of this object: the delegate may destroy it afterwards.
    void endWithFailure(const std::string& reason)
    {
        if (_multi)
            _multi->remove(_easy, *this);
        if (_file >= 0)
            ::close(std::exchange(_file, -1));
        _stage = Stage::Ended;
        _delegate.downloadDidFailWithError(*_owner, Error {"Could not download " + _url + ": " + reason + "."});
    }

    const std::string _url;
    DownloadDelegate& _delegate;
    const std::uint32_t _identity;
    const DownloadLimits _limits;
    Download* _owner = nullptr;
    QPointer<CurlMulti> _multi;
    CURL* _easy = nullptr;
    char _errorText[CURL_ERROR_SIZE] = {};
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
};

std::unique_ptr<Download> Download::start(const std::string& url, DownloadDelegate& delegate)
{
    const std::string location = parsedUrl(url);
    if (location.empty())
        return nullptr;
    CurlMulti& multi = CurlMulti::shared();
    std::unique_ptr<Download> download(new Download(std::make_unique<Transfer>(url, delegate)));
    download->_transfer->begin(*download, multi, location);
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

void Download::setLimits(const DownloadLimits& limits)
{
    currentLimits = limits;
}

DownloadLimits Download::limits()
{
    return currentLimits;
}

} // namespace platform
