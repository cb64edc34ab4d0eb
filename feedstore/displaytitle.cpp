#include "displaytitle.h"

#include "feedstore/rssitem.h"
#include "utility/characterreferences.h"
#include "utility/utf8.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// Enough markup for the first words of any article; a long one is not read whole.
constexpr std::size_t markupRead = 64 * 1024;

bool startsWithTag(std::string_view markup, std::size_t at, std::string_view name)
{
    if (markup.size() < at + 1 + name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(markup[at + 1 + i])) != name[i])
            return false;
    }
    const std::size_t after = at + 1 + name.size();
    return after == markup.size() || markup[after] == '>' || markup[after] == '/' ||
           std::isspace(static_cast<unsigned char>(markup[after]));
}

// Where the element whose start tag is at `at` ends, for elements whose
// content is no text to read.
std::size_t skipUnreadElement(std::string_view markup, std::size_t at, std::string_view name)
{
    for (std::size_t end = markup.find("</", at); end != std::string_view::npos; end = markup.find("</", end + 2)) {
        if (startsWithTag(markup, end + 1, name))
            return std::min(markup.find('>', end), markup.size() - 1) + 1;
    }
    return markup.size();
}

// Tags within a line of text: the words on either side may be one word.
bool isInlineTag(std::string_view markup, std::size_t at)
{
    static constexpr std::array<std::string_view, 18> inlineTags{"a",    "abbr", "b",  "cite", "code",  "em",
                                                                 "font", "i",    "kbd", "mark", "q",    "s",
                                                                 "small", "span", "strong", "sub", "sup", "u"};
    const std::size_t name = at + (markup.substr(at, 2) == "</" ? 1 : 0);
    return std::any_of(inlineTags.begin(), inlineTags.end(),
                       [&](std::string_view tag) { return startsWithTag(markup, name, tag); });
}

// The text between the tags, a blank for each tag that breaks a line.
std::string textBetweenTags(std::string_view markup)
{
    static constexpr std::array<std::string_view, 5> unread{"script", "style", "head", "noscript", "template"};
    std::string text;
    for (std::size_t at = 0; at < markup.size();) {
        if (markup[at] != '<') {
            const std::size_t next = std::min(markup.find('<', at), markup.size());
            text.append(markup.substr(at, next - at));
            at = next;
            continue;
        }
        if (markup.substr(at, 4) == "<!--") {
            const std::size_t end = markup.find("-->", at + 4);
            at = end == std::string_view::npos ? markup.size() : end + 3;
            continue;
        }
        const auto element = std::find_if(unread.begin(), unread.end(),
                                          [&](std::string_view name) { return startsWithTag(markup, at, name); });
        const bool breaksLine = !isInlineTag(markup, at);
        if (element != unread.end()) {
            at = skipUnreadElement(markup, at, *element);
        } else {
            const std::size_t end = markup.find('>', at);
            at = end == std::string_view::npos ? markup.size() : end + 1;
        }
        if (breaksLine)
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
