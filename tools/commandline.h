#pragma once

#include <string>
#include <vector>

namespace rssctl {

// Runs the command line (the arguments after the program name) and answers
// the exit status.
int runCommandLine(const std::vector<std::string>& arguments);

} // namespace rssctl
