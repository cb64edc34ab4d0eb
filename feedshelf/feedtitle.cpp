/*
 * Makes the texts that name a feed or an address for people, passing addresses through
 * addressForDisplay() first.
 */
#include "feedtitle.h"

#include "feedstore/rssfeed.h"
#include "utility/addressdisplay.h"

#include <QCoreApplication>

QString shownAddress(const QString& address)
{
    return QString::fromStdString(addressForDisplay(address.toStdString()));
}

QString shownFeedAddress(const RSSFeed& feed)
{
    return QString::fromStdString(addressForDisplay(feed.feedURL().value_or("")));
}

QString shownFeedTitle(const RSSFeed& feed)
{
    // An empty title counts as none, so a row is not left blank.
    if (feed.title() && !feed.title()->empty())
        return QString::fromStdString(*feed.title());
    if (const QString address = shownFeedAddress(feed); !address.isEmpty())
        return address;
    // A free function has no tr() of its own, so the translation is looked up under the model's
    // context.
    return QCoreApplication::translate("FeedListModel", "Untitled Feed");
}
