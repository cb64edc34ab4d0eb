#pragma once

#include "utility/applicationsupport.h"

#include <QStandardPaths>
#include <QString>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <unistd.h>

// The lock a refresh run holds for its whole life, beside the store: one
// run at a time per store. Others may ask whether it is held.
inline std::string RSSDRunLockPath()
{
    return BKApplicationSupportFolder("Corvane") + "/RSS.sql.lock";
}

// rssd's exit status when another run of the same store went on for longer
// than it waited; it then posted no notice.
inline constexpr int RSSDAlreadyRunningStatus = 4;

// rssd's exit status when the run went well but addresses were left out of
// it, each named on standard error: the rest was refreshed and saved.
inline constexpr int RSSDLeftOutStatus = 3;

// Where the refresh agent is, for the programs that start it: installed
// beside the running program, built beside it in the build tree
// (tools/rssctl and agent/rssd), then `extra` (a build tree's agent, say),
// then the PATH.
inline QString RSSDProgramPath(const char* extra = nullptr)
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        for (const auto& candidate : {self.parent_path() / "rssd", self.parent_path().parent_path() / "agent/rssd"}) {
            if (access(candidate.c_str(), X_OK) == 0)
                return QString::fromStdString(candidate.string());
        }
    }
    if (extra && access(extra, X_OK) == 0)
        return QString::fromUtf8(extra);
    return QStandardPaths::findExecutable(QStringLiteral("rssd"));
}
