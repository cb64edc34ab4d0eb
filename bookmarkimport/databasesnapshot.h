#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

namespace bookmarkimport {

// A copy of a browser's SQLite database, with its write-ahead log or
// rollback journal, in a private temporary folder that goes with it.
//
// Why a copy: a running browser holds the database under an exclusive lock
// and keeps its latest changes in the log. Reading the file in place with
// SQLite's immutable=1 would take no lock but ignore the log (the newest
// bookmarks missing) and could read pages the browser rewrites meanwhile.
// The copy is read with the log applied, takes no lock on the browser's
// files and writes none of them: SQLite may replay the log or roll back the
// journal, but only in the copy.
//
// Only regular files are copied (a log that is a FIFO or a link to
// /dev/zero is refused, naming it), and no more than maximumSnapshotBytes
// in all. The copy goes when the snapshot goes, or at once when taking it
// fails.
class DatabaseSnapshot {
public:
    // The database and its log together. Firefox keeps places.sqlite and
    // favicons.sqlite far smaller (it expires history to stay within tens of
    // MiB), while the temporary folder is often in memory: more than this is
    // no browser's database, and is not copied.
    static constexpr qint64 maximumSnapshotBytes = qint64(1) << 30;

    // Null when the file cannot be read, with the reason in `error`.
    static std::unique_ptr<DatabaseSnapshot> take(const QString& path, QString& error);
    ~DatabaseSnapshot();
    DatabaseSnapshot(const DatabaseSnapshot&) = delete;
    DatabaseSnapshot& operator=(const DatabaseSnapshot&) = delete;

    const QString& path() const { return _path; }
    // Whether another process held a lock on the database as it was copied:
    // a browser that has it open, or one writing to it.
    bool wasInUse() const { return _wasInUse; }

private:
    DatabaseSnapshot() = default;

    std::unique_ptr<QTemporaryDir> _folder;
    QString _path;
    bool _wasInUse = false;
};

} // namespace bookmarkimport
