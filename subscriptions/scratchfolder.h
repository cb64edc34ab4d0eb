#pragma once

#include <string>

namespace subscriptions {

// A folder of our own in the private temporary folder for downloaded
// copies; it goes, with whatever a failed download left in it, when this
// does.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when none could be made; error() says why then.
    const std::string& path() const { return _path; }
    const std::string& error() const { return _error; }

private:
    std::string _path;
    std::string _error;
};

} // namespace subscriptions
