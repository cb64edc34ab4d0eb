#pragma once

#include <QFile>
#include <QString>

#include <memory>

namespace bookmarkimport {

// A file opened by openRegularFile, or why it is not.
struct OpenedFile {
    enum class Problem { None, Missing, NotRegular, TooLarge, Other };

    std::unique_ptr<QFile> file;
    Problem problem = Problem::None;
    // The end of a sentence, such as "it is a FIFO, not a regular file".
    QString reason;
};

// The file at `path` opened for reading, when it is a regular file of at
// most `maximumBytes` (links followed): never a FIFO, which would wait for
// a writer and hang the window, nor a device such as /dev/zero, which
// never ends.
OpenedFile openRegularFile(const QString& path, qint64 maximumBytes);

} // namespace bookmarkimport
