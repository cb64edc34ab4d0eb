/*
 * Opens a file for reading only after checking its kind and size on the open descriptor, not on
 * the path. The descriptor is opened without blocking, examined, set back to blocking and then
 * handed to a QFile. Each failure on the way gives a null file with a problem and a reason.
 */
#include "bookmarkimport/regularfile.h"

#include "utility/filedescriptor.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bookmarkimport {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Expects the mode of something not regular: whatever is no folder, FIFO or socket is called a
// device.
QString notRegular(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a FIFO, not a regular file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a regular file");
    return QStringLiteral("it is a device, not a regular file");
}

// Whole MiB, rounded down: 67108864 bytes give 64, while a limit below 1048576 would read as 0.
QString tooLargeReason(qint64 maximumBytes)
{
    return QStringLiteral("it is larger than %1 MiB").arg(maximumBytes / 1024 / 1024);
}

} // namespace

OpenedFile openRegularFile(const QString& path, qint64 maximumBytes)
{
    using Problem = OpenedFile::Problem;
    const auto failed = [](Problem problem, QString reason) {
        return OpenedFile{nullptr, problem, std::move(reason)};
    };
    // Without O_NONBLOCK, opening a FIFO waits for a writer: the kind is
    // checked on the open descriptor, so a swapped file cannot slip past.
    FileDescriptor descriptor(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (descriptor.get() < 0) {
        const int error = errno;
        return failed(error == ENOENT ? Problem::Missing : Problem::Other, systemReason(error));
    }
    struct stat status = {};
    if (::fstat(descriptor.get(), &status) != 0)
        return failed(Problem::Other, systemReason(errno));
    if (!S_ISREG(status.st_mode))
        return failed(Problem::NotRegular, notRegular(status.st_mode));
    if (status.st_size > maximumBytes)
        return failed(Problem::TooLarge, tooLargeReason(maximumBytes));
    // O_NONBLOCK was only needed for the open; the other status flags are kept.
    const int flags = ::fcntl(descriptor.get(), F_GETFL);
    if (flags < 0 || ::fcntl(descriptor.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return failed(Problem::Other, systemReason(errno));
    auto file = std::make_unique<QFile>();
    if (!file->open(descriptor.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return failed(Problem::Other, file->errorString());
    // Released only once the QFile owns the descriptor through AutoCloseHandle, so that just one
    // of them closes it. The QFile was given no path, so its fileName() is empty.
    descriptor.release();
    return OpenedFile{std::move(file), Problem::None, QString()};
}

} // namespace bookmarkimport
