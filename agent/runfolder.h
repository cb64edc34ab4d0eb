#pragma once

#include "platform/system/errorpresentation.h"
#include "platform/system/filelock.h"

#include <optional>
#include <string>

// The folder where one run's documents wait to be read: "run-XXXXXX" in
// "Corvane" in the user's private temporary folder, with a lock file that
// the run holds while it lives. It goes with its files when the run ends;
// a run that was killed leaves it, and the next run removes every such
// folder whose lock no one holds, so a running agent's files (of another
// store, say) are never touched.
class RunFolder {
public:
    // Empty, with the reason in `error`, when no private folder can be made.
    static std::optional<RunFolder> make(platform::Error& error);

    RunFolder(RunFolder&& other) noexcept;
    RunFolder& operator=(RunFolder&&) = delete;
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    ~RunFolder();

    const std::string& path() const { return _path; }

    // Removes what killed runs left in `parent`; answers how many folders.
    static int removeLeftovers(const std::string& parent);

private:
    RunFolder(std::string path, platform::FileLock lock);

    std::string _path;
    std::optional<platform::FileLock> _lock;
};
