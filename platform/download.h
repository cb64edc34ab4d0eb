#pragma once

#include "platform/errorpresentation.h"

#include <chrono>
#include <cstdint>
#include <memory>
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

    // Exactly one of these two ends every download that was not destroyed
    // first. The destination file is closed by then.
    virtual void downloadDidFinish(Download& download) = 0;
    virtual void downloadDidFailWithError(Download& download, const Error& error) = 0;
};

// Bounds that keep a misbehaving server from holding the agent or filling
// the disk.
struct DownloadLimits {
    std::chrono::milliseconds connectTimeout {30'000};
    // A download that receives nothing for this long fails.
    std::chrono::seconds stallTime {60};
    // Larger documents fail, whether announced or found while writing.
    std::int64_t maximumSize = 32 * 1024 * 1024;
};

// Downloads one http or https URL to a file. Downloads share one connection
// pool and are driven by the Qt event loop of the main thread, so a
// QCoreApplication must exist.
class Download {
public:
    // Starts downloading `url`; answers nullptr when the text is no URL (an
    // unsupported scheme is a URL: that download fails through the delegate).
    // Throws std::logic_error when no QCoreApplication exists.
    static std::unique_ptr<Download> start(const std::string& url, DownloadDelegate& delegate);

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

    // For downloads started afterwards; tests shorten them.
    static void setLimits(const DownloadLimits& limits);
    static DownloadLimits limits();

private:
    class Transfer;
    explicit Download(std::unique_ptr<Transfer> transfer);

    std::unique_ptr<Transfer> _transfer;
};

} // namespace platform
