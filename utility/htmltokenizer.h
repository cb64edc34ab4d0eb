#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// One piece of an HTML file: a tag or the text between tags.
struct HtmlToken {
    enum class Kind { Text, StartTag, EndTag, End };

    Kind kind = Kind::End;
    // A tag's name in lower case.
    std::string name;
    // Text as written, references not yet replaced; a start tag's
    // attributes as written.
    std::string_view text;
};

// Splits HTML into tags and text in one pass over the bytes, keeping no
// tree: a bookmarks file leaves every <DT> open, and a tree of open
// elements would nest each entry in the one before; an article's first
// words need no tree either. Comments, declarations
// and the content of <script>, <style>, <title> and <textarea> are passed
// over (one never closed is read as markup); a tag cut off by the end of
// the file is dropped.
class HtmlTokenizer {
public:
    explicit HtmlTokenizer(std::string_view bytes);

    HtmlToken next();

private:
    // Where the next '<' that opens a tag, comment or declaration is, from `from`.
    size_t nextMarkup(size_t from) const;
    // Past the end tag of the raw text element `name`, or the end of the file.
    void skipRawText(std::string_view name);

    static constexpr std::array<std::string_view, 4> rawTextNames{"script", "style", "title", "textarea"};

    std::string_view _bytes;
    size_t _at = 0;
    // Per raw text name: no end tag follows, so none is looked for again.
    std::array<bool, rawTextNames.size()> _unclosedRawText{};
};

// The value of the attribute `name` (lower case) in a start tag's
// attributes, references replaced, as UTF-8; nothing when the tag has none.
std::optional<std::string> htmlAttribute(std::string_view attributes, std::string_view name);
