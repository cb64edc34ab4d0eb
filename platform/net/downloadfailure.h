#pragma once

// Inside the platform layer only: what a failed download says went wrong.

#include "platform/net/download.h"

#include <curl/curl.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class HTTPResponse;

// How many redirects a download follows; one more fails it, saying so.
constexpr long maximumRedirects = 10;

// The sentence for the Error, and the few words for the status column.
struct Failure {
    std::string description;
    std::string reason;
};

// The document outgrew DownloadLimits::maximumSize.
Failure tooLargeFailure(std::int64_t maximumSize);
// The destination at `path` could not be made ready or written: `action`
// says which ("create", "replace", "write"), `error` is errno.
Failure fileFailure(std::string_view action, const std::string& path, int error);
// The last response had this status and brought no document.
Failure statusFailure(long status, const HTTPResponse& response);
// libcurl ended the transfer of `easy` with `result`; `errorText` is the
// handle's error buffer, and `limits` are the ones it ran with.
Failure transferFailure(
    CURLcode result, CURL* easy, const char* errorText, const DownloadLimits& limits, const HTTPResponse& response);

} // namespace platform
