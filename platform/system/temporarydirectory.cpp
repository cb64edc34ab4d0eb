#include "platform/system/temporarydirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Why `path` is not a private folder of ours; empty when it is.
std::string whyNotPrivate(const std::string& path)
{
    struct stat status {};
    // lstat: a symbolic link could point anywhere, also into someone
    // else's hands.
    if (::lstat(path.c_str(), &status) != 0)
        return std::strerror(errno);
    if (S_ISLNK(status.st_mode))
        return "it is a symbolic link";
    if (!S_ISDIR(status.st_mode))
        return "it is not a folder";
    if (status.st_uid != ::geteuid())
        return "it belongs to another user";
    if (status.st_mode & (S_IRWXG | S_IRWXO))
        return "others may use it";
    return {};
}

std::string absoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// `folder`, made when missing, if it is private; empty otherwise.
std::string madePrivate(const std::string& folder, Error* error)
{
    if (::mkdir(folder.c_str(), 0700) == 0) {
        // The umask may have taken the owner's own rights away.
        ::chmod(folder.c_str(), 0700);
    } else if (errno != EEXIST) {
        if (error)
            *error = Error {"The temporary folder " + folder + " cannot be made: " + std::strerror(errno) + "."};
        return {};
    }
    const std::string reason = whyNotPrivate(folder);
    if (!reason.empty()) {
        if (error)
            *error = Error {"The temporary folder " + folder + " is not safe to use: " + reason + "."};
        return {};
    }
    return folder;
}

} // namespace

std::string temporaryDirectory(Error* error)
{
    const std::string runtime = absoluteVariable("XDG_RUNTIME_DIR");
    if (!runtime.empty() && whyNotPrivate(runtime).empty())
        return runtime;

    std::string base = absoluteVariable("TMPDIR");
    if (base.empty())
        base = "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::string folder = (base == "/" ? "" : base) + "/corvane-" + std::to_string(::geteuid());

    return madePrivate(folder, error);
}

std::string privateSubfolder(const std::string& parent, const std::string& name, Error* error)
{
    return madePrivate(parent + "/" + name, error);
}

} // namespace platform
