#include "feedaddress.h"

#include "tools/command.h"
#include "utility/utf8.h"

#include <QString>
#include <QUrl>

namespace rssctl {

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

int checkFeedAddresses(const std::vector<std::string>& addresses)
{
    for (const std::string& address : addresses) {
        if (!isFeedAddress(address))
            return badInput("not an http or https address: \"" + address + "\"");
    }
    return Success;
}

} // namespace rssctl
