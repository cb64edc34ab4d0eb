/*
 * Checks what a dying process says about its own death, and that it still dies of the original
 * cause. The crash tests start a separate program, since the crash would otherwise take the test
 * runner with it, and runCrashChild collects both output streams and the wait status. The trace is
 * expected on standard output, and messages about the cause, the plug-in or a missing tool on
 * standard error. Splitting the trace into tool arguments and the nesting of plug-in names are
 * checked directly in this process.
 */
#include "platform/system/tnexceptionhandler.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace {

TEST(StackTraceToolArguments, SplitsTheTraceAtTwoBlanks)
{
    struct Case {
        const char* name;
        // No trace and an empty one differ: the first adds no argument, the second adds one empty
        // argument.
        std::optional<std::string> trace;
        std::vector<std::string> expectedAfterPid;
    };
    // Splitting goes from left to right, two blanks at a time. Of three blanks the first two are
    // the separator and the third starts the next piece, giving " 0x401c00".
    const Case cases[] = {
        {"three addresses", "0x401a2b  0x401c00  0x7f3e12", {"0x401a2b", "0x401c00", "0x7f3e12"}},
        {"separator at the end", "0x401a2b  0x401c00  ", {"0x401a2b", "0x401c00", ""}},
        {"no trace", std::nullopt, {}},
        {"empty trace", "", {""}},
        {"one blank is no separator", "0x401a2b 0x401c00", {"0x401a2b 0x401c00"}},
        {"three blanks leave one on the next piece", "0x401a2b   0x401c00", {"0x401a2b", " 0x401c00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> expected{"-p", "4242"};
        expected.insert(expected.end(), c.expectedAfterPid.begin(), c.expectedAfterPid.end());
        EXPECT_EQ(stackTraceToolArguments(4242, c.trace), expected);
    }
}

struct ChildResult {
    std::string out;
    std::string err;
    // The raw status from waitpid, to be taken apart with WIFSIGNALED and WTERMSIG; it is not an
    // exit code.
    int status = 0;
};

// Runs the crash child in the given mode, in the plug-in when one is named;
// pathVariable, when set, replaces PATH.
ChildResult runCrashChild(const char* mode, const std::string* pathVariable = nullptr, const char* plugIn = nullptr)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        // The inherited PATH is left out when a new one is given, so the child never sees two.
        if (!pathVariable || std::strncmp(*entry, "PATH=", 5) != 0)
            environment.emplace_back(*entry);
    }
    if (pathVariable)
        environment.push_back("PATH=" + *pathVariable);
    // These pointers lead into the strings of `environment`, which must not grow any more from
    // here on, or they could dangle.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = CRASH_CHILD;
    std::string modeArgument = mode;
    std::string plugInArgument = plugIn ? plugIn : "";
    // Without a plug-in the third entry is already null and ends the list there.
    char* argv[] = {program.data(), modeArgument.data(), plugIn ? plugInArgument.data() : nullptr, nullptr};

    ChildResult result;
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec shuts the original descriptors at execve, while the copies dup2 makes do not
    // inherit the flag, so the program keeps only its standard streams.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        execve(argv[0], argv, envp.data());
        // Reached only if execve failed. It is a normal exit, so expectDiedOf reports it.
        _exit(127);
    }
    // While the parent kept a write end open, reading would never come to the end of the stream.
    close(outPipe[1]);
    close(errPipe[1]);

    // Both pipes are watched together: draining one to its end first could block for good once the
    // child had filled the other.
    pollfd fds[] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Any event counts, not just POLLIN, because a closed pipe may report only a hang-up
            // and still has to be read to its end.
            if (fds[i].fd < 0 || !fds[i].revents)
                continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll skips entries with a negative descriptor.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    while (waitpid(child, &result.status, 0) < 0 && errno == EINTR) {
    }
    return result;
}

// Counts without overlap: "aa" is found twice in "aaaa". `part` must not be empty, as the search
// would then never advance.
std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A last line without a newline is not counted.
std::size_t lineCount(const std::string& text)
{
    return occurrences(text, "\n");
}

void expectDiedOf(int status, int signalNumber)
{
    // Leaves only this function on failure; the caller goes on with its other checks.
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), signalNumber) << strsignal(WTERMSIG(status));
}

