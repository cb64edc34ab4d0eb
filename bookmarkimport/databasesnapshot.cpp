#include "bookmarkimport/databasesnapshot.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>

namespace bookmarkimport {

namespace {

// Where SQLite takes its locks on a database file: the pending byte, the
// reserved byte and the shared range after them.
constexpr off_t sqliteLockOffset = 0x40000000;
constexpr off_t sqliteLockLength = 2 + 510;

// Asks, without taking one, whether another process holds any lock SQLite
// takes on the file.
bool isLockedByAnotherProcess(int descriptor)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = sqliteLockOffset;
    lock.l_len = sqliteLockLength;
    return fcntl(descriptor, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

bool copyFile(QFile& source, const QString& target, QString& error)
{
    QFile copy(target);
    if (!copy.open(QIODevice::WriteOnly)) {
        error = copy.errorString();
        return false;
    }
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = source.read(chunk.data(), chunk.size());
        if (read < 0) {
            error = source.errorString();
            return false;
        }
        if (read == 0)
            break;
        if (copy.write(chunk.constData(), read) != read) {
            error = copy.errorString();
            return false;
        }
    }
    if (!copy.flush()) {
        error = copy.errorString();
        return false;
    }
    return true;
}

} // namespace

std::unique_ptr<DatabaseSnapshot> DatabaseSnapshot::take(const QString& path, QString& error)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        error = source.errorString();
        return nullptr;
    }
    std::unique_ptr<DatabaseSnapshot> snapshot(new DatabaseSnapshot);
    snapshot->_folder = std::make_unique<QTemporaryDir>();
    if (!snapshot->_folder->isValid()) {
        error = snapshot->_folder->errorString();
        return nullptr;
    }
    snapshot->_wasInUse = isLockedByAnotherProcess(source.handle());
    snapshot->_path = snapshot->_folder->filePath(QFileInfo(path).fileName());
    // The log before the database: a checkpoint between the two copies then
    // finds its pages in the database already, and replaying them again
    // writes what is there.
    for (const char* suffix : {"-wal", "-journal"}) {
        QFile log(path + QLatin1String(suffix));
        if (log.open(QIODevice::ReadOnly) && !copyFile(log, snapshot->_path + QLatin1String(suffix), error))
            return nullptr;
    }
    if (!copyFile(source, snapshot->_path, error))
        return nullptr;
    return snapshot;
}

DatabaseSnapshot::~DatabaseSnapshot() = default;

} // namespace bookmarkimport
