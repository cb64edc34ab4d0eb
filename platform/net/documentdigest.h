#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>

namespace platform {

// The SHA-256 digest of a document fed to it piece by piece, as 64 lowercase
// hexadecimal digits. OpenSSL's code uses the processor's SHA instructions
// where there are some: about three times as fast here as Qt's BLAKE2b,
// which counts on a refresh that downloads every document again.
class DocumentDigest {
public:
    DocumentDigest();

    void add(const char* data, std::size_t size);
    // The digest of everything added; the digest starts anew afterwards.
    std::string finish();

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> _context;
};

} // namespace platform
