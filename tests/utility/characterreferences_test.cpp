/*
 * Feeds stringByReplacingCharacterReferences tables of input and expected output: numeric and
 * named HTML references, text that only resembles them, and bytes that are not valid UTF-8. Most
 * tests differ only in their table and share one helper that runs it. The last test instead walks
 * the complete list of named references.
 */
#include "utility/characterreferences.h"

#include "utility/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace std::literals;

namespace {

struct Case {
    // Views rather than C strings, so that text may hold a NUL. A literal needs the sv suffix for
    // that, or its view ends at the first NUL.
    std::string_view input;
    std::string_view expected;
};

void expectDecodes(const std::vector<Case>& cases)
{
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(testing::Message() << '"' << input << '"');
        EXPECT_EQ(stringByReplacingCharacterReferences(input), expected);
    }
}

} // namespace

TEST(CharacterReferences, TextWithoutReferencesIsCopied)
{
    expectDecodes({
        {"", ""},
        {"Plain title", "Plain title"},
        {"naïve café – 日本 😀", "naïve café – 日本 😀"},
        {"a\0b"sv, "a\0b"sv},
        {"a\0&amp;b"sv, "a\0&b"sv},
    });
}

TEST(CharacterReferences, NumericReferences)
{
    // Digits are read for as long as they fit the base. In "&#39abc" the decimal number ends
    // before 'a', but in "&#x27abc" all five characters are hexadecimal digits, giving U+27ABC and
    // not an apostrophe.
    expectDecodes({
        {"&#8217;", "’"},
        {"&#x2019;", "’"},
        {"&#X2019;", "’"},
        {"&#xe9;&#xE9;", "éé"},
        {"&#65;&#66;", "AB"},
        {"&#0000065;", "A"},
        {"&#x000041;", "A"},
        {"&#128512;", "😀"},
        {"&#x10FFFF;", "\U0010FFFF"},
        // Without ';' the reference ends at the first non-digit.
        {"&#39abc", "'abc"},
        {"&#x27g", "'g"},
        {"&#x27abc", "\U00027ABC"},
        {"x&#65", "xA"},
        {"&#65 ;", "A ;"},
        {"&#65;;", "A;"},
    });
}

TEST(CharacterReferences, NumericReferencesToNoCharacterAreReplaced)
{
    // Zero, the surrogates (57343 is 0xDFFF) and values past 0x10FFFF (1114112 is one more) become
    // U+FFFD. 4294967361 is 2^32 + 65, so an overflow has to be noticed while the digits are read;
    // checking the final value alone would see 65.
    expectDecodes({
        {"&#0;", "\uFFFD"},
        {"&#x0;", "\uFFFD"},
        {"&#000;", "\uFFFD"},
        {"&#xD800;", "\uFFFD"},
        {"&#57343;", "\uFFFD"},
        {"&#x110000;", "\uFFFD"},
        {"&#1114112;", "\uFFFD"},
        {"&#99999999999999999999999999;", "\uFFFD"},
        // These wrap around to 'A' in 32 and 64 bits.
        {"&#4294967361;", "\uFFFD"},
        {"&#x100000041;", "\uFFFD"},
        {"&#x10000000000000041;", "\uFFFD"},
    });
}

TEST(CharacterReferences, NumericReferencesInC1RangeUseWindows1252)
{
    // Numbers 128 to 159 are read as Windows-1252 bytes: 128 is 0x80, the euro sign there, not the
    // control character U+0080. The neighbours 127 and 160 fix both ends of the range.
    expectDecodes({
        {"&#128;", "€"},
        {"&#130;", "‚"},
        {"&#133;", "…"},
        {"&#145;&#146;", "‘’"},
        {"&#147;&#148;", "“”"},
        {"&#150;", "–"},
        {"&#x97;", "—"},
        {"&#153;", "™"},
        {"&#x9F;", "Ÿ"},
        // Windows-1252 leaves these undefined; they stay as they are.
        {"&#x81;&#x8D;&#x8F;&#x90;&#x9D;", "\u0081\u008D\u008F\u0090\u009D"},
        // Just outside the range.
        {"&#127;", "\x7F"},
        {"&#160;", "\u00A0"},
    });
}

