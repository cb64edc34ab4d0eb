#pragma once

#include <QStandardPaths>
#include <QString>

#include <filesystem>
#include <initializer_list>
#include <unistd.h>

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
