#include "displaytitle.h"

#include "feedstore/rssitem.h"
#include "utility/characterreferences.h"
#include "utility/htmltokenizer.h"
#include "utility/utf8.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// Enough markup for the first words of any article; a long one is not read whole.
constexpr std::size_t markupRead = 64 * 1024;

// Tags within a line of text: the words on either side may be one word.
bool isInlineTag(std::string_view name)
{
    static constexpr std::array<std::string_view, 18> inlineTags{"a",    "abbr", "b",  "cite", "code",  "em",
                                                                 "font", "i",    "kbd", "mark", "q",    "s",
                                                                 "small", "span", "strong", "sub", "sup", "u"};
    return std::find(inlineTags.begin(), inlineTags.end(), name) != inlineTags.end();
}

// The text between the tags, a blank for each tag that breaks a line;
// scripts, styles and comments left out.
std::string textBetweenTags(std::string_view markup)
{
    std::string text;
    HtmlTokenizer tokens(markup);
    for (HtmlToken token = tokens.next(); token.kind != HtmlToken::Kind::End; token = tokens.next()) {
        if (token.kind == HtmlToken::Kind::Text)
            text.append(token.text);
        else if (!isInlineTag(token.name))
            text.push_back(' ');
    }
    return text;
}

bool isBlank(char32_t c)
{
    return c <= ' ' || (c >= 0x7F && c <= 0xA0) || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 ||
           c == 0xFEFF;
}

// A title of blanks alone shows as nothing.
bool isShown(std::string_view title)
{
    return std::any_of(title.begin(), title.end(), [](char c) { return !std::isspace(static_cast<unsigned char>(c)); });
}

} // namespace

std::string firstWordsOf(std::string_view html, std::size_t length)
{
    const std::string text = stringByReplacingCharacterReferences(textBetweenTags(html.substr(0, markupRead)));
    // One blank for every run of white space and control characters,
    // counted in characters.
    std::u32string words;
    bool blank = false;
    for (std::size_t at = 0; at < text.size() && words.size() <= length;) {
        const char32_t c = utf8::decodeNext(text, at);
        if (isBlank(c)) {
            blank = !words.empty();
            continue;
        }
        if (blank)
            words.push_back(' ');
        blank = false;
        words.push_back(c);
    }
    bool cut = false;
    if (words.size() > length) {
        // At the last word break within the length, unless that leaves too little.
        const std::size_t space = words.rfind(' ', length);
        words.resize(space != std::u32string::npos && space >= length / 2 ? space : length);
        // "came in…", not "came in.…": the mark says the rest is left out.
        while (!words.empty() && std::u32string_view(U".,;:").find(words.back()) != std::u32string_view::npos)
            words.pop_back();
        cut = true;
    }
    std::string shown;
    for (char32_t c : words)
        utf8::append(shown, c);
    return cut ? shown + "\u2026" : shown;
}

std::string displayTitle(std::string_view title, std::string_view content, std::string_view link)
{
    if (isShown(title))
        return std::string(title);
    if (std::string words = firstWordsOf(content); !words.empty())
        return words;
    return std::string(link);
}

std::string displayTitle(const RSSItem& item)
{
    // The text is read from the file only for an article without a title.
    if (item.title() && isShown(*item.title()))
        return *item.title();
    return displayTitle({}, item.content().value_or(""), item.link().value_or(""));
}
