#include "opml.h"

#include "platform/xml/xmldocument.h"
#include "utility/filedescriptor.h"
#include "utility/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace subscriptions {

namespace {

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Attribute values keep tabs and line breaks only as character references;
// characters that XML 1.0 does not allow at all are left out.
std::string escaped(std::string_view text)
{
    const std::string valid = utf8::isValid(text) ? std::string(text) : utf8::sanitized(text);
    std::string out;
    out.reserve(valid.size());
    for (std::size_t pos = 0; pos < valid.size();) {
        const std::size_t start = pos;
        const char32_t c = utf8::decodeNext(valid, pos);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default:
            if (c >= 0x20 && c != 0xFFFE && c != 0xFFFF)
                out.append(valid, start, pos - start);
        }
    }
    return out;
}

enum class Reading { Done, Failed, TooLarge };

// All the descriptor gives, up to maximumOPMLSize; one byte more tells that
// there is more. Failed with errno set when it cannot be read (a folder
// opens fine and fails at the first read).
Reading readBounded(int descriptor, std::string& contents)
{
    char buffer[65536];
    for (;;) {
        const std::size_t room = maximumOPMLSize + 1 - contents.size();
        const ssize_t count = read(descriptor, buffer, std::min(sizeof buffer, room));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return Reading::Failed;
        if (count == 0)
            return Reading::Done;
        contents.append(buffer, static_cast<std::size_t>(count));
        if (contents.size() > maximumOPMLSize)
            return Reading::TooLarge;
    }
}

// Trimmed; unset when missing or blank.
std::optional<std::string> attributeText(const platform::XMLNode& node, const char* name)
{
    const auto attribute = node.attributeForName(name);
    if (!attribute)
        return std::nullopt;
    std::string text = trimmed(attribute->stringValue());
    return text.empty() ? std::nullopt : std::optional(std::move(text));
}

// OPML 2.0 wants text on every outline; title is optional but says it
// better where both are given.
std::optional<std::string> outlineTitle(const platform::XMLNode& node)
{
    std::optional<std::string> title = attributeText(node, "title");
    return title ? title : attributeText(node, "text");
}

} // namespace

std::optional<std::vector<OPMLFeed>> feedsFromOPMLFile(const std::string& path, std::string& error)
{
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        error = "cannot read \"" + path + "\": " + std::strerror(errno);
        return std::nullopt;
    }
    return feedsFromOPMLDescriptor(file.get(), "\"" + path + "\"", error);
}

std::optional<std::vector<OPMLFeed>> feedsFromOPMLDescriptor(int descriptor, const std::string& name,
                                                             std::string& error)
{
    std::string contents;
    switch (readBounded(descriptor, contents)) {
    case Reading::Done:
        return feedsFromOPML(contents, name, error);
    case Reading::Failed:
        error = "cannot read " + name + ": " + std::strerror(errno);
        return std::nullopt;
    case Reading::TooLarge:
        error = name + " is larger than " + std::to_string(maximumOPMLSize / (1024 * 1024)) +
                " MiB, more than a list of subscriptions holds";
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::vector<OPMLFeed>> feedsFromOPML(std::string_view contents, const std::string& name,
                                                   std::string& error)
{
    const auto document = platform::XMLDocument::fromMemory(contents);
    if (!document) {
        error = name + " is not well-formed XML";
        return std::nullopt;
    }
    const platform::XMLNode root = document->rootElement();
    const std::vector<platform::XMLNode> bodies = root.nodesForXPath("body");
    if (root.name() != "opml" || bodies.empty()) {
        error = name + " is not an OPML document (no <opml> with a <body>)";
        return std::nullopt;
    }

    // Depth first in document order, without recursion: folders nest freely.
    std::vector<OPMLFeed> feeds;
    std::vector<platform::XMLNode> pending;
    for (auto body = bodies.rbegin(); body != bodies.rend(); ++body)
        pending.push_back(*body);
    while (!pending.empty()) {
        const platform::XMLNode node = pending.back();
        pending.pop_back();
        if (node.name() == "outline") {
            if (const auto xmlUrl = node.attributeForName("xmlUrl")) {
                if (std::string address = trimmed(xmlUrl->stringValue()); !address.empty()) {
                    std::optional<std::string> title = outlineTitle(node);
                    // An untitled feed is exported under its address, which names nothing.
                    if (title == address)
                        title.reset();
                    feeds.push_back({std::move(address), std::move(title), attributeText(node, "htmlUrl")});
                }
            }
        }
        const std::vector<platform::XMLNode> children = node.nodesForXPath("outline");
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return feeds;
}

std::string rfc822String(Date date)
{
    static constexpr const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto day = std::chrono::floor<std::chrono::days>(date);
    const std::chrono::year_month_day ymd(day);
    const std::chrono::hh_mm_ss time(std::chrono::floor<std::chrono::seconds>(date - day));
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT",
                  weekdays[std::chrono::weekday(day).c_encoding()], static_cast<unsigned>(ymd.day()),
                  months[static_cast<unsigned>(ymd.month()) - 1], static_cast<int>(ymd.year()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

std::string opmlDocument(const std::vector<OPMLFeed>& feeds, Date created)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<opml version=\"2.0\">\n"
                       "  <head>\n"
                       "    <title>Corvane subscriptions</title>\n"
                       "    <dateCreated>" + rfc822String(created) + "</dateCreated>\n"
                       "  </head>\n"
                       "  <body>\n";
    for (const OPMLFeed& feed : feeds) {
        // OPML wants a text on every outline; a feed never refreshed has
        // only its address.
        const std::string title = escaped(feed.title && !feed.title->empty() ? *feed.title : feed.xmlUrl);
        text += "    <outline type=\"rss\" text=\"" + title + "\" title=\"" + title + "\" xmlUrl=\"" +
                escaped(feed.xmlUrl) + "\"";
        if (feed.htmlUrl && !feed.htmlUrl->empty())
            text += " htmlUrl=\"" + escaped(*feed.htmlUrl) + "\"";
        text += "/>\n";
    }
    return text + "  </body>\n</opml>\n";
}

} // namespace subscriptions
