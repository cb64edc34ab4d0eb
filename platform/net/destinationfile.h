#pragma once

// Inside the platform layer only: the file a download writes its document to.

#include "platform/net/downloadfailure.h"

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// Created anew with mode 0600 and never through a symbolic link; closed
// when it goes.
class DestinationFile {
public:
    DestinationFile() = default;
    ~DestinationFile();
    DestinationFile(const DestinationFile&) = delete;
    DestinationFile& operator=(const DestinationFile&) = delete;

    // Creates the file at `path`; with allowOverwrite an existing entry (a
    // file or a link, never what it names) is removed first. Answers why it
    // could not be, or nothing.
    std::optional<Failure> create(const std::string& path, bool allowOverwrite);
    // Writes all of it; false with error() set when it could not.
    bool write(const char* data, std::size_t size);
    // Closes it; false with error() set when the last writes failed there.
    bool close();
    // Closes it without asking how that went: the download failed already.
    void abandon();

    // The errno of the write or close that failed.
    int error() const { return _error; }

private:
    int _file = -1;
    int _error = 0;
};

} // namespace platform
