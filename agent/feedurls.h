#pragma once

#include <string>
#include <vector>

// The feeds this run refreshes, in the order given on the command line.
// main writes it once, before the application loop starts; afterwards it is
// only read.
extern std::vector<std::string> RSSDFeedURLs;

// "--force": a run of every feed fetches the feeds that wait after failures
// or because their server asked for time.
inline constexpr const char* RSSDForceOption = "--force";

// What rssd refuses to start with, one line per argument, in order: an
// option it does not know ("unknown option: ARG"), that is anything else
// starting with "-". Other text that is no http or https address is left
// out of the run by the refresh controller, which names it.
std::vector<std::string> refusedArguments(int argc, const char* const* argv);

// Every argument after the program name but the options, in order, duplicates included. An
// argument that is no valid UTF-8 cannot be a URL we could store, so it is
// left out.
std::vector<std::string> feedURLsFromArguments(int argc, const char* const* argv);

// How many arguments were left out for not being UTF-8 text; main names
// them.
int argumentsNotText(int argc, const char* const* argv);

// Whether the arguments hold RSSDForceOption.
bool forceFromArguments(int argc, const char* const* argv);
