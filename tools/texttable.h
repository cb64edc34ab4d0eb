#pragma once

#include "utility/date.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rssctl {

// Rows in aligned columns for a person at a terminal. The last column holds
// the long text (titles): it is cut with "…" so that lines fit the width.
class TextTable {
public:
    enum class Align { Left, Right };
    struct Column {
        std::string heading;
        Align align = Align::Left;
    };

    // Without any heading, no heading line is printed.
    explicit TextTable(std::vector<Column> columns);

    void addRow(std::vector<std::string> cells);
    // A line of its own across the table (a group's title, or "" for a
    // blank line), cut to the width but not taking part in the columns.
    void addLine(std::string text);

    std::string render(std::size_t width) const;

private:
    struct Row {
        std::vector<std::string> cells;
        bool isLine = false;
    };

    std::vector<Column> _columns;
    std::vector<Row> _rows;
};

// The width of the terminal standard output goes to: as the terminal says,
// else $COLUMNS when set, else 80.
std::size_t outputWidth();

// What tables are cut to: the terminal's width, or no width at all when
// standard output is a file or a pipe, whose reader wants every column whole.
std::size_t tableWidth();

// What running text is wrapped to: the terminal's width, else 80.
std::size_t textWidth();

// Local time to the minute, "2026-12-15 09:59"; empty without a date.
std::string localDateText(const std::optional<Date>& date);

// How many terminal columns the text takes (wide East Asian characters
// take two, combining marks none).
std::size_t displayWidth(std::string_view text);

// The text on one line: valid UTF-8, control characters and line breaks as
// spaces, cut with "…" to at most `width` columns.
std::string displayText(std::string_view text, std::size_t width = std::string::npos);

} // namespace rssctl
