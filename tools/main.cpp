// rssctl: subscribe, list, read and export the feeds of the store that the
// refresh agent fills.
#include "tools/commandline.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    return rssctl::runCommandLine(std::vector<std::string>(argv + 1, argv + argc));
}
