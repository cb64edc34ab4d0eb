/*
 * Makes a new shelf when asked for by class name, null for other names.
 */
#include "bookmarkshelf/bookmarkshelfplugin.h"

#include "bookmarkshelf/tnsafaribookmarkshelf.h"

TNShelf* BookmarkShelfPlugin::createShelf(const QString& principalClass)
{
    if (principalClass == QLatin1String("TNSafariBookmarkShelf"))
        return new TNSafariBookmarkShelf;
    return nullptr;
}
