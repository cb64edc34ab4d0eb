#include "platform/net/downloadtransfer.h"

#include "platform/net/downloadaddress.h"
#include "utility/addressdisplay.h"

#include <QMetaObject>

#include <utility>

#ifndef CORVANE_VERSION
#error "CORVANE_VERSION must name the project version"
#endif

namespace platform {

namespace {

constexpr char userAgent[] = "rssd/" CORVANE_VERSION;

#ifdef CURL_WRITEFUNC_ERROR
constexpr size_t writeError = CURL_WRITEFUNC_ERROR;
#else
constexpr size_t writeError = 0;
#endif

// How much of an error page is read before its connection is given up.
constexpr std::int64_t maximumErrorPage = 1024 * 1024;

} // namespace

Download::Transfer::Transfer(
    std::string url, DownloadDelegate& delegate, std::uint32_t identity, const DownloadLimits& limits)
    : _url(std::move(url))
    , _delegate(delegate)
    , _identity(identity)
    , _limits(limits)
{
}

Download::Transfer::~Transfer()
{
    *_alive = false;
    if (_multi)
        _multi->remove(_easy, *this);
    _file.abandon();
    if (_easy)
        curl_easy_cleanup(_easy);
}

void Download::Transfer::begin(
    Download& owner, CurlMulti& multi, const std::string& location, const DownloadRequest& request)
{
    _owner = &owner;
    _multi = &multi;
    _easy = curl_easy_init();
    if (!_easy || !configure(location) || !addValidators(request) || !multi.add(_easy, *this)) {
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

void Download::Transfer::setDestination(const std::string& path, bool allowOverwrite)
{
    _destination = path;
    _allowOverwrite = allowOverwrite;
}

void Download::Transfer::curlTransferNeedsAttention()
{
    if (_stage != Stage::Running)
        return;
    if (!chooseDestination())
        return;
    if (!writePending())
        endWithFailure(writeProblem());
}

void Download::Transfer::curlTransferDidEnd(CURLcode result)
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
    finish();
}

std::string Download::Transfer::effectiveURL() const
{
    const char* effective = nullptr;
    if (_easy)
        curl_easy_getinfo(_easy, CURLINFO_EFFECTIVE_URL, &effective);
    return effective ? std::string(effective) : _url;
}

bool Download::Transfer::configure(const std::string& location)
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
    return status == CURLE_OK;
}

// The validators of the last answer, so that an unchanged document can be
// answered with 304.
bool Download::Transfer::addValidators(const DownloadRequest& request)
{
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
        return curl_easy_setopt(_easy, CURLOPT_HTTPHEADER, _requestHeaders.get()) == CURLE_OK;
    return true;
}

size_t Download::Transfer::bodyCallback(char* data, size_t, size_t size, void* self)
{
    return static_cast<Transfer*>(self)->receive(data, size);
}

size_t Download::Transfer::headerCallback(char* data, size_t, size_t size, void* self)
{
    static_cast<Transfer*>(self)->receiveHeader(std::string_view(data, size));
    return size;
}

size_t Download::Transfer::receive(const char* data, size_t size)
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
    return hold(data, size);
}

// Held until the delegate has chosen where it goes: on a fast link that is
// the whole document, so room for the announced length is made at once
// rather than by doubling.
size_t Download::Transfer::hold(const char* data, size_t size)
{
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

long Download::Transfer::responseStatus() const
{
    long status = 0;
    if (_easy)
        curl_easy_getinfo(_easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::string Download::Transfer::suggestedFilename() const
{
    const char* effective = nullptr;
    curl_easy_getinfo(_easy, CURLINFO_EFFECTIVE_URL, &effective);
    std::string segment;
    parsedUrl(effective ? std::string(effective) : _url, &segment);
    segment = safeFilename(segment);
    return segment.empty() ? "index.html" : segment;
}

bool Download::Transfer::chooseDestination()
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
    if (const std::optional<Failure> failure = _file.create(_destination, _allowOverwrite)) {
        endWithFailure(*failure);
        return false;
    }
    _stage = Stage::Writing;
    return true;
}

bool Download::Transfer::writePending()
{
    const bool written = writeAll(_pending.data(), _pending.size());
    std::string().swap(_pending);
    return written;
}

bool Download::Transfer::writeAll(const char* data, size_t size)
{
    _digest.add(data, size);
    if (_file.write(data, size))
        return true;
    _problem = Problem::WriteFailed;
    return false;
}

void Download::Transfer::finish()
{
    // An empty document still gets its (empty) file.
    if (_stage != Stage::Writing && !chooseDestination())
        return;
    if (!writePending()) {
        endWithFailure(writeProblem());
        return;
    }
    if (!_file.close()) {
        _problem = Problem::WriteFailed;
        endWithFailure(writeProblem());
        return;
    }
    _bodyDigest = _digest.finish();
    _stage = Stage::Ended;
    _delegate.downloadDidFinish(*_owner);
}

Failure Download::Transfer::writeProblem() const
{
    if (_problem == Problem::TooLarge)
        return tooLargeFailure(_limits.maximumSize);
    return fileFailure("write", _destination, _file.error());
}

Failure Download::Transfer::describe(CURLcode result) const
{
    // A write that failed here knows better than libcurl why.
    if (result == CURLE_WRITE_ERROR && _problem != Problem::None)
        return writeProblem();
    return transferFailure(result, _easy, _errorText, _limits, _response);
}

void Download::Transfer::endWithFailure(const Failure& failure)
{
    if (_multi)
        _multi->remove(_easy, *this);
    _file.abandon();
    _stage = Stage::Ended;
    _failureReason = failure.reason;
    _delegate.downloadDidFailWithError(
        *_owner, Error {"Could not download " + addressForDisplay(_url) + ": " + failure.description + "."});
}

} // namespace platform
