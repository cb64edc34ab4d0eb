/*
 * Lays out rows of text in columns, measured in terminal columns rather than bytes, and finds out
 * how wide the output may be. Cells are flattened to one line when a row is added but kept whole
 * until rendering, which needs all rows to know how wide each column is. Only the last column is
 * cut. Measuring, padding and cutting all count through the same character widths, so they agree
 * on where a line ends.
 */
#include "texttable.h"

#include "utility/utf8.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/ioctl.h>
#include <unistd.h>

namespace rssctl {

namespace {

// Takes one column on screen but several bytes, so displayText reserves 1 for it, not its size().
constexpr std::string_view ellipsis = "\u2026";
// ASCII only: render adds its size() to column widths.
constexpr std::string_view columnGap = "  ";
// A title keeps at least this much room, even on a very narrow terminal.
constexpr std::size_t minimumLastColumnWidth = 10;

// Zero for combining and zero-width characters, 2 for the wide ranges, 1 for the rest. So "e"
// followed by U+0301 takes 1 column in all, and U+4E2D takes 2.
std::size_t characterWidth(char32_t c)
{
    const auto in = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
    if (in(0x0300, 0x036F) || in(0x1AB0, 0x1AFF) || in(0x1DC0, 0x1DFF) || in(0x200B, 0x200F) ||
        in(0x20D0, 0x20FF) || in(0xFE00, 0xFE0F) || in(0xFE20, 0xFE2F))
        return 0;
    if (in(0x1100, 0x115F) || in(0x2E80, 0x303E) || in(0x3041, 0x33FF) || in(0x3400, 0x4DBF) ||
        in(0x4E00, 0x9FFF) || in(0xA000, 0xA4CF) || in(0xAC00, 0xD7A3) || in(0xF900, 0xFAFF) ||
        in(0xFE30, 0xFE4F) || in(0xFF00, 0xFF60) || in(0xFFE0, 0xFFE6) || in(0x1F300, 0x1F64F) ||
        in(0x1F900, 0x1F9FF) || in(0x20000, 0x3FFFD))
        return 2;
    return 1;
}

std::string padded(const std::string& cell, std::size_t width, TextTable::Align align)
{
    const std::size_t used = displayWidth(cell);
    // A cell wider than the column comes back whole; without the test the unsigned difference
    // would wrap to a huge count.
    const std::string padding(width > used ? width - used : 0, ' ');
    return align == TextTable::Align::Right ? padding + cell : cell + padding;
}

} // namespace

std::size_t displayWidth(std::string_view text)
{
    std::size_t width = 0;
    // decodeNext moves pos on, here and in displayText; the loops have no step of their own.
    for (std::size_t pos = 0; pos < text.size();)
        width += characterWidth(utf8::decodeNext(text, pos));
    return width;
}

// Builds the line while remembering the last length that leaves a column free, and falls back to
// it on overflow. With "abcdef" and width 4 that length is 3 after "abc"; "d" still fits, "e" does
// not, and the result is "abc…".
std::string displayText(std::string_view text, std::size_t width)
{
    std::string line;
    std::size_t used = 0;
    std::size_t fitsWithEllipsis = 0; // length of `line` that still leaves room for "…"
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t c = utf8::decodeNext(text, pos);
        // Replaced before it is measured, so a tab or newline counts as the one blank it becomes.
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029)
            c = ' ';
        const std::size_t w = characterWidth(c);
        // A combining mark adds 0, so it stays with its letter even when the line is exactly full.
        if (used + w > width) {
            line.resize(fitsWithEllipsis);
            return line + std::string(ellipsis);
        }
        used += w;
        utf8::append(line, c);
        if (width != std::string::npos && used + 1 <= width)
            fitsWithEllipsis = line.size();
    }
    return line;
}

std::size_t outputWidth()
{
    winsize size{};
    // A terminal may report 0 columns when it does not know its size; that falls through to
    // COLUMNS.
    if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    if (const char* columns = std::getenv("COLUMNS")) {
        std::size_t value = 0;
        const char* end = columns + std::strlen(columns);
        // The whole value must be a number: "120" counts, while "120x", "0", an empty value and
        // one too large for size_t (value stays 0) all end at 80.
        if (std::from_chars(columns, end, value).ptr == end && value > 0)
            return value;
    }
    return 80;
}

std::size_t tableWidth()
{
    // COLUMNS is not consulted for a file or pipe, here or in textWidth.
    return isatty(STDOUT_FILENO) ? outputWidth() : std::string::npos;
}

std::size_t textWidth()
{
    return isatty(STDOUT_FILENO) ? outputWidth() : 80;
}

// A table is for a person in one place.
std::string localDateText(const std::optional<Date>& date)
{
    if (!date)
        return {};
    // Rounds down, so a fraction of a second before 1970 falls in the earlier second, not the
    // later one.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(*date));
    std::tm local{};
    char text[32];
    if (!localtime_r(&seconds, &local) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0)
        return {};
    return text;
}

TextTable::TextTable(std::vector<Column> columns)
    : _columns(std::move(columns))
{
}

void TextTable::addRow(std::vector<std::string> cells)
{
    // Short rows gain empty cells and surplus cells are dropped, so render can index every row by
    // column.
    cells.resize(_columns.size());
    for (std::string& cell : cells)
        cell = displayText(cell);
    _rows.push_back({std::move(cells), false});
}

void TextTable::addLine(std::string text)
{
    // Holds a single cell whatever the number of columns, so isLine must be checked before cells
    // are indexed. The text is flattened and cut in render.
    _rows.push_back({{std::move(text)}, true});
}

std::string TextTable::render(std::size_t width) const
{
    const bool headings = std::any_of(_columns.begin(), _columns.end(),
                                      [](const Column& column) { return !column.heading.empty(); });
    std::vector<std::size_t> widths(_columns.size(), 0);
    for (std::size_t i = 0; i < _columns.size(); ++i) {
        if (headings)
            widths[i] = displayWidth(_columns[i].heading);
        for (const Row& row : _rows) {
            if (!row.isLine)
                widths[i] = std::max(widths[i], displayWidth(row.cells[i]));
        }
    }
    // The columns before the last keep their width; the last gets the rest.
    std::size_t leading = 0;
    for (std::size_t i = 0; i + 1 < widths.size(); ++i)
        leading += widths[i] + columnGap.size();
    // With a first column 5 wide and a width of 40, leading is 7 and the last column gets 33. At
    // width 12 only 5 would be left, so it gets 10 and the line runs over.
    const std::size_t lastWidth = std::max(minimumLastColumnWidth, width > leading ? width - leading : 0);

    const auto renderRow = [&](const std::vector<std::string>& cells) {
        std::string line;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i + 1 < cells.size())
                line += padded(cells[i], widths[i], _columns[i].align) + std::string(columnGap);
            else if (_columns[i].align == Align::Right)
                line += padded(displayText(cells[i], lastWidth), widths[i], Align::Right);
            else
                line += displayText(cells[i], lastWidth);
        }
        // Trailing blanks would only wrap narrow terminals.
        line.erase(line.find_last_not_of(' ') + 1);
        // A row of blanks only is erased entirely, as npos + 1 is 0, and leaves an empty line.
        return line + "\n";
    };

    std::string text;
    if (headings) {
        std::vector<std::string> cells;
        for (const Column& column : _columns)
            cells.push_back(column.heading);
        text += renderRow(cells);
    }
    for (const Row& row : _rows)
        text += row.isLine ? displayText(row.cells.front(), std::max(width, minimumLastColumnWidth)) + "\n"
                           : renderRow(row.cells);
    return text;
}

} // namespace rssctl
