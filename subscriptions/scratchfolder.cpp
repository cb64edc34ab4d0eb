#include "scratchfolder.h"

#include "platform/system/temporarydirectory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace subscriptions {

ScratchFolder::ScratchFolder()
{
    platform::Error error;
    const std::string temporary = platform::temporaryDirectory(&error);
    if (temporary.empty()) {
        _error = error.description;
        return;
    }
    std::string pattern = temporary + "/subscribing-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        _error = "cannot make a folder in " + temporary + ": " + std::strerror(errno);
        return;
    }
    _path = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    if (!_path.empty())
        std::filesystem::remove_all(_path, ignored);
}

} // namespace subscriptions
