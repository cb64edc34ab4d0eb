#include "platform/system/temporarydirectory.h"

#include "support/temporaryfolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

namespace {

// Uses lstat, so a symbolic link is described itself and not its target. The mask drops the file
// type and keeps the permission, set-id and sticky bits. If lstat fails, the zeroed status gives
// 0, which matches no expected mode.
mode_t modeOf(const std::string& path)
{
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

TEST(TemporaryDirectory, IsPrivateOrRefused)
{
    struct Folders {
        std::string runtime;
        std::string base;
        std::string perUser;
    };
    enum class Answer { Runtime, PerUser, Refused };
    struct Case {
        const char* name;
        // The value of XDG_RUNTIME_DIR; empty counts as unset.
        std::function<std::string(const Folders&)> runtimeVariable;
        // Runs once the runtime and base folders exist but before the per-user folder does, so a
        // case can put anything in its place.
        std::function<void(const Folders&)> prepare;
        Answer answer;
        // Giving a folder to another user takes root, so such a case is skipped for ordinary
        // users.
        bool needsRoot = false;
    };
    const auto runtime = [](const Folders& folders) { return folders.runtime; };
    const auto unset = [](const Folders&) { return std::string(); };
    const auto nothing = [](const Folders&) {};
    // The link case points at the runtime folder, which is ours and has mode 0700. The target
    // would pass, so it is the link itself that must be refused.
    const Case cases[] = {
        {"the runtime folder", runtime, nothing, Answer::Runtime},
        {"no runtime folder: one of ours is made", unset, nothing, Answer::PerUser},
        {"a relative runtime folder is passed over", [](const Folders&) { return std::string("run/user"); }, nothing,
            Answer::PerUser},
        {"a missing runtime folder is passed over",
            [](const Folders& folders) { return folders.runtime + "/missing"; }, nothing, Answer::PerUser},
        {"a runtime folder open to others is passed over", runtime,
            [](const Folders& folders) { ::chmod(folders.runtime.c_str(), 0755); }, Answer::PerUser},
        {"our existing folder", unset, [](const Folders& folders) { ::mkdir(folders.perUser.c_str(), 0700); },
            Answer::PerUser},
        {"a symbolic link to a private folder", unset,
            [](const Folders& folders) { std::filesystem::create_symlink(folders.runtime, folders.perUser); },
            Answer::Refused},
        {"a file", unset, [](const Folders& folders) { std::ofstream(folders.perUser) << "x"; }, Answer::Refused},
        {"a folder open to others", unset,
            [](const Folders& folders) {
                ::mkdir(folders.perUser.c_str(), 0700);
                ::chmod(folders.perUser.c_str(), 0750);
            },
            Answer::Refused},
        {"another user's folder", unset,
            [](const Folders& folders) {
                ::mkdir(folders.perUser.c_str(), 0700);
                ASSERT_EQ(::chown(folders.perUser.c_str(), 65534, 65534), 0);
            },
            Answer::Refused, true},
        {"no folder to make it in", unset,
            [](const Folders& folders) { std::filesystem::remove(folders.base); }, Answer::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "skipped without root: " << c.name << "\n";
            continue;
        }
        // A new sandbox for each case keeps one case's links, files and modes from reaching the
        // next.
        TemporaryFolder sandbox;
        Folders folders;
        folders.runtime = sandbox / "runtime";
        folders.base = sandbox / "tmp";
        // The name ends in the effective user id: for user 1000 it is corvane-1000 inside the base
        // folder.
        folders.perUser = folders.base + "/corvane-" + std::to_string(::geteuid());
        ASSERT_EQ(::mkdir(folders.runtime.c_str(), 0700), 0);
        // Like /tmp: everyone's, with the sticky bit.
        ASSERT_EQ(::mkdir(folders.base.c_str(), 0700), 0);
        // chmod sets exactly these bits, while the umask can take bits away from a mode passed to
        // mkdir.
        ASSERT_EQ(::chmod(folders.base.c_str(), 01777), 0);
        c.prepare(folders);
        // The value is worked out after prepare has run, and both variables must be in place
        // before temporaryDirectory is called.
        ScopedEnvironment runtimeVariable("XDG_RUNTIME_DIR", c.runtimeVariable(folders));
        ScopedEnvironment base("TMPDIR", folders.base);

        platform::Error error;
        const std::string answer = platform::temporaryDirectory(&error);
        switch (c.answer) {
        case Answer::Runtime:
            EXPECT_EQ(answer, folders.runtime);
            break;
        case Answer::PerUser:
            EXPECT_EQ(answer, folders.perUser) << error.description;
            // symlink_status does not follow links, so a link to a directory would fail here.
            EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(folders.perUser)));
            EXPECT_EQ(modeOf(folders.perUser), 0700u);
            break;
        case Answer::Refused:
            EXPECT_EQ(answer, "");
            // The error must name the per-user path, even in the case where its base folder is
            // what is missing.
            EXPECT_NE(error.description.find(folders.perUser), std::string::npos) << error.description;
            break;
        }
    }
}

} // namespace
