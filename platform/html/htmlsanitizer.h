#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Bounds that keep hostile markup cheap to clean and cheap to show: the rich
// text view lays out a long paragraph or a big table all at once, so what it
// gets must be small, not only what is read.
struct HTMLSanitizerLimits {
    // Bytes of markup read; the rest is cut off.
    std::size_t maximumInput = 1024 * 1024;
    // Bytes of text and markup written, embedded images not counted.
    std::size_t maximumOutput = 128 * 1024;
    // Elements written inside one another; deeper ones keep only their text.
    std::size_t maximumDepth = 32;
    // Tables standing inside one another (nested ones lay out slowly), and
    // table cells in all; beyond, a table's cells become plain text.
    std::size_t maximumTableDepth = 1;
    std::size_t maximumTableCells = 1000;
    // Line breaks in all; beyond, a break becomes a blank.
    std::size_t maximumLineBreaks = 1000;
};

// What the sanitiser made of an article's markup.
struct SanitizedHTML {
    // UTF-8 markup of a few plain elements and attributes, fit for a rich
    // text view: nothing in it runs or loads anything but data: images.
    std::string html;
    // The http and https images, absolute and without repeats, in document
    // order. Each stands in the markup as remoteImagePlaceholder(index).
    std::vector<std::string> remoteImages;
    // Whether some of the article was left out to keep within the limits.
    bool shortened = false;
};

// Keeps an allow-list of elements and attributes: paragraphs, headings,
// lists, quotes, code, emphasis, simple tables, links and images. Scripts,
// styles, forms, frames, objects, media and every event or style attribute
// go. Links stay only as http, https or mailto addresses, relative ones
// resolved against `baseAddress` (itself only when http or https); images
// only as data: images in a bitmap format, or as placeholders for the remote
// ones. Any bytes are accepted; invalid UTF-8 becomes U+FFFD.
SanitizedHTML sanitizeHTML(std::string_view html, std::string_view baseAddress, const HTMLSanitizerLimits& limits = {});

// The address a remote image has in sanitised markup: it loads nothing
// by itself. The scheme is remoteImageScheme, the path the index.
inline constexpr std::string_view remoteImageScheme = "remote-image";
std::string remoteImagePlaceholder(std::size_t index);

} // namespace platform
