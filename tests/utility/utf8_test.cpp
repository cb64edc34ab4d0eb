/*
 * Checks the UTF-8 helpers on both sides of the limits the encoding sets: isValid only judges,
 * sanitized repairs, and append and decodeNext carry single characters into and out of a string.
 */
#include "utility/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(UTF8, ValidityFollowsTheStandard)
{
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\xB0", true},
        {"\xEF\xBF\xBF", true},          // a noncharacter is still a scalar value
        {"\xC3", false},                 // cut short
        {"\xC0\xAF", false},             // overlong slash
        {"\xE0\x80\xAF", false},         // overlong, three bytes
        {"\xED\xA0\x80", false},         // surrogate
        {"\xF4\x90\x80\x80", false},     // beyond U+10FFFF
        {"\x80", false},                 // lone continuation
        {"\xFF", false},
        {"ok\xE2\x82", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8::isValid(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(UTF8, SanitizingReplacesEachBadByteAndKeepsTheRest)
{
    EXPECT_EQ(utf8::sanitized("caf\xC3\xA9"), "caf\xC3\xA9");
    // The literal is split because a hex escape takes in every hex digit after it, and the b would
    // become part of it.
    EXPECT_EQ(utf8::sanitized("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    // The three bytes encode U+D800; each becomes a U+FFFD, written EF BF BD.
    EXPECT_EQ(utf8::sanitized("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(UTF8, EncodingRoundTripsEveryKindOfCharacter)
{
    // These take one, two, three, four and four bytes. pos has to end exactly behind the
    // character, or a caller looping over decodeNext would lose its place.
    for (char32_t c : {U'A', U'\u00E9', U'\u65E5', U'\U0001F4F0', U'\U0010FFFF'}) {
        std::string text;
        utf8::append(text, c);
        std::size_t pos = 0;
        EXPECT_EQ(utf8::decodeNext(text, pos), c);
        EXPECT_EQ(pos, text.size());
    }
    std::string text;
    utf8::append(text, 0xD800);
    utf8::append(text, 0x110000);
    EXPECT_EQ(text, "\xEF\xBF\xBD\xEF\xBF\xBD") << "no surrogates or out-of-range values are written";
}

} // namespace
