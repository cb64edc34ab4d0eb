/*
 * Makes the feed shelf for its one known class name, otherwise null.
 */
#include "rssshelfplugin.h"

#include "feedshelf/tnrssshelf.h"

TNShelf* RSSShelfPlugin::createShelf(const QString& principalClass)
{
    if (principalClass == QLatin1String("TNRSSShelf"))
        return new TNRSSShelf;
    return nullptr;
}
