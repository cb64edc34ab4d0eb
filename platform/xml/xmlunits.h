#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// A document's code units as the shape scan reads them: markup is ASCII in
// every encoding it reads, so a unit is compared with ASCII characters.
namespace platform::shape {

inline bool isSpace(unsigned c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline bool isQuote(unsigned c)
{
    return c == '"' || c == '\'';
}

// In a double-byte encoding a lead byte takes the next byte with it, and
// that byte may look like ASCII ("]" or a quote): the two are one unit.
using LeadBytes = std::array<bool, 256>;

constexpr LeadBytes leadBytes(unsigned from, unsigned to, unsigned from2 = 1, unsigned to2 = 0)
{
    LeadBytes leads {};
    for (unsigned b = 0; b < 256; ++b)
        leads[b] = (b >= from && b <= to) || (b >= from2 && b <= to2);
    return leads;
}

inline constexpr LeadBytes noLeads = leadBytes(1, 0);
inline constexpr LeadBytes shiftJISLeads = leadBytes(0x81, 0x9F, 0xE0, 0xFC);
inline constexpr LeadBytes doubleByteLeads = leadBytes(0x81, 0xFE); // Big5, GBK, GB18030, UHC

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

} // namespace platform::shape
