#pragma once

#include <string>
#include <vector>

// The feeds this run refreshes, in the order given on the command line.
// main writes it once, before the application loop starts; afterwards it is
// only read.
extern std::vector<std::string> RSSDFeedURLs;

// Every argument after the program name, in order, duplicates included. An
// argument that is no valid UTF-8 cannot be a URL we could store, so it is
// left out.
std::vector<std::string> feedURLsFromArguments(int argc, const char* const* argv);
