#pragma once

#include "platform/system/errorpresentation.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class Download;

// What a download tells its owner. Every call arrives from the event loop of
// the main thread, never from inside Download::start.
class DownloadDelegate {
public:
    virtual ~DownloadDelegate() = default;

    // Once the server has answered with a document, before anything is
    // written: the delegate answers by calling setDestinationAllowOverwrite.
    // Not asked when the download fails earlier.
    virtual void downloadDecideDestinationWithSuggestedFilename(Download& download, const std::string& suggestedFilename)
        = 0;

    // Exactly one of these three ends every download that was not destroyed
    // first. The destination file is closed by then.
    virtual void downloadDidFinish(Download& download) = 0;
    virtual void downloadDidFailWithError(Download& download, const Error& error) = 0;
    // The server answered 304 Not Modified to the validators that were sent:
    // no destination was asked for and no file made. A delegate that never
    // sends validators need not care: by default this fails the download.
    virtual void downloadDidFinishUnchanged(Download& download);
};

// The validators of the last response, sent back so that the server can
// answer 304 Not Modified instead of the whole document. One that could
// smuggle another header (over 1024 bytes, or any byte outside printable
// ASCII) is not sent.
struct DownloadRequest {
    std::optional<std::string> entityTag; // as If-None-Match
    std::optional<std::string> lastModified; // as If-Modified-Since
};

// Bounds that keep a misbehaving server from holding the agent or filling
// the disk.
struct DownloadLimits {
    std::chrono::milliseconds connectTimeout {30'000};
    // A download that receives nothing for this long fails.
    std::chrono::seconds stallTime {60};
    // Larger documents fail, whether announced or found while writing.
    std::int64_t maximumSize = 32 * 1024 * 1024;
    // And one that takes longer than this as a whole, however steadily the
    // bytes come: a server sending a few a second would hold a run for ever.
    std::chrono::seconds totalTime {300};
};

// Downloads one http or https URL to a file. Downloads share one connection
// pool and are driven by the Qt event loop of the main thread, so a
// QCoreApplication must exist.
class Download {
public:
    // Starts downloading `url`; answers nullptr when the text is no URL (an
    // unsupported scheme is a URL: that download fails through the delegate).
    // Throws std::logic_error when no QCoreApplication exists.
    static std::unique_ptr<Download> start(const std::string& url, DownloadDelegate& delegate,
                                           const DownloadRequest& request = {}, const DownloadLimits& limits = {});

    // Destroying a running download cancels it without a callback. The file
    // written so far stays where it is.
    ~Download();
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    // Where the document goes. The file is created anew with mode 0600 and
    // never through a symbolic link; with allowOverwrite an existing entry
    // (a file or a link, never its target) is removed first, otherwise an
    // existing entry fails the download. On failure a partly written file is
    // left for the delegate to remove.
    void setDestinationAllowOverwrite(const std::string& path, bool allowOverwrite);
    const std::string& destination() const;

    // Unique among the downloads of this process.
    std::uint32_t identity() const;
    // The text given to start.
    const std::string& url() const;

    // What the server answered, readable from every end callback on. The
    // response is the last one, after the redirects that were followed.

    // Its status; 0 when none came.
    long httpStatus() const;
    // Its ETag and Last-Modified, as the server sent them, for the next
    // DownloadRequest; unset when absent or not fit to be sent back.
    std::optional<std::string> entityTag() const;
    std::optional<std::string> lastModified() const;
    // How long a 429 or 503 answer asks to be left alone (Retry-After, in
    // seconds or as a date), at most a day; unset when the answer was another
    // one, or the time is not understood or not in the future.
    std::optional<std::chrono::seconds> retryAfter() const;
    // Where a run of permanent redirects (301, 308) from the first response
    // on ended up: the address the last of them pointed to, absolute, even
    // when a temporary redirect came after it. Unset without a redirect or
    // when the first one was temporary.
    std::optional<std::string> permanentLocation() const;
    // The address the followed redirects ended at; the address given to
    // start before any answer came.
    std::string effectiveURL() const;
    // Once downloadDidFinish is called: the SHA-256 digest of the
    // document as written (after its content coding is undone), as 64
    // lowercase hexadecimal digits. Equal documents have equal digests, so an
    // unchanged one can be told apart without reading it. Empty otherwise.
    const std::string& bodyDigest() const;
    // Once downloadDidFailWithError is called: why, in a few words for a
    // status column ("404 Not Found", "timed out after 60 s", "server not
    // found"); the Error tells the whole story. Empty otherwise.
    std::string failureReason() const;

private:
    friend class DownloadDelegate;
    class Transfer;
    explicit Download(std::unique_ptr<Transfer> transfer);

    std::unique_ptr<Transfer> _transfer;
};

} // namespace platform
