#pragma once

#include <unistd.h>

#include <utility>

// An open file descriptor, closed when it goes unless handed on. -1 holds
// nothing.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor)
        : _descriptor(descriptor)
    {
    }
    ~FileDescriptor()
    {
        if (_descriptor >= 0)
            ::close(_descriptor);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return _descriptor; }
    // For whoever closes it from now on.
    int release() { return std::exchange(_descriptor, -1); }
    // Closes it now: close's own failure can be a write's (NFS, a full disk).
    bool close() { return ::close(release()) == 0; }

private:
    int _descriptor;
};
