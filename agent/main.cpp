#include "agent/feedurls.h"
#include "agent/rssdappcontroller.h"
#include "platform/system/tnexceptionhandler.h"
#include "platform/system/application.h"

#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char usageLine[] = "usage: rssd [--force] [URL...]\n";

constexpr char usageDetails[] =
    "\n"
    "Refreshes the feeds at the URLs, or every stored feed when none is given:\n"
    "downloads them, merges their new articles into the feed store\n"
    "($XDG_DATA_HOME/Corvane/RSS.sql, by default ~/.local/share/Corvane/RSS.sql),\n"
    "saves it once and announces the run on the D-Bus session bus.\n"
    "\n"
    "  --force    also fetch the feeds that wait after failures or for their server\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "An argument that is no http or https address is named on standard error\n"
    "and left out; the rest is refreshed.\n"
    "\n"
    "Settings: ~/.config/Corvane/RSSD.conf (RSSDMaxConnectionNumber,\n"
    "RSSDDownloadTimeLimit). Exit status: 0 done, 1 the store or the temporary\n"
    "folder could not be used or something fetched not saved, 2 an unknown\n"
    "option, 3 some arguments were left out; the rest was refreshed and saved,\n"
    "4 a refresh was running already.\n";

// --help and --version are answered before the run is set up: they open no
// store, take no lock and post no notice. No feed address looks like them.
std::optional<int> answerWithoutRun(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(usageLine, stdout);
            std::fputs(usageDetails, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (argument == "--version") {
            std::printf("rssd (Corvane) %s\n", CORVANE_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    return std::nullopt;
}

// A mistyped option would otherwise make a run that does something else
// than meant. Refused, like --help, before the run is set up.
std::optional<int> refuseArguments(int argc, char** argv)
{
    const std::vector<std::string> refusals = refusedArguments(argc, argv);
    if (refusals.empty())
        return std::nullopt;
    for (const std::string& refusal : refusals)
        std::fprintf(stderr, "rssd: %s\n", refusal.c_str());
    std::fputs(usageLine, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> status = answerWithoutRun(argc, argv))
        return *status;
    if (const std::optional<int> status = refuseArguments(argc, argv))
        return *status;
    // Every document is held whole for a moment; keeping freed memory for
    // the next one spares mapping and zeroing fresh pages for each.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    // Past a file-size limit, a write fails with EFBIG like any failed
    // write, instead of the signal killing the agent without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    RSSDFeedURLs = feedURLsFromArguments(argc, argv);
    for (int i = argumentsNotText(argc, argv); i > 0; --i)
        std::fputs("rssd: left out an argument that is not UTF-8 text\n", stderr);
    const bool forceRefresh = forceFromArguments(argc, argv);
    TNExceptionHandler::install();
    return platform::applicationMain(
        argc, argv, [forceRefresh] { return std::make_unique<RSSDAppController>(forceRefresh); });
}
