#include "replacedfile.h"

#include "utility/filedescriptor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rssctl {

namespace {

// The new file goes unless it took the name.
struct PendingFile {
    std::string path;
    ~PendingFile()
    {
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int descriptor, std::string_view contents)
{
    while (!contents.empty()) {
        const ssize_t written = ::write(descriptor, contents.data(), contents.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = EIO;
        if (written <= 0)
            return false;
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

bool holdsExactly(const std::string& path, std::string_view contents)
{
    // O_NONBLOCK: a FIFO put there would otherwise hold us up.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::size_t>(status.st_size) != contents.size())
        return false;
    std::string read(contents.size(), '\0');
    std::size_t done = 0;
    while (done < read.size()) {
        const ssize_t got = ::read(file.get(), read.data() + done, read.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return read == contents;
}

bool replaceFile(const std::string& path, std::string_view contents, std::string& error)
{
    PendingFile pending{path + ".XXXXXX"};
    // mkstemp creates the file anew (O_EXCL), so it follows no link either.
    FileDescriptor file(::mkostemp(pending.path.data(), O_CLOEXEC));
    if (file.get() < 0) {
        error = std::strerror(errno);
        pending.path.clear();
        return false;
    }
    if (::fchmod(file.get(), 0644) != 0 || !writeAll(file.get(), contents) || ::fsync(file.get()) != 0 ||
        !file.close()) {
        error = std::strerror(errno);
        return false;
    }
    // rename replaces the name itself: a link there goes, its target stays.
    if (::rename(pending.path.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    pending.path.clear();
    // The rename lasts once the folder's entry is on the disk too.
    const FileDescriptor folder(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
    return true;
}

} // namespace rssctl
