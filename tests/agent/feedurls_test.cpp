/*
 * Checks how a command line is sorted into feed addresses, the force option, arguments that are
 * not text, and options to refuse. Both tests walk a table and build each argument list the way
 * main receives it: program name first, null pointer last, and a count that leaves the null out.
 * The addresses and the refusals are separate answers about the same list, so an argument can be
 * missing from both.
 */
#include "agent/feedurls.h"

#include <gtest/gtest.h>

namespace {

struct FeedURLsCase {
    const char* name;
    std::vector<std::string> arguments; // after the program name
    // Order and repetitions are kept at this stage; equal addresses collapse only later, in the
    // run.
    std::vector<std::string> expected;
    bool force = false;
};

TEST(FeedURLsFromArguments, KeepsValidArgumentsInOrder)
{
    const std::string feed = "https://example.org/feed.xml";
    const std::string other = "http://example.net/atom";
    const FeedURLsCase cases[] = {
        {"no arguments", {}, {}},
        {"one", {feed}, {feed}},
        {"the same feed twice", {feed, other, feed}, {feed, other, feed}},
        {"invalid UTF-8 skipped", {feed, "http://bad/\xff\xfe", other}, {feed, other}},
        {"non-ASCII kept", {"https://例え.jp/rss"}, {"https://例え.jp/rss"}},
        {"--force is no address", {"--force", feed}, {feed}, true},
        {"--force alone", {"--force"}, {}, true},
    };
    for (const FeedURLsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds bare pointers into the strings of the case, which outlive the calls below.
        std::vector<const char*> argv{"rssd"};
        for (const std::string& argument : c.arguments)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        // The closing null pointer is not counted.
        const int argc = static_cast<int>(argv.size()) - 1;
        EXPECT_EQ(feedURLsFromArguments(argc, argv.data()), c.expected);
        EXPECT_EQ(forceFromArguments(argc, argv.data()), c.force);
        // Whatever is neither kept nor an option was not text, and is counted to be named.
        EXPECT_EQ(argumentsNotText(argc, argv.data()),
                  static_cast<int>(c.arguments.size() - c.expected.size()) - (c.force ? 1 : 0));
    }
}

// Tries each argument alone and then all of them in one list, so that one refusal neither hides
// nor reorders another.
TEST(RefusedArguments, NamesEachOptionItDoesNotKnow)
{
    struct Case {
        const char* argument;
        const char* refusal; // nullptr: accepted, to be refreshed or left out by the run
    };
    // What is refused begins with a dash and is not --force, down to a lone "-" or "--". Addresses
    // of another scheme, without a scheme or empty pass here.
    const Case cases[] = {
        {"https://example.org/feed.xml", nullptr},
        {"--force", nullptr},
        {"http://bad/\xff\xfe", nullptr}, // no UTF-8: skipped, not refused
        {"ftp://example.org/feed.xml", nullptr},
        {"example.org/feed.xml", nullptr},
        {"", nullptr},
        {"-f", "unknown option: -f"},
        {"-", "unknown option: -"},
        {"--forse", "unknown option: --forse"},
        {"--", "unknown option: --"},
    };
    std::vector<const char*> argv{"rssd"};
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const char* alone[] = {"rssd", c.argument, nullptr};
        const std::vector<std::string> refusals = refusedArguments(2, alone);
        EXPECT_EQ(refusals, c.refusal ? std::vector<std::string>{c.refusal} : std::vector<std::string>{});
        argv.push_back(c.argument);
        if (c.refusal)
            expected.emplace_back(c.refusal);
    }
    argv.push_back(nullptr);
    EXPECT_EQ(refusedArguments(static_cast<int>(argv.size()) - 1, argv.data()), expected) << "each, in order";
}

} // namespace
