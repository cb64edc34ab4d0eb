#include "bookmarkimport/databasesnapshot.h"

#include "bookmarkimport/regularfile.h"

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

QString tooLargeTogether()
{
    return QStringLiteral("the database and its log are larger than %1 MiB, more than a browser's database holds")
        .arg(DatabaseSnapshot::maximumSnapshotBytes / 1024 / 1024);
}

// Copies at most `budget` bytes, taking what it copied off the budget: a
// file may grow while it is copied.
bool copyFile(QFile& source, const QString& target, qint64& budget, QString& error)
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
        if (read > budget) {
            error = tooLargeTogether();
            return false;
        }
        budget -= read;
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
    qint64 budget = maximumSnapshotBytes;
    const OpenedFile source = openRegularFile(path, budget);
    if (!source.file) {
        error = source.problem == OpenedFile::Problem::TooLarge ? tooLargeTogether() : source.reason;
        return nullptr;
    }
    std::unique_ptr<DatabaseSnapshot> snapshot(new DatabaseSnapshot);
    snapshot->_folder = std::make_unique<QTemporaryDir>();
    if (!snapshot->_folder->isValid()) {
        error = snapshot->_folder->errorString();
        return nullptr;
    }
    snapshot->_wasInUse = isLockedByAnotherProcess(source.file->handle());
    snapshot->_path = snapshot->_folder->filePath(QFileInfo(path).fileName());
    // The log before the database: a checkpoint between the two copies then
    // finds its pages in the database already, and replaying them again
    // writes what is there.
    for (const char* suffix : {"-wal", "-journal"}) {
        const QString logPath = path + QLatin1String(suffix);
        // Room for the database as it is now, too.
        OpenedFile log = openRegularFile(logPath, budget - source.file->size());
        if (log.problem == OpenedFile::Problem::Missing)
            continue;
        QString why = log.problem == OpenedFile::Problem::TooLarge ? tooLargeTogether() : log.reason;
        if (!log.file || !copyFile(*log.file, snapshot->_path + QLatin1String(suffix), budget, why)) {
            error = QStringLiteral("its log “%1” is not copied: %2").arg(logPath, why);
            return nullptr;
        }
    }
    if (!copyFile(*source.file, snapshot->_path, budget, error))
        return nullptr;
    return snapshot;
}

DatabaseSnapshot::~DatabaseSnapshot() = default;

} // namespace bookmarkimport
