/*
 * Tells whether text is an http or https address with a host, and builds the form it is subscribed
 * under. FeedAddress::from runs the check before subscribedForm, which relies on it;
 * normalizedFeedAddress goes through from as well and falls back to the text it was given. The
 * rewriting edits the string itself rather than printing a QUrl, so the parts it leaves alone keep
 * their exact bytes.
 */
#include "feedaddress.h"

#include "utility/utf8.h"

#include <QString>
#include <QUrl>

#include <algorithm>

namespace subscriptions {

bool isFeedAddress(std::string_view text)
{
    // QUrl would read broken UTF-8 as U+FFFD, and the store would keep the
    // broken bytes; the agent skips such arguments too.
    if (text.empty() || !utf8::isValid(text))
        return false;
    const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme();
    return scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https");
}

namespace {

// The subscribed form of text already known to be a feed address.
std::string subscribedForm(std::string_view address)
{
    std::string normalized(address);
    const std::size_t schemeEnd = normalized.find("://");
    if (schemeEnd == std::string::npos)
        return normalized;
    const auto lower = [](std::string::iterator first, std::string::iterator last) {
        std::transform(first, last, first, [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    };
    // Lowering touches ASCII letters only and keeps the length, so offsets found earlier stay
    // valid.
    lower(normalized.begin(), normalized.begin() + static_cast<std::ptrdiff_t>(schemeEnd));
    const std::size_t authorityStart = schemeEnd + 3;
    const std::size_t authorityEnd = std::min(normalized.find_first_of("/?#", authorityStart), normalized.size());
    const std::size_t at = normalized.rfind('@', authorityEnd - 1);
    const std::size_t hostStart = at != std::string::npos && at >= authorityStart ? at + 1 : authorityStart;
    // A colon inside the brackets of an IPv6 address is none of the port's.
    const std::size_t bracket = normalized.rfind(']', authorityEnd - 1);
    const std::size_t searchFrom = bracket != std::string::npos && bracket >= hostStart ? bracket : hostStart;
    std::size_t colon = normalized.find(':', searchFrom);
    if (colon >= authorityEnd)
        colon = authorityEnd;
    lower(normalized.begin() + static_cast<std::ptrdiff_t>(hostStart), normalized.begin() + static_cast<std::ptrdiff_t>(colon));
    const std::string_view port = std::string_view(normalized).substr(colon, authorityEnd - colon);
    const std::string_view scheme = std::string_view(normalized).substr(0, schemeEnd);
    // Both views look into normalized, so the erase comes after the comparisons.
    if ((scheme == "http" && port == ":80") || (scheme == "https" && port == ":443"))
        normalized.erase(colon, authorityEnd - colon);
    return normalized;
}

} // namespace

std::string normalizedFeedAddress(std::string_view address)
{
    const std::optional<FeedAddress> checked = FeedAddress::from(address);
    return checked ? checked->normalized() : std::string(address);
}

std::optional<FeedAddress> FeedAddress::from(std::string_view text)
{
    if (!isFeedAddress(text))
        return std::nullopt;
    return FeedAddress(std::string(text), subscribedForm(text));
}

} // namespace subscriptions
