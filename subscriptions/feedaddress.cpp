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

std::string addressForDisplay(std::string_view address)
{
    std::string shown(address);
    const std::size_t schemeEnd = shown.find("://");
    if (schemeEnd == std::string::npos)
        return shown;
    const std::size_t authorityStart = schemeEnd + 3;
    const std::size_t authorityEnd = std::min(shown.find_first_of("/?#", authorityStart), shown.size());
    const std::size_t at = shown.rfind('@', authorityEnd - 1);
    if (at == std::string::npos || at < authorityStart)
        return shown;
    const std::size_t colon = shown.find(':', authorityStart);
    if (colon == std::string::npos || colon > at)
        return shown;
    return shown.replace(colon + 1, at - colon - 1, "***");
}

} // namespace subscriptions
