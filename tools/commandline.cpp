#include "commandline.h"

#include "tools/command.h"
#include "tools/commands.h"

#include "platform/system/errorpresentation.h"

#include <algorithm>
#include <array>
#include <cctype>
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
    Command{"add", "add [--all] [--no-fetch] URL...", "subscribe to feeds, or to a site's feed",
            "Each address is fetched first: a feed is subscribed as given, with\n"
            "its title, a web page's announced feed instead (the first of several).\n"
            "  --all       subscribe to every feed the page announces\n"
            "  --no-fetch  store the addresses unchecked\n"
            "Scheme and host are stored in lower case, without a default port; an\n"
            "address already subscribed is reported and skipped.\n",
            addOptions, runAdd},
    Command{"remove", "remove URL...", "unsubscribe, with the articles",
            "Unsubscribes from the feeds at the addresses and removes their\n"
            "articles. Each address that is not subscribed is an error; the\n"
            "others go all the same.\n",
            noOptions, runRemove},
    Command{"import", "import (FILE.opml | -)", "subscribe from an OPML file",
            "Subscribes to every feed (xmlUrl) of the OPML file, or of standard\n"
            "input for -, without fetching; each keeps the outline's title until\n"
            "its first refresh. Entries that are no http or https address or are\n"
            "subscribed already are skipped, each named on standard error. At\n"
            "most 16 MiB are read; an input that holds more is refused.\n",
            noOptions, runImport},
    Command{"export", "export [FILE]", "print the feeds as OPML 2.0",
            "Writes the feeds as OPML 2.0 to standard output, or to FILE, which\n"
            "is replaced whole or not at all.\n",
            noOptions, runExport},
    Command{"list", "list [--json]", "show the feeds",
            "Shows each feed's unread and stored articles, the status of its last\n"
            "fetch with the entries its last document skipped for want of a link\n"
            "or a title, its address and title.\n"
            "  --json  one JSON object per feed, with its whole fetch state\n",
            listOptions, runListing},
    Command{"articles", "articles [URL...] [--unread] [--json]", "show the articles of the feeds",
            "Shows the articles of the feeds at the addresses, or of every feed,\n"
            "newest first, each with the ID that show, open, read and unread take;\n"
            "an unread one is marked *. An article without a title shows the first\n"
            "words of its text, or its address.\n"
            "  --unread  leave out the articles read\n"
            "  --json    one JSON object per article\n",
            articlesOptions, runArticles},
    Command{"show", "show ID", "print an article as text",
            "Prints the article's title, feed, date and link, then its text,\n"
            "wrapped to the terminal's width. The article stays unread.\n",
            noOptions, runShow},
    Command{"open", "open ID", "open an article in the browser, marking it read",
            "Opens the article's link (http or https only) with xdg-open and\n"
            "marks the article read.\n",
            noOptions, runOpen},
    Command{"read", "read (ID... | URL... | --all)", "mark articles read",
            "Marks the articles with the IDs read, every article of the feeds at\n"
            "the addresses, or with --all every article of every feed.\n"
            "  --all  every feed\n",
            readOptions, runRead},
    Command{"unread", "unread (ID... | URL...)", "mark articles unread",
            "Marks the articles with the IDs unread, or every article of the\n"
            "feeds at the addresses.\n",
            noOptions, runUnread},
    Command{"refresh", "refresh [--force] [URL...]", "run the refresh agent, showing its progress",
            "Runs the refresh agent on the feeds at the addresses, or on every\n"
            "feed, and shows its progress when there is a session bus.\n"
            "  --force  also fetch the feeds that wait after failures\n"
            "Each feed that failed is named on standard error; the status is 3\n"
            "then, and 4 when a refresh was running already.\n",
            refreshOptions, runRefresh},
    Command{"schedule", "schedule on [INTERVAL] | off | status", "refresh on a timer, without the window",
            "  on [INTERVAL]  refresh every INTERVAL (5min to 24h, 1h by default)\n"
            "  off            stop refreshing on a timer\n"
            "  status         whether it is on, the interval and the next run\n",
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
    text += usageLine("help [COMMAND]", "show this text, or the command's");
    text += "\n"
            "The feeds live in $XDG_DATA_HOME/Corvane/RSS.sql (by default\n"
            "~/.local/share/Corvane/RSS.sql), the store the refresh agent fills.\n"
            "Addresses are http or https URLs. --json prints a JSON array with one\n"
            "object per feed or article; dates are RFC 3339 in UTC. Listings and\n"
            "messages show the password of an address (https://user:secret@host/)\n"
            "as ***; export writes addresses in full, since an import needs them.\n"
            "\n"
            "A refresh of every feed leaves alone the feeds that failed again and\n"
            "again or whose server asked for time (list shows until when); feeds\n"
            "named are always fetched, and --force fetches every one. refresh names\n"
            "each feed that failed and then exits with status 3, or with 4 when a\n"
            "refresh was running already. Other statuses: 0 done, 1 failed, 2 bad\n"
            "command line. rssctl COMMAND --help shows the command's usage.\n"
            "\n"
            "schedule on starts a systemd user timer that runs the refresh agent\n"
            "every INTERVAL: 5min, 10min, 15min, 20min, 30min, 1h (the default), 2h,\n"
            "3h, 4h, 6h, 8h, 12h or 24h. Without a systemd user instance there is\n"
            "no timer: schedule on names the crontab line to use instead, off the\n"
            "line to remove, status what refreshes the feeds there; each exits\n"
            "with status 1.\n";
    return text;
}

const Command* commandNamed(std::string_view name)
{
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const Command& command) { return command.name == name; });
    return command == commands.end() ? nullptr : &*command;
}

int commandHelp(const Command& command)
{
    std::cout << "usage: rssctl " << command.synopsis << "\n\n"
              << static_cast<char>(std::toupper(static_cast<unsigned char>(command.summary.front())))
              << command.summary.substr(1) << ".\n"
              << command.details;
    return Success;
}

int help(const std::vector<std::string>& arguments)
{
    if (arguments.size() == 1) {
        std::cout << usageText();
        return Success;
    }
    if (arguments.size() > 2) {
        std::cerr << "usage: rssctl help [COMMAND]" << std::endl;
        return UsageError;
    }
    if (const Command* command = commandNamed(arguments[1]))
        return commandHelp(*command);
    return badInput("unknown command \"" + arguments[1] + "\" (rssctl help lists the commands)");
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
    if (name == "help")
        return help(arguments);
    if (name == "--help" || name == "-h") {
        std::cout << usageText();
        return Success;
    }
    if (name == "--version") {
        std::cout << "rssctl (Corvane) " CORVANE_VERSION "\n";
        return Success;
    }
    const Command* command = commandNamed(name);
    if (!command)
        return badInput("unknown command \"" + name + "\" (rssctl help lists the commands)");

    Invocation invocation{*command, {}, {}};
    bool optionsEnded = false;
    for (auto argument = arguments.begin() + 1; argument != arguments.end(); ++argument) {
        if (optionsEnded || argument->size() < 2 || argument->front() != '-') {
            invocation.operands.push_back(*argument);
        } else if (*argument == "--") {
            optionsEnded = true;
        } else if (*argument == "--help" || *argument == "-h") {
            return commandHelp(*command);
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

std::string counted(std::size_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count).append(" ").append(count == 1 ? one : many);
}

int runCommandLine(const std::vector<std::string>& arguments)
{
    return finishOutput(dispatch(arguments));
}

} // namespace rssctl
