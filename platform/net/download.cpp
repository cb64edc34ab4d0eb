/*
 * Starts downloads and hands their owner a Download, a thin front whose calls go on to its
 * Transfer. start parses the address, obtains the shared CurlMulti, makes the Transfer and then
 * sets it going; the accessors read what the Transfer holds.
 */
#include "platform/net/download.h"

#include "platform/net/curlmulti.h"
#include "platform/net/downloadaddress.h"
#include "platform/net/downloadtransfer.h"
#include "utility/addressdisplay.h"

#include <atomic>
#include <utility>

namespace platform {

namespace {

// Raised before use, so the first download gets 1.
std::atomic<std::uint32_t> lastIdentity {0};

} // namespace

void DownloadDelegate::downloadDidFinishUnchanged(Download& download)
{
    // Set before the delegate is called, so failureReason() can already answer from inside
    // downloadDidFailWithError.
    download._transfer->setFailureReason("304 Not Modified");
    downloadDidFailWithError(download,
        Error {"Could not download " + addressForDisplay(download.url())
            + ": the server answered 304 Not Modified, and nothing here takes an unchanged document."});
}

std::unique_ptr<Download> Download::start(
    const std::string& url, DownloadDelegate& delegate, const DownloadRequest& request, const DownloadLimits& limits)
{
    // Checked before CurlMulti::shared, so text that does not parse gives nullptr even where no
    // QCoreApplication exists.
    const std::string location = parsedUrl(url);
    if (location.empty())
        return nullptr;
    CurlMulti& multi = CurlMulti::shared();
    auto transfer = std::make_unique<Transfer>(url, delegate, ++lastIdentity, limits);
    std::unique_ptr<Download> download(new Download(std::move(transfer)));
    // Begun only once the Download exists, because begin takes it by reference.
    download->_transfer->begin(*download, multi, location, request);
    return download;
}

Download::Download(std::unique_ptr<Transfer> transfer)
    : _transfer(std::move(transfer))
{
}

// Defaulted here, where Transfer is a complete type; the header only declares it, and unique_ptr
// could not delete it there.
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
