// rssctl's shell completions: bash's function called as bash calls it, on a
// store of the test's own; fish's asked through `complete -C`; zsh's
// checked for syntax. A shell that is not installed is skipped.
#include "childprocess.h"
#include "rssctlfixture.h"

#include <algorithm>
#include <sstream>

namespace {

const std::string completions = std::string(CORVANE_SOURCE_DIR) + "/completions/";

std::vector<std::string> sortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line.substr(0, line.find('\t')));
    std::sort(lines.begin(), lines.end());
    return lines;
}

class CompletionTest : public RssctlTest {
protected:
    void SetUp() override
    {
        const Outcome add = rssctl({"add", "--no-fetch", "https://a.example/rss", "https://b.example/feed?x=1&y=2",
                                    "https://reader:secret@c.example:8080/atom"});
        ASSERT_EQ(add.status, 0) << add.err;
        writeFile(scratch / "subscriptions.opml", "<opml/>");
        writeFile(scratch / "notes.txt", "");
    }

    // COMPREPLY after _rssctl, for the words bash split the line into
    // (an address is split at its colons) with the cursor at the end.
    std::vector<std::string> bashCompletes(const std::string& line, std::vector<std::string> words)
    {
        words.front() = RSSCTL;
        std::vector<std::string> arguments{
            "bash", "--norc", "--noprofile", "-c",
            "cd \"$1\" && source \"$2\" && COMP_LINE=$3 && COMP_POINT=${#3} && shift 3 && COMP_WORDS=(\"$@\") && "
            "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _rssctl && printf '%s\\n' \"${COMPREPLY[@]}\"",
            "bash", scratch.path().string(), completions + "rssctl.bash", line};
        arguments.insert(arguments.end(), words.begin(), words.end());
        const ChildRun run = runChild(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        std::vector<std::string> replies = sortedLines(run.out);
        replies.erase(std::remove(replies.begin(), replies.end(), ""), replies.end());
        return replies;
    }
};

TEST_F(CompletionTest, ListAddressesPrintsEveryStoredAddressInFull)
{
    const Outcome list = rssctl({"list", "--addresses"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "https://a.example/rss\nhttps://b.example/feed?x=1&y=2\nhttps://reader:secret@c.example:8080/atom\n");
    EXPECT_EQ(rssctl({"list", "--addresses", "--json"}).status, 2);
    // Hidden: it is for the completions, not for people.
    EXPECT_EQ(rssctl({"help"}).out.find("--addresses"), std::string::npos);
}

TEST_F(CompletionTest, BashCompletesCommandsOptionsFilesAndAddresses)
{
    if (!programExists("bash"))
        GTEST_SKIP() << "bash is not installed";
    using Lines = std::vector<std::string>;
    const struct {
        const char* line;
        Lines words;
        Lines expected;
    } cases[] = {
        {"rssctl re", {"rssctl", "re"}, {"read", "refresh", "remove"}},
        {"rssctl s", {"rssctl", "s"}, {"schedule", "show"}},
        {"rssctl un", {"rssctl", "un"}, {"unread"}},
        {"rssctl help re", {"rssctl", "help", "re"}, {"read", "refresh", "remove"}},
        {"rssctl unread https://a", {"rssctl", "unread", "https", ":", "//a"}, {"//a.example/rss"}},
        {"rssctl articles --", {"rssctl", "articles", "--"}, {"--json", "--unread"}},
        {"rssctl add --", {"rssctl", "add", "--"}, {"--all", "--no-fetch"}},
        // --addresses is not offered.
        {"rssctl list --", {"rssctl", "list", "--"}, {"--json"}},
        {"rssctl schedule ", {"rssctl", "schedule", ""}, {"off", "on", "status"}},
        {"rssctl schedule on 1", {"rssctl", "schedule", "on", "1"}, {"10min", "12h", "15min", "1h"}},
        {"rssctl import sub", {"rssctl", "import", "sub"}, {"subscriptions.opml"}},
        // Quoted for the command line, the password too: the command needs it.
        {"rssctl read ", {"rssctl", "read", ""},
         {"https://a.example/rss", "https://b.example/feed\\?x=1\\&y=2", "https://reader:secret@c.example:8080/atom"}},
        // bash replaces what follows the last colon of the word.
        {"rssctl refresh https://b", {"rssctl", "refresh", "https", ":", "//b"}, {"//b.example/feed\\?x=1\\&y=2"}},
        {"rssctl remove https://reader:secret@c", {"rssctl", "remove", "https", ":", "//reader", ":", "secret@c"},
         {"secret@c.example:8080/atom"}},
        {"rssctl export ", {"rssctl", "export", ""}, {"notes.txt", "subscriptions.opml"}},
        // Ids are not guessed at.
        {"rssctl show ", {"rssctl", "show", ""}, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.line);
        EXPECT_EQ(bashCompletes(test.line, test.words), test.expected);
    }
}

TEST_F(CompletionTest, FishCompletesCommandsOptionsAndAddresses)
{
    if (!programExists("fish"))
        GTEST_SKIP() << "fish is not installed";
    const ChildRun syntax = runChild({"fish", "--no-execute", completions + "rssctl.fish"});
    EXPECT_EQ(syntax.status, 0) << syntax.err;
    using Lines = std::vector<std::string>;
    const std::string program = RSSCTL;
    const struct {
        std::string line;
        Lines expected;
    } cases[] = {
        {"rssctl re", {"read", "refresh", "remove"}},
        {"rssctl o", {"open"}},
        {"rssctl help un", {"unread"}},
        {"rssctl articles --", {"--json", "--unread"}},
        {"rssctl schedule ", {"off", "on", "status"}},
        {program + " articles https://", {"https://a.example/rss", "https://b.example/feed?x=1&y=2",
                                          "https://reader:secret@c.example:8080/atom"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.line);
        // fish completes a command named by a path as the command of that
        // name; the addresses come from the path's own rssctl.
        const ChildRun run = runChild({"fish", "--no-config", "-c", "source $argv[1]; complete -C $argv[2]",
                                       completions + "rssctl.fish", test.line});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(sortedLines(run.out), test.expected) << run.out;
    }
}

TEST(ZshCompletion, ParsesWithoutErrors)
{
    if (!programExists("zsh"))
        GTEST_SKIP() << "zsh is not installed";
    const ChildRun run = runChild({"zsh", "--no-rcs", "-n", completions + "_rssctl"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

} // namespace
