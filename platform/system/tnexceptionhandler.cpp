#include "platform/system/tnexceptionhandler.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <iterator>
#include <limits.h>
#include <spawn.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <typeinfo>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* toolName = "eu-addr2line";
// Addresses, function names demangled, inlined callers, one line each.
constexpr const char* toolOptions[] = {"-a", "-f", "-C", "-i", "--pretty-print"};
constexpr std::size_t toolOptionCount = std::size(toolOptions);
constexpr std::string_view traceSeparator = "  ";
constexpr int maxFrames = 128;

// "0x" and up to 16 hex digits, and room for a NUL.
constexpr std::size_t addressTextSize = 2 + 2 * sizeof(std::uintptr_t) + 1;

// --- Pieces the fatal-signal path may use: no allocation, no stdio, no locks.

char* formatHex(std::uintptr_t value, char* out)
{
    *out++ = '0';
    *out++ = 'x';
    int shift = 4 * (2 * sizeof value - 1);
    while (shift > 0 && ((value >> shift) & 0xf) == 0)
        shift -= 4;
    for (; shift >= 0; shift -= 4)
        *out++ = "0123456789abcdef"[(value >> shift) & 0xf];
    return out;
}

char* formatDecimal(unsigned long value, char* out)
{
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

char* append(char* out, char* end, const char* text)
{
    while (*text && out < end)
        *out++ = *text++;
    return out;
}

void writeAll(int fd, const char* text, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

// The plug-in a crash names: written by CurrentPlugIn on the main thread,
// read by both crash paths. The length is zero while the text changes.
struct PlugInName {
    char text[CurrentPlugIn::maxNameLength];
    std::atomic<std::size_t> length{0};
};
static_assert(std::atomic<std::size_t>::is_always_lock_free);

PlugInName currentPlugIn;

void setCurrentPlugIn(const char* text, std::size_t length) noexcept
{
    currentPlugIn.length.store(0, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(currentPlugIn.text, text, length);
    currentPlugIn.length.store(length, std::memory_order_release);
}

// "<program>: <what> in the plug-in <name>", when the program is in one; one
// write, so the line stays whole.
void reportCurrentPlugIn(const char* what)
{
    const std::size_t length = currentPlugIn.length.load(std::memory_order_acquire);
    if (length == 0)
        return;
    char line[CurrentPlugIn::maxNameLength + 256];
    char* const end = line + sizeof line - 1;
    char* out = append(line, end, program_invocation_short_name);
    out = append(out, end, ": ");
    out = append(out, end, what);
    out = append(out, end, " in the plug-in ");
    for (std::size_t i = 0; i < length && out < end; ++i)
        *out++ = currentPlugIn.text[i];
    *out++ = '\n';
    writeAll(STDERR_FILENO, line, static_cast<std::size_t>(out - line));
}

// One line, written at once, so it stays whole next to other output.
void reportToolFailure(int error)
{
    char line[256];
    char* const end = line + sizeof line - 1;
    char* out = append(line, end, program_invocation_short_name);
    out = append(out, end, ": cannot start ");
    out = append(out, end, toolName);
    out = append(out, end, ": ");
    // strerrordesc_np reads a constant table: unlike strerror, no locale.
    const char* description = strerrordesc_np(error);
    out = description ? append(out, end, description) : formatDecimal(static_cast<unsigned>(error), out);
    *out++ = '\n';
    writeAll(STDERR_FILENO, line, static_cast<std::size_t>(out - line));
}

// eu-addr2line attaches to us with ptrace to read the vDSO. Under Yama's
// ptrace_scope 1 only an ancestor may attach, and the tool is our child, so
// allow it while the tool runs. Without Yama the call fails, harmlessly.
void allowTracing(bool allow)
{
    prctl(PR_SET_PTRACER, allow ? PR_SET_PTRACER_ANY : 0UL, 0UL, 0UL, 0UL);
}

void waitForExit(pid_t child)
{
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// --- The fatal-signal path. Set up by install(), used only after a crash.

struct SignalPath {
    char toolPath[PATH_MAX];
    bool toolFound;
    char pid[24];
    char addresses[maxFrames][addressTextSize];
    // Tool name, options, "-p", pid, addresses, terminating null.
    const char* argv[1 + toolOptionCount + 2 + maxFrames + 1];
};

SignalPath signalPath;

// The thread printing a trace; a second crash anywhere waits for it.
std::atomic<pid_t> tracingThread{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

void printSignalTrace()
{
    void* frames[maxFrames];
    const int count = backtrace(frames, maxFrames);

    const char** argument = signalPath.argv + 1 + toolOptionCount;
    *argument++ = "-p";
    *formatDecimal(static_cast<unsigned long>(getpid()), signalPath.pid) = '\0';
    *argument++ = signalPath.pid;
    for (int i = 0; i < count; ++i) {
        *formatHex(reinterpret_cast<std::uintptr_t>(frames[i]), signalPath.addresses[i]) = '\0';
        *argument++ = signalPath.addresses[i];
    }
    *argument = nullptr;

    if (!signalPath.toolFound) {
        reportToolFailure(ENOENT);
        return;
    }
    allowTracing(true);
    // A bare clone rather than fork(): glibc's fork takes the malloc locks,
    // which the crashed code may hold.
    const pid_t child = static_cast<pid_t>(syscall(SYS_clone, SIGCHLD, 0L, 0L, 0L, 0L));
    if (child == 0) {
        // The handler blocks the signal, and a blocked mask survives execve.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(signalPath.toolPath, const_cast<char* const*>(signalPath.argv), environ);
        reportToolFailure(errno);
        _exit(127);
    }
    if (child > 0)
        waitForExit(child);
    else
        reportToolFailure(errno);
    allowTracing(false);
}

void onFatalSignal(int signalNumber)
{
    const pid_t self = gettid();
    pid_t expected = 0;
    if (tracingThread.compare_exchange_strong(expected, self)) {
        const int savedErrno = errno;
        // sigdescr_np reads a constant table, as strerrordesc_np does.
        const char* description = sigdescr_np(signalNumber);
        reportCurrentPlugIn(description ? description : "fatal signal");
        printSignalTrace();
        errno = savedErrno;
    } else if (expected != self) {
        // Another thread is printing its trace and then ends the process.
        for (;;)
            pause();
    }
    // Die of the signal itself, so whoever waits for us sees what happened.
    // The signal is blocked in here: it arrives as soon as we return.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signalNumber, &defaultAction, nullptr);
    raise(signalNumber);
}

bool findTool(char (&path)[PATH_MAX])
{
    const char* search = std::getenv("PATH");
    if (!search || !*search)
        search = "/usr/local/bin:/usr/bin:/bin";
    const std::string_view directories = search;
    std::size_t start = 0;
    for (;;) {
        const std::size_t stop = directories.find(':', start);
        std::string_view directory = directories.substr(start, stop - start);
        if (directory.empty())
            directory = ".";
        const int length = std::snprintf(path, sizeof path, "%.*s/%s", static_cast<int>(directory.size()),
                                         directory.data(), toolName);
        if (length > 0 && static_cast<std::size_t>(length) < sizeof path && access(path, X_OK) == 0)
            return true;
        if (stop == std::string_view::npos)
            return false;
        start = stop + 1;
    }
}

// A stack overflow leaves no room on the thread's own stack for the handler.
void ensureAlternateStack()
{
    constexpr std::size_t wanted = 256 * 1024;
    stack_t current {};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= wanted)
        return;
    // Mapped, not static: AddressSanitizer unmaps the alternate stack of a
    // thread that ends.
    void* memory = mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack {};
    stack.ss_sp = memory;
    stack.ss_size = wanted;
    if (sigaltstack(&stack, nullptr) != 0)
        munmap(memory, wanted);
}

void prepareSignalPath()
{
    // backtrace() loads the unwinder on first use, with malloc; not after a crash.
    void* warmUp[2];
    backtrace(warmUp, 2);

    signalPath.toolFound = findTool(signalPath.toolPath);
    signalPath.argv[0] = toolName;
    for (std::size_t i = 0; i < toolOptionCount; ++i)
        signalPath.argv[1 + i] = toolOptions[i];
    ensureAlternateStack();

    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    for (int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(signalNumber, &action, nullptr);
}

// --- The terminate path: an ordinary context, allocation is fine.

TNExceptionHandler installedHandler;

std::string capturedStackTrace()
{
    void* frames[maxFrames];
    const int count = backtrace(frames, maxFrames);
    std::string trace;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            trace += traceSeparator;
        char text[addressTextSize];
        trace.append(text, formatHex(reinterpret_cast<std::uintptr_t>(frames[i]), text));
    }
    return trace;
}

std::string demangled(const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && readable ? readable : name;
    std::free(readable);
    return result;
}

void logException(const UncaughtException& exception)
{
    if (exception.name.empty()) {
        std::fputs("terminate called without an active exception\n", stderr);
    } else {
        std::fprintf(stderr, "terminate called after throwing an instance of '%s'\n", exception.name.c_str());
        if (!exception.reason.empty())
            std::fprintf(stderr, "  what():  %s\n", exception.reason.c_str());
    }
    std::fflush(stderr);
}

[[noreturn]] void onTerminate() noexcept
{
    static std::atomic_flag entered;
    if (!entered.test_and_set()) {
        reportCurrentPlugIn("uncaught exception");
        try {
            std::string trace = capturedStackTrace();
            UncaughtException exception = currentException();
            exception.stackTrace = std::move(trace);
            if (installedHandler.exceptionHandlerShouldLogExceptionMask(nullptr, exception,
                                                                        logUncaughtExceptionMask))
                logException(exception);
        } catch (...) {
            // Out of memory while dying: the trace is lost, the abort is not.
        }
    }
    // The trace is out; abort() must not print it again.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

} // namespace

UncaughtException currentException()
{
    UncaughtException exception;
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return exception;
    if (const std::type_info* type = abi::__cxa_current_exception_type())
        exception.name = demangled(type->name());
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& caught) {
        exception.reason = caught.what();
    } catch (...) {
    }
    return exception;
}

std::vector<std::string> stackTraceToolArguments(pid_t pid, const std::optional<std::string>& stackTrace)
{
    std::vector<std::string> arguments{"-p", std::to_string(pid)};
    if (!stackTrace)
        return arguments;
    std::string_view rest = *stackTrace;
    for (;;) {
        const std::size_t separator = rest.find(traceSeparator);
        arguments.emplace_back(rest.substr(0, separator));
        if (separator == std::string_view::npos)
            return arguments;
        rest.remove_prefix(separator + traceSeparator.size());
    }
}

bool TNExceptionHandler::exceptionHandlerShouldLogExceptionMask(const void*, const UncaughtException& exception,
                                                                unsigned) noexcept
{
    printStackTrace(exception);
    return true;
}

void TNExceptionHandler::printStackTrace(const UncaughtException& exception) noexcept
{
    try {
        std::vector<std::string> command{toolName};
        command.insert(command.end(), std::begin(toolOptions), std::end(toolOptions));
        for (std::string& argument : stackTraceToolArguments(getpid(), exception.stackTrace))
            command.push_back(std::move(argument));
        std::vector<char*> argv;
        for (std::string& argument : command)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        // Whatever we printed so far belongs before the trace.
        std::fflush(stdout);
        std::fflush(stderr);
        allowTracing(true);
        pid_t child = 0;
        if (const int error = posix_spawnp(&child, toolName, nullptr, nullptr, argv.data(), environ))
            reportToolFailure(error);
        else
            waitForExit(child);
        allowTracing(false);
    } catch (...) {
        // Out of memory: no trace, but the caller carries on dying properly.
    }
}

void TNExceptionHandler::install()
{
    prepareSignalPath();
    std::set_terminate(onTerminate);
}

CurrentPlugIn::CurrentPlugIn(std::string_view name) noexcept
    : _outerLength(currentPlugIn.length.load(std::memory_order_relaxed))
{
    std::memcpy(_outer, currentPlugIn.text, _outerLength);
    setCurrentPlugIn(name.data(), std::min(name.size(), maxNameLength));
}

CurrentPlugIn::~CurrentPlugIn()
{
    setCurrentPlugIn(_outer, _outerLength);
}

std::string_view CurrentPlugIn::name() noexcept
{
    return {currentPlugIn.text, currentPlugIn.length.load(std::memory_order_acquire)};
}
