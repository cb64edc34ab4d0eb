#include "htmlsanitizer.h"

#include "platform/html/htmlelementrules.h"
#include "platform/html/htmlinput.h"
#include "platform/xml/quietlibxml.h"
#include "utility/asciitext.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <QString>
#include <QUrl>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <memory>
#include <unordered_map>
#include <utility>

namespace platform {

namespace {

using namespace htmlrules;

// libxml2 looks through its whole stack of open elements for every stray end
// tag: past this depth the time would grow with its square. Deeper markup is
// read on in parts; each part reads the text in place, so many parts cost no
// more than one.
constexpr int parserDepth = 64;

using ascii::isBlank;
using ascii::isLetter;

using ascii::lower;
using ascii::startsWithIgnoringCase;

std::string_view text(const xmlChar* value)
{
    return value ? std::string_view(reinterpret_cast<const char*>(value)) : std::string_view();
}

// The attributes libxml2 hands over: name, value, name, value, ..., null.
std::string_view attribute(const xmlChar** attributes, std::string_view name)
{
    for (const xmlChar** at = attributes; at && at[0]; at += 2) {
        if (text(at[0]) == name)
            return text(at[1]);
    }
    return {};
}

// A whole number within [1, maximum], else 0.
unsigned number(std::string_view value, unsigned maximum)
{
    while (!value.empty() && isBlank(value.front()))
        value.remove_prefix(1);
    unsigned result = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    const std::string_view rest(end, static_cast<std::size_t>(value.data() + value.size() - end));
    // A percentage is no size of its own.
    if (error != std::errc() || end == value.data() || !(rest.empty() || rest == "px"))
        return 0;
    return std::clamp(result, 1u, maximum);
}

void appendEscaped(std::string& out, std::string_view value)
{
    for (const char c : value) {
        switch (c) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        case '"': out.append("&quot;"); break;
        default: out.push_back(c);
        }
    }
}

// As browsers read an address in an attribute: without surrounding blanks
// and control characters, and without the tabs and line breaks inside.
QUrl reference(std::string_view value)
{
    const auto ignored = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!value.empty() && ignored(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && ignored(value.back()))
        value.remove_suffix(1);
    std::string cleaned(value);
    std::erase_if(cleaned, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
    return QUrl(QString::fromStdString(cleaned), QUrl::TolerantMode);
}

bool isWebAddress(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty();
}

// A data: image in a bitmap format, with its base64 text cleaned of blanks;
// empty for anything else (SVG may refer to other documents).
std::string embeddedImage(std::string_view source)
{
    while (!source.empty() && isBlank(source.front()))
        source.remove_prefix(1);
    const std::size_t comma = source.find(',');
    if (comma == std::string_view::npos)
        return {};
    std::string header(source.substr(0, comma));
    std::transform(header.begin(), header.end(), header.begin(), lower);
    constexpr std::array<std::string_view, 6> types{"png", "jpeg", "jpg", "gif", "webp", "bmp"};
    const bool bitmap = std::any_of(types.begin(), types.end(), [&](std::string_view type) {
        const std::string prefix = std::string("data:image/").append(type);
        return header.starts_with(prefix) && (header.size() == prefix.size() || header[prefix.size()] == ';');
    });
    if (!bitmap || !header.ends_with(";base64"))
        return {};
    std::string image = header.append(",");
    for (const char c : source.substr(comma + 1)) {
        if (isLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=')
            image.push_back(c);
        else if (!isBlank(c))
            return {};
    }
    return image;
}

// Turns libxml2's events into the sanitised markup.
class Writer {
public:
    Writer(std::string_view baseAddress, const HTMLSanitizerLimits& limits)
        : _limits(limits)
    {
        const QUrl base = reference(baseAddress);
        if (isWebAddress(base))
            _base = base;
    }

    // Parses text[offset...] until its end, the output's limit, or libxml2's
    // stack growing too deep; answers where to go on, or npos.
    std::size_t parse(const std::string& text, std::size_t offset);

    SanitizedHTML finish()
    {
        closeDownTo(0);
        _open.clear();
        _result.shortened = _result.shortened || _full;
        return std::move(_result);
    }

private:
    struct Open {
        // What closes the element in the output; empty when nothing opened it.
        std::string_view close;
        Role role = Role::Unwrap;
        bool drops = false;
    };

    // A stopped parser still closes its open elements: those events are
    // not for us.
    static void startElement(void* self, const xmlChar* name, const xmlChar** attributes)
    {
        if (Writer* writer = static_cast<Writer*>(self); !writer->_stopped)
            writer->start(text(name), attributes);
    }
    static void endElement(void* self, const xmlChar*)
    {
        if (Writer* writer = static_cast<Writer*>(self); !writer->_stopped)
            writer->end();
    }
    static void characters(void* self, const xmlChar* characters, int length)
    {
        if (Writer* writer = static_cast<Writer*>(self); !writer->_stopped)
            writer->write(std::string_view(reinterpret_cast<const char*>(characters), static_cast<std::size_t>(length)));
    }
    static void ignore(void*, const xmlChar*, int) {}

    void start(std::string_view name, const xmlChar** attributes);
    void end();
    void write(std::string_view characters);

    void open(const ElementRule& rule, const xmlChar** attributes);
    // One per role: the opening tag to keep, or empty.
    std::string linkTag(const xmlChar** attributes) const;
    std::string tableTag();
    std::string tablePartTag(const ElementRule& rule, const xmlChar** attributes);
    std::string blockTag(const ElementRule& rule, const xmlChar** attributes) const;
    bool hasRoom() const;
    void lineBreak();
    void image(const xmlChar** attributes);
    std::string linkAddress(std::string_view href) const;
    // Writes what closes the open elements from the top down to index `to`.
    void closeDownTo(std::size_t to);
    void markup(std::string_view text);
    void stop();

    const HTMLSanitizerLimits& _limits;
    QUrl _base;
    SanitizedHTML _result;
    std::unordered_map<std::string, std::size_t> _imageIndex;
    std::vector<Open> _open;
    htmlParserCtxtPtr _parser = nullptr;
    std::size_t _resume = std::string::npos;
    // Bytes written that count against the limit: all but embedded images.
    std::size_t _written = 0;
    std::size_t _dropping = 0;
    std::size_t _depth = 0;
    std::size_t _tables = 0;
    std::size_t _cells = 0;
    std::size_t _lineBreaks = 0;
    bool _full = false;
    bool _stopped = false;
};

std::size_t Writer::parse(const std::string& text, std::size_t offset)
{
    const std::size_t length = text.size() - offset;
    if (length == 0 || length > static_cast<std::size_t>(INT_MAX))
        return std::string::npos;
    std::unique_ptr<htmlParserCtxt, void (*)(htmlParserCtxtPtr)> parser(htmlNewParserCtxt(), htmlFreeParserCtxt);
    if (!parser)
        return std::string::npos;
    // A static buffer is not copied; the string's own terminating zero ends
    // it, as libxml2 expects of a buffer in memory.
    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateStatic(text.data() + offset, static_cast<int>(length), XML_CHAR_ENCODING_NONE);
    if (!buffer)
        return std::string::npos;
    const xmlParserInputPtr input = xmlNewIOInputStream(parser.get(), buffer, XML_CHAR_ENCODING_NONE);
    if (!input) {
        xmlFreeParserInputBuffer(buffer);
        return std::string::npos;
    }
    if (inputPush(parser.get(), input) < 0)
        return std::string::npos;
    htmlSAXHandler handler {};
    handler.startElement = startElement;
    handler.endElement = endElement;
    handler.characters = characters;
    handler.ignorableWhitespace = characters;
    handler.cdataBlock = ignore;
    *parser->sax = handler;
    parser->userData = this;
    // The text is UTF-8 whatever a <meta charset> in it says.
    xmlSwitchEncoding(parser.get(), XML_CHAR_ENCODING_UTF8);
    htmlCtxtUseOptions(parser.get(), HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER
                                         | HTML_PARSE_NOIMPLIED | HTML_PARSE_NODEFDTD | HTML_PARSE_IGNORE_ENC);
    _parser = parser.get();
    _resume = std::string::npos;
    _stopped = false;
    htmlParseDocument(parser.get());
    _parser = nullptr;
    if (parser->myDoc)
        xmlFreeDoc(parser->myDoc);
    // The next part is read inside what stays open, flat, and what was
    // dropped ends here: its end tag would not be recognised.
    for (auto element = _open.rbegin(); _dropping && element != _open.rend(); ++element)
        _dropping -= std::exchange(element->drops, false);
    if (_resume == std::string::npos || _full)
        return std::string::npos;
    const std::size_t next = text.find('>', offset + _resume);
    return next == std::string::npos ? next : next + 1;
}

void Writer::start(std::string_view name, const xmlChar** attributes)
{
    // Past libxml2's comfortable depth the rest is read anew as a part of
    // its own, flat. Never at script or style, whose text would be read as
    // markup.
    if (_parser->nameNr > parserDepth && name != "script" && name != "style") {
        const xmlParserInputPtr input = _parser->input;
        _resume = static_cast<std::size_t>(input->cur - input->base) + input->consumed;
        stop();
        return;
    }
    const ElementRule rule = ruleFor(name);
    if (_dropping || rule.role == Role::Drop) {
        _open.push_back({{}, rule.role, true});
        ++_dropping;
        return;
    }
    open(rule, attributes);
}

void Writer::end()
{
    if (_open.empty())
        return;
    closeDownTo(_open.size() - 1);
    if (_open.back().drops)
        --_dropping;
    _open.pop_back();
}

void Writer::write(std::string_view characters)
{
    if (_dropping || _full)
        return;
    const std::size_t before = _result.html.size();
    for (const char c : characters) {
        switch (c) {
        case '&': _result.html.append("&amp;"); break;
        case '<': _result.html.append("&lt;"); break;
        case '>': _result.html.append("&gt;"); break;
        default: _result.html.push_back(c);
        }
    }
    _written += _result.html.size() - before;
    if (_written > _limits.maximumOutput)
        stop();
}

void Writer::open(const ElementRule& rule, const xmlChar** attributes)
{
    Open element {{}, rule.role, false};
    // The opening tag of an element kept as an element; empty when it is not.
    std::string kept;
    switch (rule.role) {
    case Role::Unwrap:
    case Role::Drop:
        break;
    case Role::LineBreak:
        lineBreak();
        break;
    case Role::Rule:
        markup("<hr>");
        break;
    case Role::Image:
        image(attributes);
        break;
    case Role::Quote:
        markup("\xE2\x80\x9C");
        element.close = "\xE2\x80\x9D";
        break;
    case Role::Link:
        kept = linkTag(attributes);
        break;
    case Role::Table:
        kept = tableTag();
        break;
    case Role::TablePart:
    case Role::Row:
    case Role::Cell:
        kept = tablePartTag(rule, attributes);
        break;
    case Role::Block:
    case Role::Inline:
        kept = blockTag(rule, attributes);
        break;
    }
    if (!kept.empty()) {
        markup(kept);
        element.close = rule.tag;
        ++_depth;
    }
    _open.push_back(element);
}

bool Writer::hasRoom() const
{
    return _depth < _limits.maximumDepth;
}

void Writer::lineBreak()
{
    markup(++_lineBreaks <= _limits.maximumLineBreaks ? "<br>" : " ");
}

std::string Writer::linkTag(const xmlChar** attributes) const
{
    const std::string href = linkAddress(attribute(attributes, "href"));
    if (!hasRoom() || href.empty())
        return {};
    std::string tag("<a href=\"");
    appendEscaped(tag, href);
    if (const std::string_view title = attribute(attributes, "title"); !title.empty())
        appendEscaped(tag.append("\" title=\""), title);
    return tag.append("\">");
}

std::string Writer::tableTag()
{
    // Room for the table, a row and a cell.
    if (_depth + 3 > _limits.maximumDepth || _tables >= _limits.maximumTableDepth
        || _cells >= _limits.maximumTableCells)
        return {};
    ++_tables;
    return "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">";
}

std::string Writer::tablePartTag(const ElementRule& rule, const xmlChar** attributes)
{
    // Taken before a full table closes: the room this element had.
    const bool room = hasRoom();
    if (rule.role == Role::Cell && _tables && room && ++_cells > _limits.maximumTableCells) {
        // Too many cells to lay out: the rest of the table is text.
        const auto table = std::find_if(_open.rbegin(), _open.rend(),
                                        [](const Open& open) { return open.role == Role::Table && !open.close.empty(); });
        if (table != _open.rend())
            closeDownTo(static_cast<std::size_t>(_open.rend() - table) - 1);
    }
    if (!_tables || !room) {
        // The cells of a table shown as text stay apart, its rows on
        // lines of their own.
        if (rule.role == Role::Cell)
            markup(" ");
        else if (rule.role == Role::Row)
            lineBreak();
        return {};
    }
    std::string tag("<");
    tag.append(rule.tag);
    if (rule.role == Role::Cell) {
        for (const std::string_view span : {"colspan", "rowspan"}) {
            if (const unsigned count = number(attribute(attributes, span), 64); count > 1)
                tag.append(" ").append(span).append("=\"").append(std::to_string(count)).append("\"");
        }
    }
    return tag.append(">");
}

std::string Writer::blockTag(const ElementRule& rule, const xmlChar** attributes) const
{
    if (!hasRoom())
        return {};
    std::string tag("<");
    tag.append(rule.tag);
    std::string align(attribute(attributes, "align"));
    std::transform(align.begin(), align.end(), align.begin(), lower);
    if (rule.role == Role::Block && (align == "left" || align == "right" || align == "center" || align == "justify"))
        tag.append(" align=\"").append(align).append("\"");
    std::string direction(attribute(attributes, "dir"));
    std::transform(direction.begin(), direction.end(), direction.begin(), lower);
    if (direction == "ltr" || direction == "rtl")
        tag.append(" dir=\"").append(direction).append("\"");
    if (rule.tag == "ol") {
        const std::string_view type = attribute(attributes, "type");
        if (type.size() == 1 && std::string_view("1aAiI").find(type[0]) != std::string_view::npos)
            tag.append(" type=\"").append(type).append("\"");
        if (const unsigned first = number(attribute(attributes, "start"), 1'000'000); first > 1)
            tag.append(" start=\"").append(std::to_string(first)).append("\"");
    }
    return tag.append(">");
}

void Writer::image(const xmlChar** attributes)
{
    if (_full)
        return;
    const unsigned width = number(attribute(attributes, "width"), 4096);
    const unsigned height = number(attribute(attributes, "height"), 4096);
    // An image of one pixel shows nothing: it is there to tell someone that
    // the article was read.
    if (width == 1 || height == 1)
        return;
    std::string_view source = attribute(attributes, "src");
    if (source.find_first_not_of(" \t\n\r\f") == std::string_view::npos) {
        // The first candidate of a srcset: its address up to a blank or comma.
        source = attribute(attributes, "srcset");
        source.remove_prefix(std::min(source.find_first_not_of(" \t\n\r\f,"), source.size()));
        source = source.substr(0, source.find_first_of(" \t\n\r\f,"));
    }
    std::string address;
    bool embedded = false;
    if (startsWithIgnoringCase(source.substr(std::min(source.find_first_not_of(" \t\n\r\f"), source.size())), "data:")) {
        address = embeddedImage(source);
        embedded = true;
    } else if (const QUrl url = _base.resolved(reference(source)); isWebAddress(url)) {
        std::string remote = url.toString(QUrl::FullyEncoded).toStdString();
        const auto [found, added] = _imageIndex.try_emplace(std::move(remote), _result.remoteImages.size());
        if (added)
            _result.remoteImages.push_back(found->first);
        address = remoteImagePlaceholder(found->second);
    }
    if (address.empty())
        return;
    // Outside every element the view would set an image beside the last
    // paragraph's text.
    const bool alone = _depth == 0;
    std::string tag(alone ? "<div><img src=\"" : "<img src=\"");
    if (embedded) {
        _result.html.append(tag).append(address);
        tag.clear();
    } else {
        tag.append(address);
    }
    tag.append("\"");
    if (const std::string_view alternative = attribute(attributes, "alt"); !alternative.empty()) {
        appendEscaped(tag.append(" alt=\""), alternative);
        tag.append("\"");
    }
    if (width)
        tag.append(" width=\"").append(std::to_string(width)).append("\"");
    if (height)
        tag.append(" height=\"").append(std::to_string(height)).append("\"");
    markup(tag.append(alone ? "></div>" : ">"));
}

std::string Writer::linkAddress(std::string_view href) const
{
    if (href.find_first_not_of(" \t\n\r\f") == std::string_view::npos)
        return {};
    const QUrl url = _base.resolved(reference(href));
    if (isWebAddress(url) || (url.isValid() && url.scheme() == QLatin1String("mailto")))
        return url.toString(QUrl::FullyEncoded).toStdString();
    return {};
}

void Writer::closeDownTo(std::size_t to)
{
    for (std::size_t i = _open.size(); i-- > to;) {
        Open& element = _open[i];
        if (element.close.empty())
            continue;
        const std::size_t before = _result.html.size();
        if (element.role == Role::Quote) {
            _result.html.append(element.close);
        } else {
            _result.html.append("</").append(element.close).append(">");
            --_depth;
        }
        // Written even past the limit, so that the markup stays whole.
        _written += _result.html.size() - before;
        if (element.role == Role::Table)
            --_tables;
        element.close = {};
    }
}

void Writer::markup(std::string_view text)
{
    if (_full)
        return;
    _result.html.append(text);
    _written += text.size();
    if (_written > _limits.maximumOutput)
        stop();
}

void Writer::stop()
{
    if (_resume == std::string::npos)
        _full = true;
    _stopped = true;
    if (_parser)
        xmlStopParser(_parser);
}

} // namespace

std::string remoteImagePlaceholder(std::size_t index)
{
    return std::string(remoteImageScheme).append(":").append(std::to_string(index));
}

SanitizedHTML sanitizeHTML(std::string_view html, std::string_view baseAddress, const HTMLSanitizerLimits& limits)
{
    static const bool initialized = (xmlInitParser(), true);
    (void)initialized;
    QuietLibxml quiet;
    bool shortened = false;
    const std::string text = boundedHTMLInput(html, limits.maximumInput, shortened);
    Writer writer(baseAddress, limits);
    std::size_t offset = 0;
    // Each part goes on past at least parserDepth start tags, so the parts
    // are bounded by the input's size.
    while (offset != std::string::npos && offset < text.size())
        offset = writer.parse(text, offset);
    SanitizedHTML result = writer.finish();
    result.shortened = result.shortened || shortened || (offset != std::string::npos && offset < text.size());
    return result;
}

} // namespace platform
