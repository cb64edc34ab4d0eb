/*
 * Reads the header lines of a transfer one by one and keeps what the download needs from the
 * latest response: status, phrase, validators and retry delay. A status line starts a new response
 * and discards the previous one's values, after noting whether that one was a permanent redirect.
 * The header state decides whether a field line counts, so lines must arrive in the order they
 * were received. The free functions check and clean server text before it is shown or sent back.
 */
#include "platform/net/httpresponse.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <iterator>

namespace platform {

namespace {

// Longer validators are no real server's, and no server needs a longer wait.
constexpr size_t longestValidator = 1024;
constexpr std::chrono::seconds longestRetryAfter = std::chrono::hours(24);

bool sameName(std::string_view name, std::string_view expected)
{
    // Comparing both ranges to their ends makes names of different length unequal. The unsigned
    // parameters keep bytes above 0x7f valid for tolower.
    return std::equal(name.begin(), name.end(), expected.begin(), expected.end(),
        [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

// Retry-After: delta-seconds or an HTTP-date.
std::optional<std::chrono::seconds> retryDelay(std::string_view value)
{
    std::int64_t seconds = 0;
    // all_of is true for an empty value, hence the separate check. Anything else that is not
    // purely digits, "-5" included, is tried as a date.
    if (!value.empty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        // All digits: too many of them is merely a long time.
        if (error == std::errc::result_out_of_range)
            seconds = longestRetryAfter.count();
    } else {
        // curl_getdate needs a terminated string, which a view does not promise.
        const std::time_t when = curl_getdate(std::string(value).c_str(), nullptr);
        if (when == -1)
            return std::nullopt;
        seconds = static_cast<std::int64_t>(when) - static_cast<std::int64_t>(std::time(nullptr));
    }
    // A zero delay or a date already past means no wait at all. Longer ones are capped at a day:
    // "120" gives 120 s, "172800" gives 86400 s.
    if (seconds <= 0)
        return std::nullopt;
    return std::min(std::chrono::seconds(seconds), longestRetryAfter);
}

// For servers that send no reason phrase (every HTTP/2 one).
std::string_view standardPhrase(long status)
{
    struct Phrase {
        long status;
        std::string_view text;
    };
    static constexpr Phrase phrases[] = {
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {408, "Request Timeout"},
        {410, "Gone"},
        {429, "Too Many Requests"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    };
    // The views point at static text, so they outlive the call; an unlisted status gives an empty
    // one.
    const auto found = std::find_if(
        std::begin(phrases), std::end(phrases), [status](const Phrase& phrase) { return phrase.status == status; });
    return found == std::end(phrases) ? std::string_view() : found->text;
}

} // namespace

std::string_view trimmed(std::string_view text)
{
    // The result is a view into the caller's text and lives no longer than it. Text made only of
    // such characters becomes empty.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

bool printable(std::string_view text)
{
    // Tabs and line ends fail, as do all bytes of non-ASCII characters; empty text passes.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x20 && c <= 0x7e; });
}

bool sendable(std::string_view validator)
{
    // A validator over 1024 bytes is refused rather than cut, since a shortened one would no
    // longer be the value the server issued.
    return !validator.empty() && validator.size() <= longestValidator && printable(validator);
}

void HTTPResponse::readLine(std::string_view line, CURL* easy)
{
    // Checked before the state, because a new response may follow a finished or an interim one.
    if (line.starts_with("HTTP/")) {
        begin(line, easy);
        return;
    }
    // Skips the fields of interim responses and any trailers after the empty line.
    if (_headers != Headers::Fields)
        return;
    // Must precede the look at line.front(), which needs a line that is not empty.
    if (trimmed(line).empty()) {
        _headers = Headers::Over;
        return;
    }
    if (line.front() == ' ' || line.front() == '\t') {
        // An obsolete folded line: what it continues is not taken at all.
        forget(_lastField);
        return;
    }
    // Without a colon the whole line is the name and the value is empty; both clamps keep substr
    // within range. For "ETag: x" the colon is at 4 and the value is "x".
    const size_t colon = std::min(line.find(':'), line.size());
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = trimmed(line.substr(std::min(colon + 1, line.size())));
    const auto validator = [&] { return sendable(value) ? std::optional<std::string>(value) : std::nullopt; };
    // Set first, so that a folded line after an unrecognised field forgets nothing. A repeated
    // field replaces the earlier value, even with an unset one.
    _lastField = Field::Other;
    if (sameName(name, "ETag")) {
        _lastField = Field::EntityTag;
        _response.entityTag = validator();
    } else if (sameName(name, "Last-Modified")) {
        _lastField = Field::LastModified;
        _response.lastModified = validator();
    } else if (sameName(name, "Retry-After") && (_response.status == 429 || _response.status == 503)) {
        _lastField = Field::RetryAfter;
        _response.retryAfter = retryDelay(value);
    }
}

std::string_view HTTPResponse::reasonPhrase(long status) const
{
    // The view may point into the stored response, so it is good only until the next status line
    // is read.
    std::string_view phrase;
    if (_response.status == status)
        phrase = _response.reasonPhrase;
    if (phrase.empty())
        phrase = standardPhrase(status);
    return phrase;
}

// "HTTP/1.1 404 Not Found", or "HTTP/2 404 " without a phrase.
void HTTPResponse::begin(std::string_view line, CURL* easy)
{
    long status = 0;
    std::string_view phrase;
    // "HTTP/1.1 404 Not Found" leaves "404 Not Found" after the first space; from_chars stops
    // behind 404, and the rest is the phrase.
    line = trimmed(line);
    const size_t space = line.find(' ');
    if (space != std::string_view::npos) {
        const std::string_view rest = line.substr(space + 1);
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), status);
        if (error != std::errc())
            status = 0;
        phrase = trimmed(rest.substr(static_cast<size_t>(end - rest.data())));
    }
    // Leaves before the redirect check, so an interim response is neither stored nor mistaken for
    // a redirect.
    if (status >= 100 && status < 200) {
        _headers = Headers::Interim;
        return;
    }
    // The response before this one was a redirect that libcurl followed,
    // so the effective URL is now the address it pointed to.
    if (_response.status != 0) {
        // The first redirect of another kind ends the permanent chain for good. With 301 to B, 302
        // to C and 301 to D, the permanent location stays B.
        if (_onlyPermanentRedirects && (_response.status == 301 || _response.status == 308)) {
            const char* effective = nullptr;
            curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
            if (effective)
                _permanentLocation = effective;
        } else {
            _onlyPermanentRedirects = false;
        }
    }
    // Replaced only now, since the check above needs the old status; the fields of a redirect do
    // not carry over to its target.
    _response = Response {};
    _response.status = status;
    // An unprintable phrase stays empty, which makes reasonPhrase use the standard one. The second
    // trim removes a space left at the cut.
    if (printable(phrase))
        _response.reasonPhrase = trimmed(phrase.substr(0, longestReasonPhrase));
    _headers = Headers::Fields;
    _lastField = Field::Other;
}

void HTTPResponse::forget(Field field)
{
    // The value is unset rather than kept in part, because its folded remainder is not joined.
    switch (field) {
    case Field::EntityTag:
        _response.entityTag.reset();
        break;
    case Field::LastModified:
        _response.lastModified.reset();
        break;
    case Field::RetryAfter:
        _response.retryAfter.reset();
        break;
    case Field::Other:
        break;
    }
}

} // namespace platform
