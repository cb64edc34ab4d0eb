#include "feedurls.h"

#include "utility/utf8.h"

std::vector<std::string> RSSDFeedURLs;

std::vector<std::string> feedURLsFromArguments(int argc, const char* const* argv)
{
    std::vector<std::string> urls;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (utf8::isValid(argument))
            urls.push_back(std::move(argument));
    }
    return urls;
}
