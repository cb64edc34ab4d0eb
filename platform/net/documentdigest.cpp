/*
 * Computes SHA-256 over data added in pieces, with one OpenSSL context kept for the object's life
 * and reused for one document after another.
 */
#include "platform/net/documentdigest.h"

#include <stdexcept>

namespace platform {

DocumentDigest::DocumentDigest()
    : _context(EVP_MD_CTX_new(), &EVP_MD_CTX_free)
{
    if (!_context || EVP_DigestInit_ex(_context.get(), EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

void DocumentDigest::add(const char* data, std::size_t size)
{
    EVP_DigestUpdate(_context.get(), data, size);
}

std::string DocumentDigest::finish()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(_context.get(), digest, &length);
    // A finalised context takes no more data until it is initialised again.
    EVP_DigestInit_ex(_context.get(), EVP_sha256(), nullptr);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0xa5 gives "a5".
        text.push_back(digits[digest[i] >> 4]);
        text.push_back(digits[digest[i] & 0xf]);
    }
    return text;
}

} // namespace platform
