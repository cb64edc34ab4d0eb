#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rssctl {

enum ExitStatus : int {
    Success = 0,
    // Something failed: the store, a save, an address that is not subscribed.
    Failure = 1,
    // The command line was wrong; nothing was written.
    UsageError = 2,
    // refresh: the run ended and was saved, but some feeds could not be
    // fetched or read (each is named on standard error).
    SomeFeedsFailed = 3,
    // refresh: another refresh of the store was running; none was started.
    AlreadyRunning = 4,
};

struct Invocation;

// One command of the table the dispatcher reads.
struct Command {
    std::string_view name;
    // What follows "rssctl" in the usage text.
    std::string_view synopsis;
    std::string_view summary;
    // What `rssctl help NAME` adds below the synopsis: the options and
    // operands, a few lines ending in a newline.
    std::string_view details;
    std::span<const std::string_view> options;
    int (*run)(const Invocation&);
};

// A command with its operands and options, already checked against the
// options the command knows.
struct Invocation {
    const Command& command;
    std::vector<std::string> operands;
    std::vector<std::string> options;

    bool hasOption(std::string_view option) const;
    // Prints the command's usage line on standard error; answers UsageError.
    int usageError() const;
};

// "1 article", "2 articles": the counts in rssctl's own lines.
std::string counted(std::size_t count, std::string_view one, std::string_view many);

// Prints "rssctl: <message>" on standard error; answers UsageError.
int badInput(const std::string& message);

} // namespace rssctl
