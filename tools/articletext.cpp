/*
 * Turns an article's HTML into plain text for a terminal. sanitizeHTML first reduces the markup,
 * BlockReader scans the result once into a list of Blocks, and articleText prints these in order,
 * filling ordinary ones to the width and keeping the lines of preformatted ones. The reader
 * gathers text in _current until a block tag, a line break or the end of the markup closes it. It
 * has to be given sanitised markup: in raw HTML a > inside an attribute value would end a tag too
 * early.
 */
#include "articletext.h"

#include "tools/texttable.h"

#include "platform/html/htmlsanitizer.h"

#include <algorithm>
#include <array>
#include <vector>

namespace rssctl {

namespace {

// One paragraph, list item or preformatted block of the text.
struct Block {
    std::string text;
    // Before the first line ("- " for a list item); the following lines are
    // indented as far.
    std::string prefix;
    // Follows the block before without a blank line.
    bool tight = false;
    bool preformatted = false;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The tags of sanitised markup that start a block of their own.
bool isBlockTag(std::string_view name)
{
    constexpr std::array<std::string_view, 21> blocks{"blockquote", "caption", "center", "dd", "div", "dl", "dt",
                                                      "h1",         "h2",      "h3",     "h4", "h5",  "h6", "hr",
                                                      "li",         "ol",      "p",      "pre", "table", "tr", "ul"};
    return std::find(blocks.begin(), blocks.end(), name) != blocks.end();
}

// Sanitised markup writes only these references in text.
std::string decoded(std::string_view text)
{
    // One pass from left to right, going on behind each reference it replaces: an escaped
    // ampersand followed by lt; stays text and is not decoded a second time into a less-than sign.
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        bool replaced = false;
        for (const auto& [reference, character] : {std::pair<std::string_view, char>{"&amp;", '&'},
                                                   {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}}) {
            if (text.substr(pos, reference.size()) == reference) {
                out.push_back(character);
                pos += reference.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out.push_back(text[pos++]);
    }
    return out;
}

// Reads the sanitiser's markup: a handful of tags, attribute values and
// text escaped, so a plain scan finds every tag.
class BlockReader {
public:
    std::vector<Block> read(std::string_view markup)
    {
        for (std::size_t pos = 0; pos < markup.size();) {
            if (markup[pos] != '<') {
                const std::size_t next = std::min(markup.find('<', pos), markup.size());
                text(decoded(markup.substr(pos, next - pos)));
                pos = next;
                continue;
            }
            // A tag that is never closed runs to the end of the markup; pos then passes the end
            // and the loop stops.
            const std::size_t close = std::min(markup.find('>', pos), markup.size());
            tag(markup.substr(pos + 1, close - pos - 1));
            pos = close + 1;
        }
        // Text behind the last tag has no other tag to close its block.
        finishBlock();
        return std::move(_blocks);
    }

private:
    void tag(std::string_view inside)
    {
        const bool end = !inside.empty() && inside.front() == '/';
        if (end)
            inside.remove_prefix(1);
        const std::string_view name = inside.substr(0, inside.find_first_of(" \t\n/"));
        if (name == "br") {
            finishBlock();
            // Set after finishBlock, which clears the flag when it stores a block: it is meant for
            // the block to come.
            _nextTight = true;
            return;
        }
        if (name == "td" || name == "th") {
            // The start and end tags of a cell both add a blank and text() merges them, so a row
            // with the cells a and b reads "a b".
            text(" ");
            return;
        }
        if (name == "ul" || name == "ol")
            _listDepth = end ? (_listDepth > 0 ? _listDepth - 1 : 0) : _listDepth + 1;
        if (!isBlockTag(name))
            return;
        // Start and end tags alike close the block. This comes before the mode and the prefix
        // change, because finishBlock stores the old mode with the block and resets _current.
        finishBlock();
        if (name == "pre")
            _preformatted = !end;
        // Two spaces for each list around the innermost one: depth 1 gives "- ", depth 2 gives "
        // - ".
        if (name == "li" && !end)
            _current.prefix = std::string(2 * (_listDepth > 0 ? _listDepth - 1 : 0), ' ') + "- ";
    }

    void text(std::string_view characters)
    {
        if (_preformatted) {
            _current.text.append(characters);
            return;
        }
        // The last character gathered so far decides whether a blank is added, so runs collapse
        // even across inline tags and separate calls.
        for (const char c : characters) {
            if (!isBlank(c))
                _current.text.push_back(c);
            else if (!_current.text.empty() && _current.text.back() != ' ')
                _current.text.push_back(' ');
        }
    }

    void finishBlock()
    {
        Block block = std::move(_current);
        _current = {};
        block.preformatted = _preformatted;
        if (!block.preformatted) {
            // For a text of spaces only, the search gives npos and everything is erased; on the
            // next line npos + 1 wraps to 0, which erases nothing more.
            block.text.erase(0, block.text.find_first_not_of(' '));
            block.text.erase(block.text.find_last_not_of(' ') + 1);
        }
        // An empty block is dropped without clearing _nextTight, so a line break still counts for
        // the next block that has text.
        if (block.text.find_first_not_of(" \n") == std::string::npos)
            return;
        // A list's items follow one another, as do the lines a <br> parts.
        const bool item = !block.prefix.empty() && !_blocks.empty() && !_blocks.back().prefix.empty();
        block.tight = (_nextTight || item) && !_blocks.empty();
        _nextTight = false;
        _blocks.push_back(std::move(block));
    }

    std::vector<Block> _blocks;
    Block _current;
    std::size_t _listDepth = 0;
    bool _preformatted = false;
    bool _nextTight = false;
};

// Words filled into lines of at most `width` columns; a longer word (an
// address, say) stands whole on a line of its own.
void appendWrapped(std::string& out, const Block& block, std::size_t width)
{
    const std::string indent(displayWidth(block.prefix), ' ');
    std::string line = block.prefix;
    std::size_t used = displayWidth(line);
    bool lineHasWord = false;
    for (std::size_t pos = 0; pos < block.text.size();) {
        const std::size_t end = std::min(block.text.find(' ', pos), block.text.size());
        const std::string word = displayText(std::string_view(block.text).substr(pos, end - pos));
        pos = end + 1;
        if (word.empty())
            continue;
        const std::size_t wordWidth = displayWidth(word);
        // With width 10, "- hello" uses 7 columns and "world" would need 7 + 1 + 5 = 13, so it
        // moves to a new line indented by 2. Without lineHasWord, an overlong first word would
        // leave a line holding only the prefix above it.
        if (lineHasWord && used + 1 + wordWidth > width) {
            out.append(line).append("\n");
            line = indent;
            used = indent.size();
            lineHasWord = false;
        }
        if (lineHasWord) {
            line.push_back(' ');
            ++used;
        }
        line.append(word);
        used += wordWidth;
        lineHasWord = true;
    }
    out.append(line).append("\n");
}

} // namespace

std::string articleText(std::string_view html, std::size_t width)
{
    // The whole article is wanted here, not what a view lays out quickly.
    platform::HTMLSanitizerLimits limits;
    limits.maximumOutput = limits.maximumInput;
    limits.maximumLineBreaks = limits.maximumInput;
    limits.maximumTableDepth = 0;
    const platform::SanitizedHTML sanitized = platform::sanitizeHTML(html, {}, limits);
    std::string out;
    // read returns the blocks by value, so they outlive the temporary reader for the length of the
    // loop.
    for (const Block& block : BlockReader().read(sanitized.html)) {
        if (!out.empty() && !block.tight)
            out.append("\n");
        if (!block.preformatted) {
            appendWrapped(out, block, width);
            continue;
        }
        // Only newlines are removed at the front, which keeps the first line's indentation; at the
        // back all blanks go. The lines are then printed unwrapped, however long, and empty ones
        // in between stay.
        std::string_view rest = block.text;
        while (!rest.empty() && rest.front() == '\n')
            rest.remove_prefix(1);
        while (!rest.empty() && (rest.back() == '\n' || isBlank(rest.back())))
            rest.remove_suffix(1);
        for (std::size_t pos = 0; pos <= rest.size();) {
            const std::size_t end = std::min(rest.find('\n', pos), rest.size());
            out.append(block.prefix).append(displayText(rest.substr(pos, end - pos))).append("\n");
            pos = end + 1;
        }
    }
    return out;
}

} // namespace rssctl
