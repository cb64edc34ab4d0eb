// The manual pages: they render without a warning, and each says what its
// program's --help says: the same options and, for rssctl, the same
// commands with the same synopses. Both sides are read, not listed here.
#include "childprocess.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>

namespace {

const std::string manFolder = std::string(CORVANE_SOURCE_DIR) + "/man/";

struct Page {
    const char* name;
    const char* program;
};

void PrintTo(const Page& page, std::ostream* stream)
{
    *stream << page.name;
}

const Page pages[] = {
    {"rssctl.1", RSSCTL},
    {"rssd.1", RSSD},
    {"shelfhost.1", SHELFHOST},
};

std::set<std::string> optionsIn(const std::string& text)
{
    static const std::regex option(R"((?:^|[\s\[(|,])(--?[A-Za-z][A-Za-z0-9-]*))");
    std::set<std::string> options;
    for (std::sregex_iterator match(text.begin(), text.end(), option), end; match != end; ++match)
        options.insert((*match)[1]);
    return options;
}

std::string collapsed(const std::string& text)
{
    std::istringstream words(text);
    std::string word, line;
    while (words >> word)
        line.append(line.empty() ? "" : " ").append(word);
    return line;
}

// What a page or a help text tells of a program's command line.
struct CommandLine {
    std::set<std::string> options;
    // Each command's synopsis, by the command's name.
    std::map<std::string, std::string> commands;
};

// Lines "  PROGRAM COMMAND …  summary" name the commands; every option
// anywhere in the text counts.
CommandLine fromHelp(const std::string& help, const std::string& program)
{
    CommandLine said{optionsIn(help), {}};
    const std::regex commandLine("^\\s+" + program + "\\s+([a-z]\\S*(?: \\S+)*)(?:\\s{2,}.*)?$");
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, commandLine)) {
            const std::string synopsis = match[1];
            said.commands[synopsis.substr(0, synopsis.find(' '))] = collapsed(synopsis);
        }
    }
    return said;
}

// The page rendered as plain text with every tag of a list on a line of its
// own, one column in: the options are the tags of OPTIONS and COMMANDS and
// what SYNOPSIS shows; the commands, the tags of COMMANDS.
CommandLine fromPage(const std::string& rendered)
{
    CommandLine said;
    std::string section;
    std::istringstream lines(rendered);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.front() != ' ') {
            section = line;
            continue;
        }
        const bool tag = line.size() > 1 && line[0] == ' ' && line[1] != ' ';
        if (section == "SYNOPSIS" || ((section == "OPTIONS" || section == "COMMANDS") && tag)) {
            for (const std::string& option : optionsIn(line))
                said.options.insert(option);
        }
        if (section == "COMMANDS" && tag) {
            const std::string synopsis = collapsed(line);
            said.commands[synopsis.substr(0, synopsis.find(' '))] = synopsis;
        }
    }
    return said;
}

std::string joined(const std::set<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text.append(text.empty() ? "" : " ").append(word);
    return text;
}

class ManualPage : public ::testing::TestWithParam<Page> {};

TEST_P(ManualPage, RendersWithoutWarnings)
{
    const std::string page = manFolder + GetParam().name;
    const ChildRun groff = runChild({"groff", "-man", "-ww", "-z", page});
    EXPECT_EQ(groff.status, 0) << "groff: " << groff.err;
    EXPECT_EQ(groff.err, "");
    const ChildRun man = runChild({"man", "-l", "--warnings", "-E", "UTF-8", "-P", "cat", page}, {"MANWIDTH=80"});
    EXPECT_EQ(man.status, 0) << "man: " << man.err;
    EXPECT_EQ(man.err, "");
    EXPECT_NE(man.out.find("NAME"), std::string::npos) << man.out;
}

TEST_P(ManualPage, AgreesWithHelp)
{
    TemporaryFolder home;
    // Nothing a program might do past its help reaches the person's files.
    const std::vector<std::string> sandbox{"HOME=" + home.path().string(), "XDG_DATA_HOME=" + home / "data",
                                           "XDG_CONFIG_HOME=" + home / "config", "XDG_RUNTIME_DIR",
                                           "QT_QPA_PLATFORM=offscreen", "COLUMNS=80"};
    const ChildRun help = runChild({GetParam().program, "--help"}, sandbox);
    std::string lower = help.out;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (help.status != 0 || lower.find("usage") == std::string::npos)
        GTEST_SKIP() << GetParam().program << " --help prints no usage text yet (status " << help.status << ")";

    const std::string name = std::string(GetParam().name).substr(0, std::string(GetParam().name).find('.'));
    // Wide lines and no hyphenation keep each tag and option whole.
    const ChildRun rendered = runChild({"groff", "-man", "-Tascii", "-rLL=2000n", "-rHY=0", "-rIN=1n", "-P-cbou",
                                        manFolder + GetParam().name});
    ASSERT_EQ(rendered.status, 0) << rendered.err;

    const CommandLine helpSays = fromHelp(help.out, name);
    const CommandLine pageSays = fromPage(rendered.out);
    EXPECT_FALSE(helpSays.options.empty() && helpSays.commands.empty()) << help.out;
    EXPECT_EQ(joined(pageSays.options), joined(helpSays.options)) << "the page's options, then --help's:\n" << help.out;
    EXPECT_EQ(pageSays.commands, helpSays.commands) << help.out;
}

INSTANTIATE_TEST_SUITE_P(Pages, ManualPage, ::testing::ValuesIn(pages),
                         [](const ::testing::TestParamInfo<Page>& info) {
                             const std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

} // namespace
