#pragma once

// Certificates made at run time and a TLS server on 127.0.0.1 that presents
// one, for tests of what a client makes of a server it cannot trust.

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace tlstest {

template <auto release>
struct Releaser {
    template <typename T>
    void operator()(T* object) const
    {
        release(object);
    }
};

using Key = std::unique_ptr<EVP_PKEY, Releaser<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Releaser<X509_free>>;
using Context = std::unique_ptr<SSL_CTX, Releaser<SSL_CTX_free>>;
using Connection = std::unique_ptr<SSL, Releaser<SSL_free>>;

// An open file descriptor, closed when the object goes.
class Descriptor {
public:
    explicit Descriptor(int descriptor = -1)
        : _descriptor(descriptor)
    {
    }
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept
        : _descriptor(std::exchange(other._descriptor, -1))
    {
    }
    Descriptor& operator=(Descriptor&& other) noexcept;

    int get() const { return _descriptor; }
    explicit operator bool() const { return _descriptor >= 0; }

private:
    int _descriptor;
};

// A P-256 key and its certificate.
struct Identity {
    Key key;
    Certificate certificate;
};

// When the certificate is valid, from now: notAfter in the past makes an
// expired one.
struct Validity {
    std::chrono::seconds notBefore {-3600};
    std::chrono::seconds notAfter {3600};
};

// Signed by its own key, or by `issuer` when given. An identity made with
// `authority` may sign others; any other names 127.0.0.1 as its address, so
// that trust is a client's only objection. Throws std::runtime_error when
// OpenSSL fails.
Identity makeIdentity(const std::string& commonName, Validity validity, const Identity* issuer = nullptr,
    bool authority = false);

// What OpenSSL says of `identity` to a client that trusts `anchor`, in the
// words of X509_verify_cert_error_string ("ok" when nothing is wrong).
std::string verdictTrusting(const Identity& anchor, const Identity& identity);

// Accepts connections on 127.0.0.1 from a thread of its own, one at a time,
// and performs the server side of the TLS handshake with `identity`; then
// closes the connection. A client that gives up on the certificate ends the
// handshake itself.
class TLSServer {
public:
    // Throws std::runtime_error when it cannot listen or use the identity.
    explicit TLSServer(const Identity& identity);
    // Stops the thread, ending a handshake in progress.
    ~TLSServer();
    TLSServer(const TLSServer&) = delete;
    TLSServer& operator=(const TLSServer&) = delete;

    int port() const { return _port; }
    // "https://127.0.0.1:<port>" followed by path.
    std::string url(const std::string& path) const;

private:
    void serve();
    void handshake(const Descriptor& client);
    // Waits until `descriptor` is ready for `events`; false when told to stop.
    bool waitFor(int descriptor, short events) const;

    Context _context;
    // Before the listener, which sets it.
    int _port = 0;
    Descriptor _listener;
    Descriptor _stopReader;
    Descriptor _stopWriter;
    std::thread _thread;
};

} // namespace tlstest
