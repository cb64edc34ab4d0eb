/*
 * Converts bytes to UTF-8 with iconv, piece by piece through a fixed buffer, and goes on after
 * bytes that cannot be converted.
 */
#include "bookmarkimport/textencoding.h"

#include <cerrno>

#include <iconv.h>

namespace bookmarkimport {

namespace {

// Owns one iconv handle; a copy would close it twice.
class Converter {
public:
    explicit Converter(const std::string& charset)
        : _handle(iconv_open("UTF-8", charset.c_str()))
    {
    }
    ~Converter()
    {
        if (isValid())
            iconv_close(_handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool isValid() const { return _handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t handle() const { return _handle; }

private:
    iconv_t _handle;
};

} // namespace

std::optional<std::string> convertToUtf8(std::string_view bytes, const std::string& charset)
{
    Converter converter(charset);
    if (!converter.isValid())
        return std::nullopt;
    std::string text;
    char buffer[65536];
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t done = iconv(converter.handle(), &in, &inLeft, &out, &outLeft);
        // Kept at once, since the append below may change errno. Output made before a failure is
        // still in the buffer, so it is appended in either case.
        const int why = errno;
        text.append(buffer, static_cast<size_t>(out - buffer));
        // E2BIG only means that the buffer is full: the next round goes on from `in` with an empty
        // one.
        if (done != static_cast<size_t>(-1) || why == E2BIG)
            continue;
        // A byte the set lacks, or a character cut off by the end.
        text.append("\xEF\xBF\xBD");
        // Skips one byte and tries again: read as UTF-8, the bytes 61 FF 62 become “a”, U+FFFD,
        // “b”.
        ++in;
        --inLeft;
    }
    return text;
}

} // namespace bookmarkimport
