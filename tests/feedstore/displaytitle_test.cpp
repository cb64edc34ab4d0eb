#include "feedstore/displaytitle.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayTitle, UntitledArticlesShowTheirFirstWordsElseTheirAddress)
{
    const std::string longText = "<p>" + std::string(30, 'a') + " " + std::string(30, 'b') + " " +
                                 std::string(30, 'c') + "</p>";
    std::string accents;
    for (int i = 0; i < 10; ++i)
        accents += "\u00e9";
    struct Case {
        const char* what;
        std::string title;
        std::string content;
        std::string expected;
    };
    const Case cases[] = {
        {"a title", "Title", "<p>text</p>", "Title"},
        {"a title of blanks", " \t", "<p>text</p>", "text"},
        {"markup", "", "<h1>Head</h1><p>Body <b>bo</b>ld &amp; <a href='x'>linked</a></p>", "Head Body bold & linked"},
        {"scripts, styles and comments", "", "<style>p{}</style><script>if (a < b) x()</script><!-- c -->Text", "Text"},
        {"blanks and controls", "", "one\n\n two\x01\xc2\xa0three", "one two three"},
        {"cut at a word", "", longText, std::string(30, 'a') + " " + std::string(30, 'b') + "\u2026"},
        {"cut after a sentence", "", std::string(70, 'a') + " " + std::string(8, 'b') + ". " + std::string(20, 'c'),
         std::string(70, 'a') + " " + std::string(8, 'b') + "\u2026"},
        {"one long word, cut in it", "", std::string(100, 'x'), std::string(80, 'x') + "\u2026"},
        {"characters, not bytes", "", std::string(40, 'x') + " " + accents + " " + std::string(25, 'y'),
         std::string(40, 'x') + " " + accents + " " + std::string(25, 'y')},
        {"no words", "", "<img src='a.png'><br/>", "https://example.org/a"},
        {"nothing", "", "", "https://example.org/a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(displayTitle(c.title, c.content, "https://example.org/a"), c.expected) << c.what;
}

} // namespace
