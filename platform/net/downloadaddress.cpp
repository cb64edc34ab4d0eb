/*
 * Checks and normalises URL text with libcurl's parser, and cuts names down to a bare file name.
 * An empty string is the answer for anything unusable.
 */
#include "platform/net/downloadaddress.h"

#include <curl/curl.h>

#include <string_view>

namespace platform {

namespace {

struct UrlHandle {
    CURLU* handle = curl_url();
    ~UrlHandle() { curl_url_cleanup(handle); }
};

} // namespace

std::string parsedUrl(const std::string& text, std::string* lastSegment)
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
        // "/a/b.txt" gives "b.txt". Decoding comes first, so an encoded slash separates as well;
        // without a slash, npos + 1 wraps to 0 and keeps the whole path.
        const std::string_view path(part);
        *lastSegment = path.substr(path.rfind('/') + 1);
    }
    curl_free(part);
    return answer;
}

std::string safeFilename(std::string name)
{
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // Before the comparison, or a dot name with a NUL inside would pass it.
    std::erase(name, '\0');
    if (name == "." || name == "..")
        return {};
    return name;
}

} // namespace platform
