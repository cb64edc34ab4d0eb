/*
 * Turns a failed download into a Failure: a sentence for the error message and a few words for the
 * status column. transferFailure maps libcurl's result codes to texts, and passes size and HTTP
 * status cases to the functions that the transfer also calls directly. The helpers format sizes,
 * durations and libcurl's own wording. Nothing is kept between calls.
 */
#include "platform/net/downloadfailure.h"

#include "platform/net/httpresponse.h"

#include <cstring>

namespace platform {

namespace {

std::string sizeText(std::int64_t bytes)
{
    // Only whole mebibytes are shortened, so the limit shown is exact: 10485760 gives "10 MiB",
    // 1572864 stays "1572864 bytes".
    constexpr std::int64_t mebibyte = 1024 * 1024;
    if (bytes >= mebibyte && bytes % mebibyte == 0)
        return std::to_string(bytes / mebibyte) + " MiB";
    return std::to_string(bytes) + " bytes";
}

std::string durationText(std::chrono::milliseconds duration)
{
    // The largest unit that divides evenly is used, but minutes start at two: 120000 gives "2
    // min", 60000 gives "60 s", 1500 gives "1500 ms".
    if (duration.count() % 60'000 == 0 && duration.count() >= 120'000)
        return std::to_string(duration.count() / 60'000) + " min";
    if (duration.count() % 1000 == 0)
        return std::to_string(duration.count() / 1000) + " s";
    return std::to_string(duration.count()) + " ms";
}

std::string curlText(CURLcode result, const char* errorText)
{
    // The buffer may be empty, since libcurl does not fill it for every error, but it must not be
    // null.
    return errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(result));
}

std::string tlsReason(CURLcode result, const char* errorText)
{
    // OpenSSL's verdict on a certificate is short and plain already:
    // "certificate has expired", "self-signed certificate".
    constexpr std::string_view certificateProblem = "SSL certificate problem: ";
    const std::string_view text(errorText);
    if (text.starts_with(certificateProblem)) {
        // Cut to 60 bytes before trimming. A text that is then empty or not printable is dropped
        // for the general reasons below.
        const std::string_view problem
            = trimmed(text.substr(certificateProblem.size()).substr(0, longestReasonPhrase));
        if (!problem.empty() && printable(problem))
            return "TLS: " + std::string(problem);
    }
    if (result == CURLE_PEER_FAILED_VERIFICATION)
        return "TLS: certificate not valid for this server";
    return "TLS: no secure connection";
}

} // namespace

Failure tooLargeFailure(std::int64_t maximumSize)
{
    return {"the document is larger than " + sizeText(maximumSize), "larger than " + sizeText(maximumSize)};
}

Failure fileFailure(std::string_view action, const std::string& path, int error)
{
    // Only the sentence names the action and the path, which keeps the column short.
    return {"could not " + std::string(action) + " " + path + ": " + std::strerror(error),
        std::string("could not save: ") + std::strerror(error)};
}

Failure statusFailure(long status, const HTTPResponse& response)
{
    const std::string_view phrase = response.reasonPhrase(status);
    const std::string code = std::to_string(status);
    // 404 gives "404 Not Found"; a status without any phrase, such as 599, gives "status 599".
    const std::string reason = phrase.empty() ? "status " + code : code + " " + std::string(phrase);
    if (status == 304)
        return {"the server answered 304 Not Modified to a request without validators", reason};
    return {"the server answered with status " + code, reason};
}

Failure transferFailure(
    CURLcode result, CURL* easy, const char* errorText, const DownloadLimits& limits, const HTTPResponse& response)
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
        // libcurl has one code for all its timeouts, so the order of these checks tells them
        // apart. Reaching the total limit comes first; after that, a request already sent means
        // the server stalled, and none sent means connecting took too long.
        curl_off_t elapsed = 0;
        curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME_T, &elapsed);
        if (std::chrono::microseconds(elapsed) >= limits.totalTime)
            return {"the download took longer than " + durationText(limits.totalTime),
                "timed out after " + durationText(limits.totalTime)};
        long requestSent = 0;
        curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestSent);
        if (requestSent > 0)
            return {"the server stopped sending for " + std::to_string(limits.stallTime.count()) + " s",
                "timed out after " + durationText(limits.stallTime)};
        return {"the server could not be reached in time", "timed out after " + durationText(limits.connectTimeout)};
    }
    case CURLE_TOO_MANY_REDIRECTS:
        return {"it redirected more than " + std::to_string(maximumRedirects) + " times", "too many redirects"};
    case CURLE_HTTP_RETURNED_ERROR: {
        long status = 0;
        // Without a handle to ask, the status stays 0.
        if (easy)
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        return statusFailure(status, response);
    }
    case CURLE_PARTIAL_FILE:
        return {"the connection closed before the whole document arrived", "connection closed early"};
    case CURLE_GOT_NOTHING:
        return {"the server closed the connection without answering", "closed without an answer"};
    case CURLE_FILESIZE_EXCEEDED:
        // Here libcurl itself stopped at the limit; the words match those used when the transfer's
        // own count goes over it.
        return tooLargeFailure(limits.maximumSize);
    case CURLE_BAD_CONTENT_ENCODING:
        return {"the document's compression is damaged", "damaged compression"};
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        // The sentence carries libcurl's full text, the column the shorter form from tlsReason.
        return {"a secure connection could not be made (" + curlText(result, errorText) + ")",
            tlsReason(result, errorText)};
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return {"the connection failed", "connection failed"};
    default:
        break;
    }
    // The buffer can hold details of this one transfer, so the sentence prefers it; the column
    // gets libcurl's fixed text for the code.
    return {curlText(result, errorText), curl_easy_strerror(result)};
}

} // namespace platform
