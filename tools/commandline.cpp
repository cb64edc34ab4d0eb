#include "commandline.h"

#include "tools/command.h"
#include "tools/commands.h"

#include "platform/errorpresentation.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>

namespace rssctl {

namespace {

constexpr std::array<std::string_view, 0> noOptions{};
constexpr std::array<std::string_view, 2> addOptions{"--all", "--no-fetch"};
// --addresses is left out of the usage text: it is for the shell completions.
constexpr std::array<std::string_view, 2> listOptions{"--json", "--addresses"};
constexpr std::array<std::string_view, 2> articlesOptions{"--unread", "--json"};
constexpr std::array<std::string_view, 1> readOptions{"--all"};
constexpr std::array<std::string_view, 1> refreshOptions{"--force"};

// The order of the usage text.
constexpr std::array commands{
    Command{"add", "add [--all] [--no-fetch] URL...", "subscribe to feeds, or to a site's feed", addOptions, runAdd},
    Command{"remove", "remove URL...", "unsubscribe, with the articles", noOptions, runRemove},
    Command{"import", "import FILE.opml", "subscribe from an OPML file", noOptions, runImport},
    Command{"export", "export", "print the feeds as OPML 2.0", noOptions, runExport},
    Command{"list", "list [--json]", "show the feeds", listOptions, runListing},
    Command{"articles", "articles [URL...] [--unread] [--json]", "show the articles of the feeds",
            articlesOptions, runArticles},
    Command{"read", "read (URL... | --all)", "mark the feeds' articles read", readOptions,
            runRead},
    Command{"refresh", "refresh [--force] [URL...]", "run the refresh agent, showing its progress", refreshOptions,
            runRefresh},
    Command{"schedule", "schedule on [INTERVAL] | off | status", "refresh on a timer, without the window",
            noOptions, runSchedule},
};

std::string usageLine(std::string_view synopsis, std::string_view summary)
{
    std::size_t longest = 0;
    for (const Command& command : commands)
        longest = std::max(longest, command.synopsis.size());
    std::string line = "  rssctl " + std::string(synopsis);
    line.resize(longest + 11, ' ');
    return line + std::string(summary) + "\n";
}

std::string usageText()
{
    std::string text = "usage: rssctl COMMAND [ARGUMENTS]\n\n";
    for (const Command& command : commands)
        text += usageLine(command.synopsis, command.summary);
    text += usageLine("help", "show this text");
    text += "\n"
            "The feeds live in $XDG_DATA_HOME/Corvane/RSS.sql (by default\n"
            "~/.local/share/Corvane/RSS.sql), the store the refresh agent fills.\n"
            "Addresses are http or https URLs. --json prints a JSON array with one\n"
            "object per feed or article; dates are RFC 3339 in UTC. Listings show\n"
            "the password of an address (https://user:secret@host/) as ***; export\n"
            "writes addresses in full, since an import needs them.\n"
            "\n"
            "A refresh of every feed leaves alone the feeds that failed again and\n"
            "again or whose server asked for time (list shows until when); feeds\n"
            "named are always fetched, and --force fetches every one. refresh names\n"
            "each feed that failed and then exits with status 3, or with 4 when a\n"
            "refresh was running already. Other statuses: 0 done, 1 failed, 2 bad\n"
            "command line.\n"
            "\n"
            "schedule on starts a systemd user timer that runs the refresh agent\n"
            "every INTERVAL: 5min, 10min, 15min, 20min, 30min, 1h (the default), 2h,\n"
            "3h, 4h, 6h, 8h, 12h or 24h. Without a systemd user instance it names\n"
            "the crontab line to use instead and exits with status 1.\n";
    return text;
}

// Standard output is buffered; a full disk or a closed pipe shows up here.
int finishOutput(int status)
{
    std::cout.flush();
    if (std::cout.fail() || std::fflush(stdout) != 0) {
        platform::presentError({"cannot write to standard output"});
        return status == Success ? Failure : status;
    }
    return status;
}

int dispatch(const std::vector<std::string>& arguments)
{
    if (arguments.empty()) {
        std::cerr << usageText();
        return UsageError;
    }
    const std::string& name = arguments.front();
    if (name == "help" || name == "--help" || name == "-h") {
        std::cout << usageText();
        return Success;
    }
    if (name == "--version") {
        std::cout << "rssctl (Corvane) " CORVANE_VERSION "\n";
        return Success;
    }
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const Command& command) { return command.name == name; });
    if (command == commands.end())
        return badInput("unknown command \"" + name + "\" (rssctl help lists the commands)");

    Invocation invocation{*command, {}, {}};
    bool optionsEnded = false;
    for (auto argument = arguments.begin() + 1; argument != arguments.end(); ++argument) {
        if (optionsEnded || argument->size() < 2 || argument->front() != '-') {
            invocation.operands.push_back(*argument);
        } else if (*argument == "--") {
            optionsEnded = true;
        } else if (std::find(command->options.begin(), command->options.end(), *argument) !=
                   command->options.end()) {
            invocation.options.push_back(*argument);
        } else {
            return invocation.usageError();
        }
    }
    return command->run(invocation);
}

} // namespace

bool Invocation::hasOption(std::string_view option) const
{
    return std::find(options.begin(), options.end(), option) != options.end();
}

int Invocation::usageError() const
{
    std::cerr << "usage: rssctl " << command.synopsis << std::endl;
    return UsageError;
}

int badInput(const std::string& message)
{
    platform::presentError({message});
    return UsageError;
}

int runCommandLine(const std::vector<std::string>& arguments)
{
    return finishOutput(dispatch(arguments));
}

} // namespace rssctl
