/*
 * Sorts the command line in separate passes over argv that share no state. main ends on any
 * refusal before it collects addresses, so feedURLsFromArguments drops just --force and text that
 * is not UTF-8.
 */
#include "feedurls.h"

#include "utility/utf8.h"

#include <string_view>

std::vector<std::string> RSSDFeedURLs;

namespace {

bool isKnownOption(std::string_view argument)
{
    // The whole argument must match: "--force=1" is unknown and gets refused.
    return argument == RSSDForceOption || argument == "--help" || argument == "-h" || argument == "--version";
}

} // namespace

std::vector<std::string> refusedArguments(int argc, const char* const* argv)
{
    std::vector<std::string> refusals;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Invalid UTF-8 passes even with a leading dash; argumentsNotText counts it instead.
        if (isKnownOption(argument) || !utf8::isValid(argument))
            continue;
        // No address starts with a dash: it is a mistyped option.
        if (argument.starts_with("-"))
            refusals.push_back(std::string("unknown option: ").append(argument));
    }
    return refusals;
}

std::vector<std::string> feedURLsFromArguments(int argc, const char* const* argv)
{
    std::vector<std::string> urls;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == RSSDForceOption)
            continue;
        if (utf8::isValid(argument))
            urls.push_back(std::move(argument));
    }
    return urls;
}

int argumentsNotText(int argc, const char* const* argv)
{
    int count = 0;
    // The same test as in feedURLsFromArguments, so the count matches what that left out.
    for (int i = 1; i < argc; ++i)
        count += utf8::isValid(argv[i]) ? 0 : 1;
    return count;
}

bool forceFromArguments(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        // The option counts at any position, even after addresses.
        if (std::string_view(argv[i]) == RSSDForceOption)
            return true;
    }
    return false;
}