TEST(CrashLogging, PrintsASymbolisedTraceAndDiesOfTheOriginalCause)
{
    struct Case {
        const char* mode;
        int signalNumber;
        const char* function;
        bool oneFrameOfIt; // so a trace printed twice shows
        const char* onStandardError;
    };
    // The overflow case recurses, so its function must appear more than once in the trace, whereas
    // the other two must show theirs exactly once.
    const Case cases[] = {
        {"throw", SIGABRT, "crashTestThrowingFunction", true,
         "terminate called after throwing an instance of 'std::runtime_error'\n  what():  thrown on purpose\n"},
        {"segv", SIGSEGV, "crashTestSegfaultFunction", true, ""},
        {"overflow", SIGSEGV, "crashTestRecursingFunction", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const ChildResult child = runCrashChild(c.mode);
        expectDiedOf(child.status, c.signalNumber);
        if (c.oneFrameOfIt)
            EXPECT_EQ(occurrences(child.out, c.function), 1u) << child.out;
        else
            EXPECT_GT(occurrences(child.out, c.function), 1u) << child.out;
        // An empty expectation is found in every text, so those cases check nothing here.
        EXPECT_NE(child.err.find(c.onStandardError), std::string::npos) << child.err;
    }
}

TEST(CrashLogging, NamesThePlugInItDiedIn)
{
    struct Case {
        const char* mode;
        int signalNumber;
        const char* function;
        const char* line;
    };
    const Case cases[] = {
        {"throw", SIGABRT, "crashTestThrowingFunction",
         "agent_crash_child: uncaught exception in the plug-in /shelves/Odd.shelf\n"},
        {"segv", SIGSEGV, "crashTestSegfaultFunction",
         "agent_crash_child: Segmentation fault in the plug-in /shelves/Odd.shelf\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const ChildResult child = runCrashChild(c.mode, nullptr, "/shelves/Odd.shelf");
        expectDiedOf(child.status, c.signalNumber);
        // Exactly once, so a report repeated on the way down would fail.
        EXPECT_EQ(occurrences(child.err, c.line), 1u) << child.err;
        EXPECT_EQ(occurrences(child.out, c.function), 1u) << child.out;
    }
}

TEST(CurrentPlugIn, TheInnermostIsNamedUntilItEnds)
{
    EXPECT_EQ(CurrentPlugIn::name(), "");
    {
        const CurrentPlugIn outer("/shelves/Outer.shelf");
        EXPECT_EQ(CurrentPlugIn::name(), "/shelves/Outer.shelf");
        {
            // Twice the longest length that is kept, so only the first half of the name may come
            // back.
            const std::string longName(2 * CurrentPlugIn::maxNameLength, 'x');
            const CurrentPlugIn inner(longName);
            EXPECT_EQ(CurrentPlugIn::name(), longName.substr(0, CurrentPlugIn::maxNameLength));
        }
        // Ending the inner scope brings the outer name back rather than clearing it.
        EXPECT_EQ(CurrentPlugIn::name(), "/shelves/Outer.shelf");
    }
    EXPECT_EQ(CurrentPlugIn::name(), "");
}

TEST(CrashLogging, MissingToolCostsOneLine)
{
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X's.
    char emptyDirectory[] = "/tmp/agent_test_path_XXXXXX";
    ASSERT_NE(mkdtemp(emptyDirectory), nullptr) << std::strerror(errno);
    const std::string path = emptyDirectory;

    struct Case {
        const char* mode;
        int signalNumber;
        // The throw case expects three lines, two from the terminate message and one about the
        // tool; the segfault case expects that one alone.
        std::size_t linesOnStandardError; // the terminate message has two
    };
    const Case cases[] = {
        {"throw", SIGABRT, 3},
        {"segv", SIGSEGV, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The empty folder as PATH hides only the tool: the child program itself is started by
        // execve, which does not search PATH.
        const ChildResult child = runCrashChild(c.mode, &path);
        expectDiedOf(child.status, c.signalNumber);
        EXPECT_EQ(child.out, "");
        EXPECT_EQ(occurrences(child.err, "agent_crash_child: cannot start eu-addr2line: No such file or directory\n"),
                  1u)
            << child.err;
        EXPECT_EQ(lineCount(child.err), c.linesOnStandardError) << child.err;
    }
    rmdir(emptyDirectory);
}

} // namespace
