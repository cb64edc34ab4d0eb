/*
 * Holds an flock lock through an open descriptor, whose ownership moves between objects and whose
 * closing ends the lock. Acquiring polls without blocking until a deadline; the query makes one
 * attempt on a descriptor of its own. The lock file stays on disk after release.
 */
#include "platform/system/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

namespace platform {

std::optional<FileLock> FileLock::acquire(
    const std::string& path, std::chrono::milliseconds wait, Outcome& outcome, Error* error)
{
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        outcome = Outcome::Failed;
        if (error)
            *error = Error {"Cannot open the lock file " + path + ": " + std::strerror(errno) + "."};
        return std::nullopt;
    }
    // Owns the descriptor from here on, so each return below closes it unless the lock is moved
    // out to the caller.
    FileLock lock(descriptor);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            outcome = Outcome::Locked;
            return lock;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            outcome = Outcome::Failed;
            if (error)
                *error = Error {"Cannot lock " + path + ": " + std::strerror(errno) + "."};
            return std::nullopt;
        }
        // Checked after an attempt, so a zero wait still tries once. With 120 ms, tries fall at
        // about 0, 50, 100 and 150 ms, then Busy.
        if (std::chrono::steady_clock::now() >= deadline) {
            outcome = Outcome::Busy;
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool FileLock::isHeld(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // When the lock is free this takes it briefly, until the close. errno is read before close can
    // change it.
    const bool held = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(descriptor);
    return held;
}

FileLock::FileLock(FileLock&& other) noexcept
    : _descriptor(std::exchange(other._descriptor, -1))
{
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    // Without this check, a self-move would close the descriptor and lose the lock.
    if (this != &other) {
        if (_descriptor >= 0)
            ::close(_descriptor);
        _descriptor = std::exchange(other._descriptor, -1);
    }
    return *this;
}

FileLock::~FileLock()
{
    // Closing the last descriptor releases the lock.
    if (_descriptor >= 0)
        ::close(_descriptor);
}

} // namespace platform
