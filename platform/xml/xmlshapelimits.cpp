#include "xmlshapelimits.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace platform {

namespace {

bool isSpace(unsigned c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isQuote(unsigned c)
{
    return c == '"' || c == '\'';
}

// In a double-byte encoding a lead byte takes the next byte with it, and
// that byte may look like ASCII ("]" or a quote): the two are one unit.
using LeadBytes = std::array<bool, 256>;

constexpr LeadBytes leadBytes(unsigned from, unsigned to, unsigned from2 = 1, unsigned to2 = 0)
{
    LeadBytes leads{};
    for (unsigned b = 0; b < 256; ++b)
        leads[b] = (b >= from && b <= to) || (b >= from2 && b <= to2);
    return leads;
}

constexpr LeadBytes noLeads = leadBytes(1, 0);
constexpr LeadBytes shiftJISLeads = leadBytes(0x81, 0x9F, 0xE0, 0xFC);
constexpr LeadBytes doubleByteLeads = leadBytes(0x81, 0xFE); // Big5, GBK, GB18030, UHC

class ByteUnits {
public:
    ByteUnits(std::string_view bytes, const LeadBytes& leads)
        : _bytes(reinterpret_cast<const unsigned char*>(bytes.data()))
        , _size(bytes.size())
        , _leads(leads)
    {
    }
    std::size_t size() const { return _size; }
    unsigned at(std::size_t i) const { return _bytes[i]; }
    std::size_t next(std::size_t i) const { return _leads[_bytes[i]] ? i + 2 : i + 1; }

private:
    const unsigned char* _bytes;
    std::size_t _size;
    const LeadBytes& _leads;
};

// Surrogates and every other unit beyond ASCII never look like markup.
class UTF16Units {
public:
    UTF16Units(std::string_view bytes, bool bigEndian)
        : _bytes(reinterpret_cast<const unsigned char*>(bytes.data()))
        , _size(bytes.size() / 2)
        , _high(bigEndian ? 0 : 1)
    {
    }
    std::size_t size() const { return _size; }
    unsigned at(std::size_t i) const { return _bytes[2 * i + _high] << 8 | _bytes[2 * i + 1 - _high]; }
    std::size_t next(std::size_t i) const { return i + 1; }

private:
    const unsigned char* _bytes;
    std::size_t _size;
    int _high;
};

// Far past any limit, and far from overflowing when added up.
constexpr std::int64_t lengthCap = std::int64_t(1) << 40;

std::string refusal(std::string_view what)
{
    return std::string("refused: ").append(what);
}

std::string refusal(std::string_view what, std::int64_t limit, std::string_view rest = {})
{
    return refusal(what).append(std::to_string(limit)).append(rest);
}

// One pass over the units: markup is counted, while comments, CDATA,
// instructions and quoted values are skipped whole, so a "<" or ">" inside
// them is no markup.
template <typename Units>
class ShapeScan {
public:
    ShapeScan(const Units& units, const XMLShapeLimits& limits)
        : _units(units)
        , _size(units.size())
        , _limits(limits)
    {
    }

    std::optional<std::string> run(std::size_t i)
    {
        while (i < _size) {
            const unsigned c = _units.at(i);
            if (c == '&') {
                if (std::optional<std::string> refused = reference(i))
                    return refused;
            }
            if (c != '<') {
                const std::size_t next = _units.next(i);
                _text += static_cast<std::int64_t>(next - i);
                i = next;
                continue;
            }
            std::optional<std::string> refused = endOfText();
            if (refused)
                return refused;
            if (startsWith(i, "<!--")) {
                i = skipPast(i + 4, "-->");
                refused = countNodes(1);
            } else if (startsWith(i, "<![CDATA[")) {
                const std::size_t start = i + 9;
                i = skipPast(start, "]]>");
                _text = static_cast<std::int64_t>(i - start);
                refused = endOfText();
                if (!refused)
                    refused = countNodes(1);
            } else if (startsWith(i, "<?")) {
                i = skipPast(i + 2, "?>");
                refused = countNodes(1);
            } else if (startsWith(i, "<!DOCTYPE")) {
                _documentType = true;
                refused = documentType(i);
            } else if (startsWith(i, "</")) {
                if (!_inScope.empty())
                    _inScope.pop_back();
                i = skipPast(i + 2, ">");
            } else {
                refused = startTag(i);
            }
            if (refused)
                return refused;
        }
        return std::nullopt;
    }

    bool hasDocumentType() const { return _documentType; }

private:
    bool startsWith(std::size_t i, std::string_view ascii) const
    {
        if (i > _size || _size - i < ascii.size())
            return false;
        for (std::size_t k = 0; k < ascii.size(); ++k) {
            if (_units.at(i + k) != static_cast<unsigned char>(ascii[k]))
                return false;
        }
        return true;
    }

    // The index just past the next end, or the size when there is none.
    std::size_t skipPast(std::size_t i, std::string_view end) const
    {
        const unsigned first = static_cast<unsigned char>(end.front());
        for (; i < _size; i = _units.next(i)) {
            if (_units.at(i) == first && startsWith(i, end))
                return i + end.size();
        }
        return _size;
    }

    std::size_t skipSpace(std::size_t i) const
    {
        while (i < _size && isSpace(_units.at(i)))
            ++i;
        return i;
    }

    // Past the closing quote of the value that starts at i.
    std::size_t skipQuoted(std::size_t i) const
    {
        const unsigned quote = _units.at(i);
        for (i = i + 1; i < _size; i = _units.next(i)) {
            if (_units.at(i) == quote)
                return i + 1;
        }
        return _size;
    }

    std::size_t skipName(std::size_t i) const
    {
        while (i < _size) {
            const unsigned c = _units.at(i);
            if (isSpace(c) || c == '>' || c == '/' || c == '=' || isQuote(c))
                break;
            i = _units.next(i);
        }
        return i;
    }

    bool isNamespaceDeclaration(std::size_t name, std::size_t end) const
    {
        return startsWith(name, "xmlns") && (end == name + 5 || _units.at(name + 5) == ':');
    }

    // A document with a document type keeps all of libxml2's limits, its
    // cap on each text among them: said here, not taken for a document that
    // is not well-formed.
    std::optional<std::string> endOfText()
    {
        const std::int64_t length = _text;
        _text = 0;
        if (_documentType && length > _limits.textWithDocumentType)
            return refusal("a text of more than ", _limits.textWithDocumentType,
                           " bytes in a document with a document type");
        return std::nullopt;
    }

    std::optional<std::string> countNodes(std::int64_t count)
    {
        _nodes += count;
        if (_nodes > _limits.nodes)
            return refusal("more than ", _limits.nodes, " nodes (elements, attributes, comments)");
        return std::nullopt;
    }

    // From "<" to past the tag's ">"; the attribute defaults of the
    // document type count on every element, as they may apply to any.
    std::optional<std::string> startTag(std::size_t& i)
    {
        int attributes = _attributeDefaults;
        int declarations = _namespaceDefaults;
        i = skipName(i + 1);
        for (;;) {
            i = skipSpace(i);
            if (i >= _size)
                return std::nullopt;
            const std::size_t before = i;
            const unsigned c = _units.at(i);
            if (c == '>' || startsWith(i, "/>")) {
                i += c == '>' ? 1 : 2;
                const int inScope = (_inScope.empty() ? 0 : _inScope.back()) + declarations;
                if (inScope > _limits.namespacesInScope)
                    return refusal("more than ", _limits.namespacesInScope, " namespace declarations are in scope");
                if (c == '>') {
                    if (static_cast<int>(_inScope.size()) >= _limits.depth)
                        return refusal("elements nest deeper than ", _limits.depth);
                    _inScope.push_back(inScope);
                }
                return countNodes(1 + attributes);
            }
            const std::size_t name = i;
            i = skipName(i);
            const std::size_t nameEnd = i;
            i = skipSpace(i);
            if (i < _size && _units.at(i) == '=')
                i = skipSpace(i + 1);
            if (i < _size && isQuote(_units.at(i))) {
                const std::size_t end = skipQuoted(i);
                for (std::size_t k = i + 1; k < end; k = _units.next(k)) {
                    if (_units.at(k) != '&')
                        continue;
                    if (std::optional<std::string> refused = reference(k))
                        return refused;
                }
                i = end;
                if (++attributes > _limits.attributesPerElement)
                    return refusal("an element has more than ", _limits.attributesPerElement, " attributes");
                if (isNamespaceDeclaration(name, nameEnd))
                    ++declarations;
            }
            if (i == before)
                i = _units.next(i);
        }
    }

    // A reference to an entity the document declares, not a character
    // reference nor one of the five predefined entities.
    bool isEntityReference(std::size_t i) const
    {
        if (_units.at(i) != '&' || i + 1 >= _size || _units.at(i + 1) == '#')
            return false;
        for (std::string_view predefined : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
            if (startsWith(i, predefined))
                return false;
        }
        return true;
    }

    // The name of the reference at i, and the index past it.
    std::pair<std::u32string, std::size_t> referenceName(std::size_t i) const
    {
        std::u32string name;
        for (i = i + 1; i < _size; i = _units.next(i)) {
            const unsigned c = _units.at(i);
            if (c == ';')
                return {name, i + 1};
            if (isSpace(c) || c == '<' || c == '&' || isQuote(c))
                break;
            name += static_cast<char32_t>(c);
        }
        return {name, i};
    }

    // The characters a reference brings in, its nested references
    // included; one not (yet) declared counts as the longest so far.
    std::int64_t expandedLength(const std::u32string& name) const
    {
        const auto found = _entityLengths.find(name);
        return found == _entityLengths.end() ? _longestEntity : found->second;
    }

    // Each reference copies an entity's text into the tree, and libxml2
    // joins the copies into one text in time that grows with their square.
    // One to an entity the document does not declare (an external document
    // type's, never read) stays a node of its own.
    std::optional<std::string> reference(std::size_t i)
    {
        if (!isEntityReference(i))
            return std::nullopt;
        const auto declared = _entityLengths.find(referenceName(i).first);
        if (declared == _entityLengths.end())
            return countNodes(1);
        if (++_references > _limits.entityReferences)
            return refusal("more than ", _limits.entityReferences, " entity references");
        _expansion += declared->second;
        if (_expansion > _limits.entityExpansion)
            return refusal("entity references would expand to more than ", _limits.entityExpansion, " characters");
        return std::nullopt;
    }

    // An entity's value, from its opening quote to past the closing one:
    // refused when it holds markup, else its expanded length is kept.
    std::optional<std::string> entityValue(std::size_t& i, const std::u32string& name)
    {
        const std::size_t end = skipQuoted(i);
        std::int64_t length = 0;
        for (std::size_t k = i + 1; k + 1 < end;) {
            if (_units.at(k) == '<' || isReferenceToLessThan(k))
                return refusal("the document type declares an entity holding markup");
            if (isEntityReference(k)) {
                const auto [nested, past] = referenceName(k);
                length = std::min(length + expandedLength(nested), lengthCap);
                k = past;
            } else {
                length = std::min(length + 1, lengthCap);
                k = _units.next(k);
            }
        }
        // The first declaration of a name is the one in force.
        _entityLengths.emplace(name, length);
        _longestEntity = std::max(_longestEntity, length);
        i = end;
        return std::nullopt;
    }

    // A character reference to "<" in an entity's value is markup once the
    // entity is used, as a "<" is.
    bool isReferenceToLessThan(std::size_t i) const
    {
        if (!startsWith(i, "&#"))
            return false;
        i += 2;
        const bool hex = i < _size && _units.at(i) == 'x';
        if (hex)
            ++i;
        std::uint32_t value = 0;
        for (; i < _size && value < 0x110000; ++i) {
            const unsigned c = _units.at(i);
            if (c >= '0' && c <= '9')
                value = value * (hex ? 16 : 10) + (c - '0');
            else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
                value = value * 16 + ((c | 0x20) - 'a' + 10);
            else
                break;
        }
        return value == '<';
    }

    // A markup declaration, to past its ">". An entity whose value holds
    // markup would build elements the scan never sees; an attribute list's
    // defaults are its quoted values. A parameter entity's value is
    // declarations, and using one is refused.
    std::optional<std::string> declaration(std::size_t& i)
    {
        const bool attributeList = startsWith(i, "<!ATTLIST");
        std::optional<std::u32string> entity;
        std::size_t start = i + 2;
        if (startsWith(i, "<!ENTITY")) {
            const std::size_t name = skipSpace(i + 8);
            if (name < _size && _units.at(name) != '%') {
                const std::size_t end = skipName(name);
                entity.emplace();
                for (std::size_t k = name; k < end; k = _units.next(k))
                    *entity += static_cast<char32_t>(_units.at(k));
                start = end;
            }
        }
        for (i = start; i < _size;) {
            const unsigned c = _units.at(i);
            if (c == '>') {
                ++i;
                break;
            }
            if (isQuote(c)) {
                if (entity) {
                    if (std::optional<std::string> refused = entityValue(i, *entity))
                        return refused;
                    entity.reset(); // the first literal is the value (or an external identifier)
                    continue;
                }
                if (attributeList && ++_attributeDefaults > _limits.attributeDefaults)
                    return refusal("the document type declares more than ", _limits.attributeDefaults,
                                   " attribute defaults");
                i = skipQuoted(i);
                continue;
            }
            if (attributeList && isSpace(c)) {
                i = skipSpace(i);
                if (i < _size && isNamespaceDeclaration(i, skipName(i)))
                    ++_namespaceDefaults;
                continue;
            }
            i = _units.next(i);
        }
        return std::nullopt;
    }

    // From "<!DOCTYPE" to past its ">". Parameter entities could bring in
    // declarations the scan never sees: a document using them is refused.
    std::optional<std::string> documentType(std::size_t& i)
    {
        bool internalSubset = false;
        for (i += 9; i < _size;) {
            const unsigned c = _units.at(i);
            if (isQuote(c)) {
                i = skipQuoted(i);
            } else if (!internalSubset) {
                i = _units.next(i);
                if (c == '[')
                    internalSubset = true;
                else if (c == '>')
                    return std::nullopt;
            } else if (c == ']') {
                internalSubset = false;
                ++i;
            } else if (c == '%') {
                return refusal("the document type uses parameter entities");
            } else if (startsWith(i, "<!--")) {
                i = skipPast(i + 4, "-->");
            } else if (startsWith(i, "<?")) {
                i = skipPast(i + 2, "?>");
            } else if (startsWith(i, "<!")) {
                if (std::optional<std::string> refused = declaration(i))
                    return refused;
            } else {
                i = _units.next(i);
            }
        }
        return std::nullopt;
    }

    const Units& _units;
    const std::size_t _size;
    const XMLShapeLimits& _limits;
    std::int64_t _nodes = 0;
    // Of the text or CDATA section being read.
    std::int64_t _text = 0;
    bool _documentType = false;
    std::int64_t _references = 0;
    std::int64_t _longestEntity = 0;
    std::map<std::u32string, std::int64_t> _entityLengths;
    std::int64_t _expansion = 0;
    int _attributeDefaults = 0;
    int _namespaceDefaults = 0;
    // For each open element, the namespace declarations in scope there.
    std::vector<int> _inScope;
};

template <typename Units>
XMLShape scan(const Units& units, std::size_t start, const XMLShapeLimits& limits)
{
    ShapeScan<Units> shapeScan(units, limits);
    std::optional<std::string> refused = shapeScan.run(start);
    return {std::move(refused), shapeScan.hasDocumentType()};
}

bool hasPrefix(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The lead bytes of an encoding that keeps ASCII's meaning, by its
// upper-case name; nothing for any other.
const LeadBytes* leadBytesOf(std::string_view name)
{
    static constexpr std::string_view plain[] = {"UTF-8", "UTF8", "US-ASCII", "ASCII", "GB2312", "TIS-620", "TIS620",
                                                 "VISCII", "CP437", "IBM437", "CP850", "IBM850", "CP852", "IBM852",
                                                 "CP866", "IBM866", "CP874", "WINDOWS-874", "EUCJP", "EUCKR"};
    static constexpr std::string_view plainFamilies[] = {"ISO-8859-", "ISO8859-", "ISO_8859-", "ISO-LATIN-", "LATIN",
                                                         "WINDOWS-125", "CP125", "KOI8-", "EUC-", "MAC"};
    static constexpr std::string_view shiftJIS[] = {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "MS_KANJI", "CSSHIFTJIS", "CP932",
                                                    "WINDOWS-31J"};
    static constexpr std::string_view doubleByte[] = {"BIG5", "BIG-5", "BIG5-HKSCS", "BIG5HKSCS", "CP950",
                                                      "GBK", "CP936", "GB18030", "UHC", "CP949"};
    for (std::string_view known : plain) {
        if (name == known)
            return &noLeads;
    }
    for (std::string_view family : plainFamilies) {
        if (hasPrefix(name, family))
            return &noLeads;
    }
    for (std::string_view known : shiftJIS) {
        if (name == known)
            return &shiftJISLeads;
    }
    for (std::string_view known : doubleByte) {
        if (name == known)
            return &doubleByteLeads;
    }
    return nullptr;
}

// The encoding the XML declaration names, upper case; UTF-8 without one.
std::string declaredEncoding(std::string_view bytes)
{
    if (!hasPrefix(bytes, "<?xml"))
        return "UTF-8";
    const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return "UTF-8";
    at = declaration.find_first_not_of(" \t\r\n", at + 8);
    if (at == std::string_view::npos || declaration[at] != '=')
        return "UTF-8";
    at = declaration.find_first_not_of(" \t\r\n", at + 1);
    if (at == std::string_view::npos || !isQuote(static_cast<unsigned char>(declaration[at])))
        return "UTF-8";
    const std::size_t end = declaration.find(declaration[at], at + 1);
    std::string name(declaration.substr(at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1));
    for (char& c : name) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
}

} // namespace

std::optional<std::string> shapeRefusal(std::string_view document, const XMLShapeLimits& limits)
{
    return scanXMLShape(document, limits).refusal;
}

// The encoding is found as libxml2 finds it: a byte-order mark or the first
// bytes of "<?xml", then the declaration.
XMLShape scanXMLShape(std::string_view document, const XMLShapeLimits& limits)
{
    const auto startsWith = [&](std::string_view bytes) { return hasPrefix(document, bytes); };
    using namespace std::string_view_literals;
    if (startsWith("\0\0\0<"sv) || startsWith("<\0\0\0"sv) || startsWith("\0\0<\0"sv) || startsWith("\0<\0\0"sv)
        || startsWith("\0\0\xFE\xFF"sv) || startsWith("\xFF\xFE\0\0"sv))
        return {refusal("UCS-4 documents are not supported")};
    if (startsWith("\x4C\x6F\xA7\x94"sv))
        return {refusal("EBCDIC documents are not supported")};
    if (startsWith("\xFE\xFF"sv) || startsWith("\0<\0?"sv))
        return scan(UTF16Units(document, true), startsWith("\xFE\xFF"sv) ? 1 : 0, limits);
    if (startsWith("\xFF\xFE"sv) || startsWith("<\0?\0"sv))
        return scan(UTF16Units(document, false), startsWith("\xFF\xFE"sv) ? 1 : 0, limits);

    const std::size_t start = startsWith("\xEF\xBB\xBF"sv) ? 3 : 0;
    const std::string encoding = declaredEncoding(document.substr(start));
    const LeadBytes* leads = leadBytesOf(encoding);
    if (!leads)
        return {refusal(std::string("the encoding \"").append(encoding).append("\" is not supported"))};
    return scan(ByteUnits(document, *leads), start, limits);
}

} // namespace platform
