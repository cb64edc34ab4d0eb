/*
 * Cuts HTML bytes into text, start tag and end tag tokens, moving one position, _at, forward with
 * each call of next(). nextMarkup decides which '<' counts as markup, and what lies before it
 * becomes text. nextAttribute is used twice: by next() to find where a start tag really ends, and
 * by htmlAttribute to read values from the slice the token kept. Token text is a view into the
 * given bytes, so these must outlive the tokenizer and its tokens.
 */
#include "htmltokenizer.h"

#include "utility/asciitext.h"
#include "utility/characterreferences.h"

#include <algorithm>

namespace {

using ascii::isLetter;
using ascii::lower;

// A tag's name from `at`, lower case; `at` moves past it.
std::string tagName(std::string_view bytes, size_t& at)
{
    std::string name;
    while (at < bytes.size() && !ascii::isBlank(bytes[at]) && bytes[at] != '/' && bytes[at] != '>')
        name += lower(bytes[at++]);
    return name;
}

// One attribute of a tag's attributes from `at`, which moves past it: its
// name in lower case, and its value as written (no value: nothing). False
// at the tag's closing '>' or the end of the bytes.
bool nextAttribute(std::string_view bytes, size_t& at, std::string& name, std::optional<std::string_view>& value)
{
    while (at < bytes.size() && (ascii::isBlank(bytes[at]) || bytes[at] == '/'))
        ++at;
    if (at >= bytes.size() || bytes[at] == '>')
        return false;
    name.clear();
    value.reset();
    // A name may begin with '=' or a quote; it ends at a space, '/', '>' or '='.
    do {
        // The first byte is taken untested, so each call moves forward even on a stray '=' or
        // quote.
        name += lower(bytes[at++]);
    } while (at < bytes.size() && !ascii::isBlank(bytes[at]) && bytes[at] != '/' && bytes[at] != '>' && bytes[at] != '=');
    // Blanks may stand before the '='. Looking ahead with a second index leaves `at` just after
    // the name when no '=' follows, so "checked disabled" reads as two attributes.
    size_t after = at;
    while (after < bytes.size() && ascii::isBlank(bytes[after]))
        ++after;
    if (after >= bytes.size() || bytes[after] != '=')
        return true;
    at = after + 1;
    while (at < bytes.size() && ascii::isBlank(bytes[at]))
        ++at;
    if (at < bytes.size() && (bytes[at] == '"' || bytes[at] == '\'')) {
        const size_t close = bytes.find(bytes[at], at + 1);
        // A quote never closed takes the rest of the bytes, which next() then sees as a cut-off
        // tag.
        const size_t end = close == std::string_view::npos ? bytes.size() : close;
        value = bytes.substr(at + 1, end - at - 1);
        at = end == bytes.size() ? end : end + 1;
        return true;
    }
    const size_t start = at;
    // A '/' does not end an unquoted value, so href=a/b stays whole.
    while (at < bytes.size() && !ascii::isBlank(bytes[at]) && bytes[at] != '>')
        ++at;
    value = bytes.substr(start, at - start);
    return true;
}

} // namespace

HtmlTokenizer::HtmlTokenizer(std::string_view bytes)
    : _bytes(bytes)
{
}

size_t HtmlTokenizer::nextMarkup(size_t from) const
{
    for (size_t at = _bytes.find('<', from); at != std::string_view::npos; at = _bytes.find('<', at + 1)) {
        if (at + 1 >= _bytes.size())
            return std::string_view::npos;
        const char c = _bytes[at + 1];
        // Any other '<' is plain text, as in "1 < 2". A returned position has at least one byte
        // after it, which lets next() read rest[1] unchecked.
        if (isLetter(c) || c == '!' || c == '?' || (c == '/' && at + 2 < _bytes.size() && isLetter(_bytes[at + 2])))
            return at;
    }
    return std::string_view::npos;
}

void HtmlTokenizer::skipRawText(std::string_view name)
{
    const size_t index = static_cast<size_t>(std::find(rawTextNames.begin(), rawTextNames.end(), name) -
                                             rawTextNames.begin());
    // Without this, many unclosed tags of one name would each scan the remaining bytes again.
    if (_unclosedRawText[index])
        return;
    for (size_t at = _bytes.find("</", _at); at != std::string_view::npos; at = _bytes.find("</", at + 2)) {
        const size_t end = at + 2 + name.size();
        // The byte after the name must end it, so "</scripture>" does not close a script.
        if (ascii::startsWithIgnoringCase(_bytes.substr(at + 2), name) &&
            (end >= _bytes.size() || ascii::isBlank(_bytes[end]) || _bytes[end] == '>' || _bytes[end] == '/')) {
            // Stops on the "</" itself, so the following next() returns the end tag as a token.
            _at = at;
            return;
        }
    }
    // Never closed: read on as markup rather than lose the rest of the
    // file, and never look again.
    _unclosedRawText[index] = true;
}

HtmlToken HtmlTokenizer::next()
{
    while (_at < _bytes.size()) {
        const size_t markup = nextMarkup(_at);
        if (markup != _at) {
            const size_t end = markup == std::string_view::npos ? _bytes.size() : markup;
            HtmlToken text{HtmlToken::Kind::Text, std::string(), _bytes.substr(_at, end - _at)};
            _at = end;
            return text;
        }
        const std::string_view rest = _bytes.substr(_at);
        if (rest.starts_with("<!--")) {
            // The search starts after the four opening bytes, so the dashes of "<!-->" do not also
            // close the comment.
            const size_t close = _bytes.find("-->", _at + 4);
            _at = close == std::string_view::npos ? _bytes.size() : close + 3;
            continue;
        }
        if (rest[1] == '!' || rest[1] == '?') {
            const size_t close = _bytes.find('>', _at);
            _at = close == std::string_view::npos ? _bytes.size() : close + 1;
            continue;
        }
        if (rest[1] == '/') {
            size_t at = _at + 2;
            HtmlToken tag{HtmlToken::Kind::EndTag, tagName(_bytes, at), std::string_view()};
            const size_t close = _bytes.find('>', at);
            // Leaving the loop moves _at to the end, so later calls keep returning End.
            if (close == std::string_view::npos)
                break;
            _at = close + 1;
            return tag;
        }
        size_t at = _at + 1;
        HtmlToken tag{HtmlToken::Kind::StartTag, tagName(_bytes, at), std::string_view()};
        const size_t attributes = at;
        std::string name;
        std::optional<std::string_view> value;
        // Walking the attributes, rather than searching for '>', keeps a '>' inside quotes from
        // ending the tag, as in title="a > b".
        while (nextAttribute(_bytes, at, name, value)) {
        }
        if (at >= _bytes.size())
            break;
        tag.text = _bytes.substr(attributes, at - attributes);
        _at = at + 1;
        for (std::string_view raw : rawTextNames) {
            // _at must already be past the '>', since skipRawText searches from there.
            if (tag.name == raw)
                skipRawText(raw);
        }
        return tag;
    }
    _at = _bytes.size();
    return HtmlToken{};
}

std::optional<std::string> htmlAttribute(std::string_view attributes, std::string_view name)
{
    size_t at = 0;
    std::string found;
    std::optional<std::string_view> value;
    while (nextAttribute(attributes, at, found, value)) {
        // The first of duplicate attributes wins. One without a value gives an empty string, which
        // tells it apart from a missing one.
        if (found == name)
            return value ? stringByReplacingCharacterReferences(*value) : std::string();
    }
    return std::nullopt;
}

