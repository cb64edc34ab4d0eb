#pragma once

// A program run as a child, found in the PATH when its name has no slash,
// with the test's environment changed as asked and its output collected.

#include "support/files.h"
#include "support/temporaryfolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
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

// Where the child's standard output goes: a file, or a terminal of that
// many columns.
struct ChildOutput {
    unsigned short terminalColumns = 0;
};

// `changes` holds "NAME=value" to set and "NAME" alone to unset; `input` is
// what the child reads on standard input.
inline ChildRun runChild(std::vector<std::string> arguments, const std::vector<std::string>& changes = {},
                         const std::string& input = {}, ChildOutput output = {})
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
    const std::string inPath = scratch / "in", outPath = scratch / "out", errPath = scratch / "err";
    writeFile(inPath, input);
    // A pseudo-terminal of the asked width; its reader sees what a person would.
    int terminal = -1;
    std::string terminalPath;
    if (output.terminalColumns > 0) {
        terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0 && ptsname(terminal)) {
            terminalPath = ptsname(terminal);
            const winsize size{24, output.terminalColumns, 0, 0};
            ioctl(terminal, TIOCSWINSZ, &size);
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    if (terminalPath.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    else
        posix_spawn_file_actions_addopen(&actions, 1, terminalPath.c_str(), O_WRONLY | O_NOCTTY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    ChildRun run;
    const bool started = !program.empty() && (output.terminalColumns == 0 || !terminalPath.empty()) &&
                         posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
    if (started && !terminalPath.empty()) {
        // Read as it comes, so that the terminal never fills; it reports an
        // error once the child's end is closed.
        char buffer[4096];
        for (ssize_t count; (count = read(terminal, buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR);) {
            if (count > 0)
                run.out.append(buffer, static_cast<std::size_t>(count));
        }
        // The terminal writes a line's end as CR LF.
        std::erase(run.out, '\r');
    }
    if (started) {
        int status = 0;
        waitpid(child, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (terminal >= 0)
        close(terminal);
    if (terminalPath.empty())
        run.out = fileContents(outPath);
    run.err = fileContents(errPath);
    return run;
}

