#pragma once

// Inside the platform layer only: what the header lines of a download's
// responses say, read as libcurl hands them over.

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A reason phrase longer than this is cut, for the status column.
constexpr size_t longestReasonPhrase = 60;

// Without the spaces, tabs and line ends around it.
std::string_view trimmed(std::string_view text);
// Whether every byte is printable ASCII.
bool printable(std::string_view text);
// Whether a validator may go into a request header as it is: whatever a
// server sent, it must not be able to add headers of its own.
bool sendable(std::string_view validator);

// The responses of one transfer, redirects and interim ones included; what
// it tells is the last one's, except permanentLocation.
class HTTPResponse {
public:
    // Inside libcurl, one line at a time: the status line of every response
    // (redirects and interim 1xx ones included), its fields, the empty line
    // that ends them, then any trailers. A response that begins after
    // another one tells that `easy` followed a redirect.
    void readLine(std::string_view line, CURL* easy);

    // Fit to be sent back as validators; unset otherwise.
    const std::optional<std::string>& entityTag() const { return _response.entityTag; }
    const std::optional<std::string>& lastModified() const { return _response.lastModified; }
    // Only of a 429 or 503 answer.
    std::optional<std::chrono::seconds> retryAfter() const { return _response.retryAfter; }
    const std::optional<std::string>& permanentLocation() const { return _permanentLocation; }
    // The phrase the server sent with `status`, unless it sent none fit to
    // show: then the standard one, or empty.
    std::string_view reasonPhrase(long status) const;

private:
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

    void begin(std::string_view line, CURL* easy);
    void forget(Field field);

    Response _response;
    Headers _headers = Headers::None;
    Field _lastField = Field::Other;
    bool _onlyPermanentRedirects = true;
    std::optional<std::string> _permanentLocation;
};

} // namespace platform
