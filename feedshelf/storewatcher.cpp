#include "storewatcher.h"

#include <QFileInfo>

namespace {

// Long enough to see a save's writes as one change, short enough to seem at once.
constexpr int settleMilliseconds = 150;

} // namespace

StoreWatcher::StoreWatcher(const QString& storePath, QObject* parent)
    : QObject(parent)
    , _storePath(storePath)
{
    _settle.setSingleShot(true);
    _settle.setInterval(settleMilliseconds);
    connect(&_settle, &QTimer::timeout, this, &StoreWatcher::storeChanged);
    connect(&_watcher, &QFileSystemWatcher::fileChanged, this, &StoreWatcher::somethingChanged);
    connect(&_watcher, &QFileSystemWatcher::directoryChanged, this, &StoreWatcher::somethingChanged);
    watch();
}

// SQLite removes the log when the last connection closes and makes it anew
// later, and a removed file is no longer watched: add whatever exists again.
void StoreWatcher::watch()
{
    const QStringList watched = _watcher.files() + _watcher.directories();
    for (const QString& path : {_storePath, _storePath + QStringLiteral("-wal"), QFileInfo(_storePath).absolutePath()}) {
        if (!watched.contains(path) && QFileInfo::exists(path))
            _watcher.addPath(path);
    }
}

void StoreWatcher::somethingChanged()
{
    watch();
    _settle.start();
}
