/*
 * Writes a download to a newly made file through a POSIX descriptor: create first, then write as
 * often as needed, then close or abandon. _file is -1 whenever nothing is open, which lets the
 * destructor abandon after either.
 */
#include "platform/net/destinationfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

DestinationFile::~DestinationFile()
{
    abandon();
}

std::optional<Failure> DestinationFile::create(const std::string& path, bool allowOverwrite)
{
    if (allowOverwrite) {
        // unlink takes a symbolic link itself away, never what it names.
        struct stat existing {};
        if (::lstat(path.c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode) && ::unlink(path.c_str()) != 0) {
            const int error = errno;
            return fileFailure("replace", path, error);
        }
    }
    // O_EXCL refuses whatever still stands at the path, be it a directory or an entry made since
    // the unlink.
    _file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (_file < 0) {
        const int error = errno;
        return fileFailure("create", path, error);
    }
    return std::nullopt;
}

bool DestinationFile::write(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(_file, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            _error = errno;
            return false;
        }
        // write may take only part: of 10000 bytes with 4096 taken, the next turn offers the
        // remaining 5904.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool DestinationFile::close()
{
    // Forgotten before closing, so the destructor does not repeat a failed close on a number that
    // may be in use again.
    const int file = std::exchange(_file, -1);
    if (::close(file) != 0) {
        _error = errno;
        return false;
    }
    return true;
}

void DestinationFile::abandon()
{
    if (_file >= 0)
        ::close(std::exchange(_file, -1));
}

} // namespace platform
