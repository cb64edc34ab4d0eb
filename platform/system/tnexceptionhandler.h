#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// What the crash hooks tell the handler about an exception nobody caught.
struct UncaughtException {
    std::string name;   // the exception's type, demangled; empty without one
    std::string reason; // what(), when the type has it
    // The return addresses where it ended the program, each "0x..." in hex,
    // joined by two blanks. Absent when nobody captured them.
    std::optional<std::string> stackTrace;
};

// The exception being handled, inside a catch block: its type and what(),
// no trace. Both empty outside one.
UncaughtException currentException();

// The handler's mask bit for exceptions that reached the terminate handler.
inline constexpr unsigned logUncaughtExceptionMask = 1u << 0;

// The arguments after the tool's options: "-p", the pid in decimal, then the
// stack trace split at every two blanks. Pieces are passed as they are, empty
// ones included: the text comes from our own capture, so anything odd in it
// is better seen in the output than silently dropped.
std::vector<std::string> stackTraceToolArguments(pid_t pid, const std::optional<std::string>& stackTrace);

// Logs how the program died: the stack trace goes through eu-addr2line, which
// turns our own addresses into function names and source lines. Has no state
// of its own; install() keeps the one instance the hooks use.
class TNExceptionHandler {
public:
    // Prints the trace; always lets the exception itself be logged too.
    bool exceptionHandlerShouldLogExceptionMask(const void* sender, const UncaughtException& exception,
                                                unsigned mask) noexcept;

    // Runs eu-addr2line on the trace, on our standard output and error, and
    // waits for it. A tool that cannot be started costs one line on standard
    // error, nothing more.
    void printStackTrace(const UncaughtException& exception) noexcept;

    // Installs the terminate handler and the fatal-signal handlers (SIGSEGV,
    // SIGBUS, SIGFPE, SIGILL, SIGABRT), and prepares everything the signal
    // path needs: eu-addr2line is looked up in PATH now. Call it from main,
    // on the main thread, before other threads exist; only that thread gets
    // the alternate stack that lets a stack overflow be reported.
    static void install();
};

// While one lives, a crash report also names the plug-in the program is in,
// one line on standard error before the trace: "<program>: Segmentation
// fault in the plug-in <name>" ("uncaught exception" for the terminate
// handler). Made around each call into a plug-in; they nest, the innermost
// naming. The name is copied into a fixed buffer, all the signal path reads
// of it. For the main thread's calls: a crash on another thread names what
// the main thread is in.
class CurrentPlugIn {
public:
    // Longer names are cut to this many bytes.
    static constexpr std::size_t maxNameLength = 1023;

    explicit CurrentPlugIn(std::string_view name) noexcept;
    ~CurrentPlugIn();
    CurrentPlugIn(const CurrentPlugIn&) = delete;
    CurrentPlugIn& operator=(const CurrentPlugIn&) = delete;

    // The plug-in a crash now would name; empty outside every one.
    static std::string_view name() noexcept;

private:
    char _outer[maxNameLength];
    std::size_t _outerLength;
};
