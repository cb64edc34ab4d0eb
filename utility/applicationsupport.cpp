/*
 * Finds the user's data folder from the environment, or failing that the password database, and
 * makes a named folder in it. File-system failures come back as error codes.
 */
#include "applicationsupport.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string homeFolder()
{
    // An empty HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::string dataHome()
{
    // XDG base directories must be absolute; a relative value is ignored.
    if (const char* value = std::getenv("XDG_DATA_HOME"); value && value[0] == '/')
        return value;
    return homeFolder() + "/.local/share";
}

} // namespace

std::error_code makeFolders(const std::string& path, unsigned mode)
{
    // Starting at 1 skips the leading slash: "/a/b" makes "/a", then, with no slash left, "/a/b"
    // itself.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST)
            return {errno, std::generic_category()};
        if (slash == std::string::npos)
            break;
    }
    struct stat info;
    // EEXIST is also reported for a plain file, so only this check shows that the path ends in a
    // folder.
    if (stat(path.c_str(), &info) != 0)
        return {errno, std::generic_category()};
    if (!S_ISDIR(info.st_mode))
        return std::make_error_code(std::errc::not_a_directory);
    return {};
}

std::string BKApplicationSupportFolder(std::string_view name, std::error_code* error)
{
    std::string path = dataHome();
    // "/data//" becomes "/data", so exactly one slash precedes the name.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    path += '/';
    path += name;
    const std::error_code made = makeFolders(path, 0700);
    if (error)
        *error = made;
    return path;
}
