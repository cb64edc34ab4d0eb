/*
 * Decides how a document's bytes are to be read, then runs the shape scan over them. The first
 * bytes settle UTF-16 and rule out UCS-4 and EBCDIC; otherwise the name in the XML declaration
 * picks a table of lead bytes, and a name without a table is refused unscanned. Both ways end in
 * scan, which is written once for bytes and 16-bit units alike. No state is kept between calls.
 */
#include "xmlshapelimits.h"

#include "platform/xml/shapescan.h"
#include "platform/xml/xmlunits.h"

#include <string>
#include <utility>

namespace platform {

using shape::ByteUnits;
using shape::LeadBytes;
using shape::refusal;
using shape::UTF16Units;

namespace {

template <typename Units>
XMLShape scan(const Units& units, std::size_t start, const XMLShapeLimits& limits)
{
    shape::ShapeScan<Units> shapeScan(units, limits);
    // The scan runs first: whether there is a document type is asked only after it has gone over
    // the text.
    std::optional<std::string> refused = shapeScan.run(start);
    return {std::move(refused), shapeScan.hasDocumentType()};
}

bool hasPrefix(std::string_view text, std::string_view prefix)
{
    // substr stops at the end of a shorter text, so a three-byte document compares unequal to a
    // four-byte prefix instead of being read past its end.
    return text.substr(0, prefix.size()) == prefix;
}

// The lead bytes of an encoding that keeps ASCII's meaning, by its
// upper-case name; nothing for any other.
const LeadBytes* leadBytesOf(std::string_view name)
{
    static constexpr std::string_view plain[] = {"UTF-8", "UTF8", "US-ASCII", "ASCII", "GB2312", "TIS-620", "TIS620",
                                                 "VISCII", "CP437", "IBM437", "CP850", "IBM850", "CP852", "IBM852",
                                                 "CP866", "IBM866", "CP874", "WINDOWS-874", "EUCJP", "EUCKR"};
    // Matched by prefix: ISO-8859-15 and WINDOWS-1252 belong here, while WINDOWS-874 needs its own
    // entry above. EUC needs no lead bytes, because its trailing bytes are 0x80 or higher and
    // never look like ASCII.
    static constexpr std::string_view plainFamilies[] = {"ISO-8859-", "ISO8859-", "ISO_8859-", "ISO-LATIN-", "LATIN",
                                                         "WINDOWS-125", "CP125", "KOI8-", "EUC-", "MAC"};
    static constexpr std::string_view shiftJIS[] = {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "MS_KANJI", "CSSHIFTJIS", "CP932",
                                                    "WINDOWS-31J"};
    // A four-byte GB18030 character passes as two pairs, since its third byte lies in the lead
    // range too.
    static constexpr std::string_view doubleByte[] = {"BIG5", "BIG-5", "BIG5-HKSCS", "BIG5HKSCS", "CP950",
                                                      "GBK", "CP936", "GB18030", "UHC", "CP949"};
    for (std::string_view known : plain) {
        if (name == known)
            return &shape::noLeads;
    }
    for (std::string_view family : plainFamilies) {
        if (hasPrefix(name, family))
            return &shape::noLeads;
    }
    for (std::string_view known : shiftJIS) {
        if (name == known)
            return &shape::shiftJISLeads;
    }
    for (std::string_view known : doubleByte) {
        if (name == known)
            return &shape::doubleByteLeads;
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
    // Skips the 8 letters of "encoding" and any spaces. A declaration that breaks off before the
    // opening quote counts as UTF-8.
    at = declaration.find_first_not_of(" \t\r\n", at + 8);
    if (at == std::string_view::npos || declaration[at] != '=')
        return "UTF-8";
    at = declaration.find_first_not_of(" \t\r\n", at + 1);
    if (at == std::string_view::npos || !shape::isQuote(static_cast<unsigned char>(declaration[at])))
        return "UTF-8";
    const std::size_t end = declaration.find(declaration[at], at + 1);
    // Without a closing quote the name runs to the end of the declaration.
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
    // These come before the two-byte marks: FF FE 00 00 also begins with FF FE and would pass for
    // UTF-16. The sv suffix keeps the zero bytes, where a plain literal would end at the first
    // one.
    if (startsWith("\0\0\0<"sv) || startsWith("<\0\0\0"sv) || startsWith("\0\0<\0"sv) || startsWith("\0<\0\0"sv)
        || startsWith("\0\0\xFE\xFF"sv) || startsWith("\xFF\xFE\0\0"sv))
        return {refusal("UCS-4 documents are not supported")};
    if (startsWith("\x4C\x6F\xA7\x94"sv))
        return {refusal("EBCDIC documents are not supported")};
    // The start counts units, not bytes: the UTF-16 mark is one unit, the UTF-8 mark below is
    // three.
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