TEST(CharacterReferences, OtherNumericReferencesAreKept)
{
    // Control characters and noncharacters can be encoded in UTF-8, so they pass through; only the
    // values of the replacement test are refused.
    expectDecodes({
        {"&#1;", "\x01"},
        {"&#13;", "\r"},
        {"&#xFFFE;", "\uFFFE"},
        {"&#xFDD0;", "\uFDD0"},
        {"&#x10FFFE;", "\U0010FFFE"},
    });
}

TEST(CharacterReferences, NumericReferencesWithoutDigitsStayAsWritten)
{
    // A failed reference uses up no more than its own prefix, so scanning finds the one that
    // follows: "&#&#65;" keeps the first "&#" and still decodes the rest to 'A'.
    expectDecodes({
        {"&#", "&#"},
        {"&#x", "&#x"},
        {"&#X", "&#X"},
        {"&#;", "&#;"},
        {"&#x;", "&#x;"},
        {"&#xZZ;", "&#xZZ;"},
        {"&# 65;", "&# 65;"},
        {"&#-65;", "&#-65;"},
        {"&#a;", "&#a;"},
        {"&#&#65;", "&#A"},
        {"&#x&amp;", "&#x&"},
    });
}

TEST(CharacterReferences, NamedReferences)
{
    expectDecodes({
        {"&amp;", "&"},
        {"&lt;b&gt;", "<b>"},
        {"&quot;&apos;", "\"'"},
        {"&nbsp;", "\u00A0"},
        {"&eacute;&Eacute;", "éÉ"},
        {"&hellip;&rsquo;&mdash;&ndash;&euro;&trade;", "…’—–€™"},
        {"&frac12;&sup2;&there4;", "½²∴"},
        {"&Afr;", "\U0001D504"},
        {"&CounterClockwiseContourIntegral;", "∳"},
        // References that denote two code points.
        {"&NotEqualTilde;", "\u2242\u0338"},
        {"&fjlig;", "fj"},
        {"&bne;", "=\u20E5"},
        {"&ThickSpace;", "\u205F\u200A"},
    });
}

