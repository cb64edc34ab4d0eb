// Sanitising 10 MB of article markup of several shapes for the article
// preview: each must take well under a second (best of three runs, CPU time).
#include "platform/html/htmlsanitizer.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

// That is 10485760 bytes, which the report, dividing by 1e6, prints as 10.5 MB.
constexpr std::size_t size = 10 * 1024 * 1024;

// Appends whole pieces until the size is reached, so no tag is cut and the text overshoots by less
// than one piece. An empty piece would never end the loop.
std::string filled(const std::string& piece)
{
    std::string text;
    text.reserve(size + piece.size());
    while (text.size() < size)
        text.append(piece);
    return text;
}

double seconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

} // namespace

int main()
{
    struct Shape {
        const char* name;
        std::string markup;
    };
    // The stray end tags follow 63 open div elements (5 characters each, 5 * 63 = 315), and none
    // of them matches an open one.
    const Shape shapes[] = {
        {"paragraphs", filled("<p>Lorem ipsum dolor sit amet, <b>consectetur</b> <a href=\"/x\">adipiscing</a>.</p>\n")},
        {"scripts", filled("<script>var x = '<p>';</script><iframe src=\"https://t.example/\"></iframe>")},
        {"nesting", filled("<div>")},
        {"stray end tags", filled("<div>").substr(0, 5 * 63) + filled("</x>")},
        {"attributes", "<p " + filled("a=1 ") + ">"},
        {"table cells", "<table>" + filled("<tr><td>a</td><td>b</td></tr>")},
        {"tracking pixels", filled("<img src=\"https://t.example/p.gif\" width=1 height=1>")},
    };
    double slowest = 0;
    for (const Shape& shape : shapes) {
        // Starts above any real time, so the first run always replaces it.
        double best = 1e9;
        std::size_t written = 0;
        for (int run = 0; run < 3; ++run) {
            const double start = seconds();
            written = platform::sanitizeHTML(shape.markup, "https://example.org/article.html").html.size();
            best = std::min(best, seconds() - start);
        }
        slowest = std::max(slowest, best);
        std::printf("  %-16s %5.1f MB -> %7zu bytes  %6.1f ms\n", shape.name, shape.markup.size() / 1e6, written,
                    best * 1000);
    }
    std::printf("  slowest: %.1f ms (goal: under 500 ms)\n", slowest * 1000);
    // The exit status follows the slowest shape's best run, so one shape at 0.5 s or more fails
    // the whole benchmark.
    return slowest < 0.5 ? 0 : 1;
}
