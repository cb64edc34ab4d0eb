#pragma once

#include "platform/system/errorpresentation.h"

#include <chrono>
#include <optional>
#include <string>

namespace platform {

// An exclusive advisory lock (flock) on a file, held for as long as the
// object lives. The kernel releases it when the process dies, however it
// dies, so a lock is never left behind by a crash.
class FileLock {
public:
    enum class Outcome { Locked, Busy, Failed };

    // Opens `path` (made with mode 0600 when missing, never through a
    // symbolic link) and locks it, waiting up to `wait` while another holds
    // it. Busy when the wait ran out; Failed, with `error` set, when the file
    // cannot be opened or locked at all.
    static std::optional<FileLock> acquire(
        const std::string& path, std::chrono::milliseconds wait, Outcome& outcome, Error* error = nullptr);

    // Whether someone holds the lock on `path` now. A missing file is held by
    // no one.
    static bool isHeld(const std::string& path);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(int descriptor) : _descriptor(descriptor) {}

    int _descriptor = -1;
};

} // namespace platform
