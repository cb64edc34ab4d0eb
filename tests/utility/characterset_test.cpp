/*
 * Checks newLineCharacterSet() both by code point and through intersects(), which has to find
 * members inside UTF-8 text.
 */
#include "utility/characterset.h"

#include <gtest/gtest.h>

namespace {

TEST(NewLineCharacterSet, HoldsEveryLineBreakAndNothingElse)
{
    const CharacterSet& newLines = newLineCharacterSet();
    for (char32_t c : {U'\n', U'\r', U'\u0085', U'\u2028', U'\u2029'})
        EXPECT_TRUE(newLines.characterIsMember(c)) << static_cast<unsigned>(c);
    for (char32_t c : {U' ', U'\t', U'\v', U'\f', U'a', U'\u00A0'})
        EXPECT_FALSE(newLines.characterIsMember(c)) << static_cast<unsigned>(c);

    EXPECT_TRUE(newLines.intersects("two\nlines"));
    // U+2029 takes three bytes in UTF-8 and U+0085 two, so comparing single bytes with the members
    // would miss both.
    EXPECT_TRUE(newLines.intersects("paragraph\xE2\x80\xA9"));
    EXPECT_TRUE(newLines.intersects("next\xC2\x85line"));
    EXPECT_FALSE(newLines.intersects("one line\twith a tab"));
    EXPECT_FALSE(newLines.intersects(""));
}

} // namespace
