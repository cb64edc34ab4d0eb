/*
 * Gives a run a folder of its own and sweeps away the folders of runs that died. RunFolder::make
 * sweeps first, then creates the folder and takes a lock on a file inside it; the object carries
 * path and lock together, and its destructor deletes the folder. The lock lets separate processes
 * tell a live folder from an abandoned one, with the folder's age deciding when no lock file can
 * be opened.
 */
#include "agent/runfolder.h"

#include "platform/system/temporarydirectory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

constexpr std::string_view runPrefix = "run-";
constexpr const char* lockName = ".lock";
// A folder without a lock file may belong to a run that has only just made
// it; one this old does not.
constexpr auto unlockedFolderAge = std::chrono::minutes(1);

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// Removes every entry of the folder open as `descriptor` (links and files
// alike, never what a link points to), then the folder itself.
void removeFolder(int parent, const char* name)
{
    const int descriptor = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return;
    // On success the stream owns the descriptor, which stays usable for unlinkat until the reset
    // below closes it. On failure it still has to be closed by hand.
    Directory directory(::fdopendir(descriptor));
    if (!directory) {
        ::close(descriptor);
        return;
    }
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string_view entryName(entry->d_name);
        if (entryName != "." && entryName != "..")
            ::unlinkat(descriptor, entry->d_name, 0);
    }
    directory.reset();
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

bool isLeftover(int parent, const char* name)
{
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    bool leftover = false;
    // The probe asks for a shared lock without waiting, so two sweeping runs do not get in each
    // other's way, and closing the file gives the lock up again.
    const int lock = ::openat(folder, lockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (lock >= 0) {
        // Free means its run is gone: the kernel let go of the lock then.
        leftover = ::flock(lock, LOCK_SH | LOCK_NB) == 0;
        ::close(lock);
    } else {
        // The modification time moves when an entry is added or removed: a folder changed 30
        // seconds ago is kept, one changed 2 minutes ago goes.
        struct stat status {};
        leftover = ::fstat(folder, &status) == 0
            && std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(status.st_mtime)
                > unlockedFolderAge;
    }
    ::close(folder);
    return leftover;
}

} // namespace

std::optional<RunFolder> RunFolder::make(platform::Error& error)
{
    const std::string temporary = platform::temporaryDirectory(&error);
    if (temporary.empty())
        return std::nullopt;
    const std::string parent = platform::privateSubfolder(temporary, "Corvane", &error);
    if (parent.empty())
        return std::nullopt;
    removeLeftovers(parent);

    // mkdtemp replaces the X's in place, so after it succeeds the pattern is the real path.
    std::string pattern = parent + "/" + std::string(runPrefix) + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        error = platform::Error {"Cannot make a folder in " + parent + ": " + std::strerror(errno) + "."};
        return std::nullopt;
    }
    platform::FileLock::Outcome outcome;
    std::optional<platform::FileLock> lock =
        platform::FileLock::acquire(pattern + "/" + lockName, std::chrono::milliseconds(0), outcome, &error);
    if (!lock) {
        ::rmdir(pattern.c_str());
        return std::nullopt;
    }
    return RunFolder(std::move(pattern), std::move(*lock));
}

RunFolder::RunFolder(std::string path, platform::FileLock lock)
    : _path(std::move(path))
    , _lock(std::move(lock))
{
}

RunFolder::RunFolder(RunFolder&& other) noexcept
    : _path(std::move(other._path))
    , _lock(std::move(other._lock))
{
    // A moved-from string has unspecified contents and a moved-from optional still counts as full,
    // so both are emptied by hand. The empty path makes the other object's destructor leave the
    // folder alone.
    other._path.clear();
    other._lock.reset();
}

RunFolder::~RunFolder()
{
    if (_path.empty())
        return;
    // This body runs before the members are destroyed, so the lock is still held while the files
    // go. Once .lock itself is unlinked, the folder's fresh modification time keeps a sweeping run
    // away.
    const std::size_t slash = _path.rfind('/');
    const std::string parent = _path.substr(0, slash);
    const int descriptor = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor >= 0) {
        removeFolder(descriptor, _path.c_str() + slash + 1);
        ::close(descriptor);
    }
}

int RunFolder::removeLeftovers(const std::string& parent)
{
    const int descriptor = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return 0;
    Directory directory(::fdopendir(descriptor));
    if (!directory) {
        ::close(descriptor);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string_view name(entry->d_name);
        // A plain file named run-x fails isLeftover, which opens directories only, and falls
        // through to the branch below.
        if (name.starts_with(runPrefix) && isLeftover(descriptor, entry->d_name)) {
            removeFolder(descriptor, entry->d_name);
            ++removed;
        } else if (entry->d_type == DT_REG) {
            // Documents of the time before run folders.
            ::unlinkat(descriptor, entry->d_name, 0);
        }
    }
    return removed;
}
