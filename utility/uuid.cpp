/*
 * Draws 16 bytes from the kernel's random source, stamps the fixed bits over them and prints them
 * as hex.
 */
#include "uuid.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cerrno>
#include <system_error>
#include <sys/random.h>

std::string BKCreateUUID()
{
    std::array<std::uint8_t, 16> bytes;
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked, so each pass requests only the remainder.
    while (filled < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<std::size_t>(got);
    }
    // Only the high nibble is replaced: 0xAB becomes 0x4B.
    bytes[6] = (bytes[6] & 0x0F) | 0x40; // version 4
    bytes[8] = (bytes[8] & 0x3F) | 0x80; // RFC 4122 variant

    // 32 hex digits, 4 hyphens and the terminating null.
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7],
                  bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}
