#pragma once

#include "shelf/tnshelfplugin.h"

#include <QObject>

// The plug-in library's entry: makes the bookmark shelf.
class BookmarkShelfPlugin : public QObject, public TNShelfPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TNShelfPlugin_iid)
    Q_INTERFACES(TNShelfPlugin)

public:
    TNShelf* createShelf(const QString& principalClass) override;
};
