#pragma once

// A program run as a child, found in the PATH when its name has no slash,
// with the test's environment changed as asked and its output collected.

#include "support/files.h"
#include "support/temporaryfolder.h"

#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

struct ChildRun {
    // The exit status; 128 + the signal when one ended it; -1 when it
    // could not be started.
    int status = -1;
    std::string out;
    std::string err;
};

// The program of that name in the folders of `path` (a PATH's value);
// empty when none is there. A name with a slash is taken as it is.
inline std::string programInPath(const std::string& name, const std::string& path)
{
    if (name.find('/') != std::string::npos)
        return name;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string candidate = path.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Whether a program of that name is in the test's own PATH.
inline bool programExists(const std::string& name)
{
    const char* path = std::getenv("PATH");
    return !programInPath(name, path ? path : "").empty();
}

// `changes` holds "NAME=value" to set and "NAME" alone to unset.
inline ChildRun runChild(std::vector<std::string> arguments, const std::vector<std::string>& changes = {})
{
    std::map<std::string, std::string> variables;
    const auto nameOf = [](std::string_view entry) { return std::string(entry.substr(0, entry.find('='))); };
    for (char** variable = environ; *variable; ++variable)
        variables[nameOf(*variable)] = *variable;
    for (const std::string& change : changes) {
        if (change.find('=') == std::string::npos)
            variables.erase(change);
        else
            variables[nameOf(change)] = change;
    }
    std::vector<std::string> entries;
    for (const auto& [name, entry] : variables)
        entries.push_back(entry);
    const auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> list;
        for (std::string& string : strings)
            list.push_back(string.data());
        list.push_back(nullptr);
        return list;
    };
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(entries);

    // The PATH the child is given is the one its name is looked up in.
    const auto path = variables.find("PATH");
    const std::string program =
        programInPath(arguments.front(), path != variables.end() ? path->second.substr(5) : std::string());

    TemporaryFolder scratch;
    const std::string outPath = scratch / "out", errPath = scratch / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    ChildRun run;
    if (!program.empty() &&
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = fileContents(outPath);
    run.err = fileContents(errPath);
    return run;
}