TEST(CharacterReferences, LegacyNamedReferencesWithoutSemicolon)
{
    // Where the whole name is not known, shorter beginnings are tried. "notin" needs its
    // semicolon, so "&notin" falls back to "not" and leaves "in". Output is not scanned again:
    // "&ampamp;" gives "&amp;" and stops there.
    expectDecodes({
        {"&amp", "&"},
        {"&AMP", "&"},
        {"&lt3", "<3"},
        {"Fish &amp Chips", "Fish & Chips"},
        {"&copy 2026", "© 2026"},
        {"caf&eacute", "café"},
        {"&frac12", "½"},
        // The longest legacy name that prefixes the text wins.
        {"&notit;", "¬it;"},
        {"&notin;", "∉"},
        {"&notin", "¬in"},
        {"&copyright", "©right"},
        {"&eacutex", "éx"},
        {"&frac123", "½3"},
        {"&ampamp;", "&amp;"},
        {"&amp&lt;", "&<"},
        {"&ampxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
         "&xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
    });
}

TEST(CharacterReferences, NamesThatMatchNothingStayAsWritten)
{
    // The name with an added X guards against a lookup that cuts a long name to the longest known
    // length and then matches it.
    expectDecodes({
        {"&", "&"},
        {"& ", "& "},
        {"&;", "&;"},
        {"&&", "&&"},
        {"a & b", "a & b"},
        {"&foo;", "&foo;"},
        {"&foo", "&foo"},
        {"AT&T", "AT&T"},
        {"R&D;", "R&D;"},
        // Only legacy names go without ';'.
        {"&hellip", "&hellip"},
        {"&rsquo s", "&rsquo s"},
        {"&apos", "&apos"},
        {"&euro", "&euro"},
        // Names are case-sensitive.
        {"&Amp;", "&Amp;"},
        {"&EACUTE;", "&EACUTE;"},
        {"&NBSP;", "&NBSP;"},
        {"&Hellip;", "&Hellip;"},
        {"&aelig;&AElig;", "æÆ"},
        // Longer than any name.
        {"&CounterClockwiseContourIntegralX;", "&CounterClockwiseContourIntegralX;"},
        {"&xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx;",
         "&xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx;"},
    });
}

TEST(CharacterReferences, RealWorldTitles)
{
    // Mixes the rules within one string: a bare '&' as in "AT&T" must neither be changed nor keep
    // the real reference after it from being decoded.
    expectDecodes({
        {"Tom &amp; Jerry&#8217;s &quot;Show&quot;", "Tom & Jerry’s \"Show\""},
        {"Q&amp;A: caf&eacute; &amp; cr&egrave;me br&ucirc;l&eacute;e",
         "Q&A: café & crème brûlée"},
        // Decoded once only: a double-escaped '&' stays escaped once.
        {"Rock &amp;amp; Roll", "Rock &amp; Roll"},
        {"It&#146;s 5&deg;C &#150; 10&#176;C", "It’s 5°C – 10°C"},
        {"&lt;b&gt;bold&lt;/b&gt; &amp;&amp; more", "<b>bold</b> && more"},
        {"Price: 100&nbsp;&euro; (&#8364;100)", "Price: 100\u00A0€ (€100)"},
        {"AT&T &amp; T-Mobile &mdash; Q&A", "AT&T & T-Mobile — Q&A"},
    });
}

TEST(CharacterReferences, ResultIsValidUtf8)
{
    // Each byte that cannot belong to a character is replaced separately. 0xED may not be followed
    // by 0xA0, so the encoded surrogate ED A0 80 gives three replacements, not one.
    expectDecodes({
        {"caf\xE9", "caf\uFFFD"},
        {"\xFF title", "\uFFFD title"},
        {"caf\xE9 &amp; th\xE9", "caf\uFFFD & th\uFFFD"},
        {"\x80&amp;", "\uFFFD&"},
        {"\xC0\xAF&lt;", "\uFFFD\uFFFD<"},
        {"\xED\xA0\x80&gt;", "\uFFFD\uFFFD\uFFFD>"},
        // A dangling lead byte must not absorb the decoded character.
        {"\xC3&#xA9;", "\uFFFD©"},
        {"\xC3&eacute;", "\uFFFDé"},
        {"&eacute;\xA9", "é\uFFFD"},
    });
    // Only validity is asked of these, not the exact text: sequences cut short, one above
    // U+10FFFF, one split by a reference, and a valid letter standing where a name would.
    for (std::string_view input : {"\xE2\x80&amp;"sv, "&#65\xF0\x9F"sv, "&amp\xF4\x90\x80\x80"sv,
                                   "\xF0&#x1F600;\x9F"sv, "&\xC3\xA9;"sv}) {
        SCOPED_TRACE(testing::Message() << '"' << input << '"');
        EXPECT_TRUE(utf8::isValid(stringByReplacingCharacterReferences(input)));
    }
}

TEST(CharacterReferences, EveryNamedReferenceDecodes)
{
    // The names come without '&' but with their ';' where they have one. A second code point of 0
    // means that the reference stands for a single character.
    struct NamedReference {
        std::string_view name;
        char32_t first;
        char32_t second;
    };
    constexpr NamedReference table[] = {
#include "utility/htmlentities.inc"
    };
    // Stops the test if entries were lost from or added to the list, as the loop could not notice
    // a missing one.
    ASSERT_EQ(std::size(table), 2231u);

    int legacy = 0;
    for (const auto& [name, first, second] : table) {
        SCOPED_TRACE(name);
        std::string expected;
        utf8::append(expected, first);
        if (second)
            utf8::append(expected, second);
        const std::string reference = "&" + std::string(name);
        EXPECT_EQ(stringByReplacingCharacterReferences(reference), expected);
        // Text on both sides must stay untouched. For a name without ';' the 'y' directly follows
        // it, as in "x&ampy", which has to give "x&y".
        EXPECT_EQ(stringByReplacingCharacterReferences("x" + reference + "y"), "x" + expected + "y");
        if (!name.ends_with(';')) {
            ++legacy;
            EXPECT_EQ(stringByReplacingCharacterReferences(reference + "!"), expected + "!");
        }
    }
    // Counts the names that also work without a semicolon; the other 2125 end in one.
    EXPECT_EQ(legacy, 106);
}
