#pragma once

// Inside the platform layer only: what a Download does, on one libcurl
// easy handle in the shared multi handle.

#include "platform/net/curlmulti.h"
#include "platform/net/destinationfile.h"
#include "platform/net/documentdigest.h"
#include "platform/net/download.h"
#include "platform/net/downloadfailure.h"
#include "platform/net/httpresponse.h"

#include <QPointer>

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Download::Transfer final : public CurlTransfer {
public:
    Transfer(std::string url, DownloadDelegate& delegate, std::uint32_t identity, const DownloadLimits& limits);
    ~Transfer() override;

    void begin(Download& owner, CurlMulti& multi, const std::string& location, const DownloadRequest& request);
    void setDestination(const std::string& path, bool allowOverwrite);

    void curlTransferNeedsAttention() override;
    void curlTransferDidEnd(CURLcode result) override;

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
    std::string effectiveURL() const;

private:
    enum class Stage { Running, Deciding, Writing, Ended };
    enum class Problem { None, TooLarge, WriteFailed };

    struct HeaderListFree {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };
    using HeaderList = std::unique_ptr<curl_slist, HeaderListFree>;

    bool configure(const std::string& location);
    bool addValidators(const DownloadRequest& request);

    static size_t bodyCallback(char* data, size_t, size_t size, void* self);
    static size_t headerCallback(char* data, size_t, size_t size, void* self);
    // Inside libcurl: nothing here may call the delegate.
    size_t receive(const char* data, size_t size);
    size_t hold(const char* data, size_t size);
    // Inside libcurl, one line at a time.
    void receiveHeader(std::string_view line) { _response.readLine(line, _easy); }

    long responseStatus() const;
    // The last segment of the final URL's path.
    std::string suggestedFilename() const;
    // Asks the delegate and creates the file; false when the download has
    // ended meanwhile or is gone.
    bool chooseDestination();
    bool writePending();
    bool writeAll(const char* data, size_t size);
    // The document is complete: its file is closed and the delegate told.
    void finish();

    Failure writeProblem() const;
    Failure describe(CURLcode result) const;
    // The last touch of this object: the delegate may destroy it afterwards.
    void endWithFailure(const Failure& failure);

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
    DestinationFile _file;
    std::string _pending;
    std::int64_t _received = 0;
    std::int64_t _discarded = 0;
    Problem _problem = Problem::None;

    HTTPResponse _response;
    DocumentDigest _digest;
    std::string _bodyDigest;
    std::string _failureReason;
};

} // namespace platform
