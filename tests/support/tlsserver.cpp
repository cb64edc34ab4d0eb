/*
 * Makes short-lived X.509 identities and performs TLS handshakes with them on loopback.
 * makeIdentity signs a certificate with its own key or an issuer's, and verdictTrusting tells how
 * verification ends when a given certificate is the trust anchor. A TLSServer listens on a port
 * the system picks and runs one thread that takes clients one after another, finishes or fails
 * each handshake and hangs up without exchanging application data. Each wait also watches a pipe,
 * through which the destructor ends the thread.
 */
#include "support/tlsserver.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace tlstest {

namespace {

using Extension = std::unique_ptr<X509_EXTENSION, Releaser<X509_EXTENSION_free>>;
using Store = std::unique_ptr<X509_STORE, Releaser<X509_STORE_free>>;
using StoreContext = std::unique_ptr<X509_STORE_CTX, Releaser<X509_STORE_CTX_free>>;

void require(bool condition, const std::string& what)
{
    if (!condition) {
        // Takes the earliest queued error for the message and drops the rest, so they cannot turn
        // up in a later failure.
        const unsigned long error = ERR_get_error();
        ERR_clear_error();
        throw std::runtime_error(what + (error ? ": " + std::string(ERR_reason_error_string(error)) : ""));
    }
}

void addExtension(X509* certificate, X509V3_CTX& context, int nid, const char* value)
{
    const Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    // X509_add_ext appends a copy (-1 means at the end), so the extension made here is still freed
    // by its own holder.
    require(extension && X509_add_ext(certificate, extension.get(), -1) == 1, "cannot add a certificate extension");
}

Descriptor listenOnLoopback(int& port)
{
    Descriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in address is still 0, so bind lets the system choose a free one and getsockname
    // writes the choice back into address.
    const bool listening = listener && ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), length) == 0
                           && ::listen(listener.get(), 8) == 0
                           && ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (!listening)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    port = ntohs(address.sin_port);
    return listener;
}

} // namespace

Descriptor::~Descriptor()
{
    if (_descriptor >= 0)
        ::close(_descriptor);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept
{
    // Self-assignment has to be skipped, or the descriptor would be closed and its stale number
    // kept.
    if (this != &other) {
        if (_descriptor >= 0)
            ::close(_descriptor);
        _descriptor = std::exchange(other._descriptor, -1);
    }
    return *this;
}

Identity makeIdentity(const std::string& commonName, Validity validity, const Identity* issuer, bool authority)
{
    // Serial numbers differ, as a client may remember certificates by issuer and serial.
    static std::atomic<long> serial {1};

    Identity identity {Key(EVP_EC_gen("P-256")), Certificate(X509_new())};
    X509* certificate = identity.certificate.get();
    require(identity.key && certificate, "cannot make a key and a certificate");
    const Identity& signer = issuer ? *issuer : identity;
    const auto* name = reinterpret_cast<const unsigned char*>(commonName.c_str());
    // The order matters: a self-signed certificate copies its issuer name from its own subject,
    // which must be filled in first. The validity offsets are taken as seconds from now, so a
    // negative one lies in the past.
    require(X509_set_version(certificate, X509_VERSION_3) == 1
            && ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial++) == 1
            && X509_gmtime_adj(X509_getm_notBefore(certificate), validity.notBefore.count())
            && X509_gmtime_adj(X509_getm_notAfter(certificate), validity.notAfter.count())
            && X509_set_pubkey(certificate, identity.key.get()) == 1
            && X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC, name, -1, -1, 0) == 1
            && X509_set_issuer_name(certificate, X509_get_subject_name(signer.certificate.get())) == 1,
        "cannot fill in a certificate");

    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, signer.certificate.get(), certificate, nullptr, nullptr, 0);
    addExtension(certificate, context, NID_basic_constraints, authority ? "critical,CA:TRUE" : "critical,CA:FALSE");
    // Clients connect by address, as url() gives it, so the certificate has to name the IP address
    // and not only a common name.
    if (!authority)
        addExtension(certificate, context, NID_subject_alt_name, "IP:127.0.0.1");
    // Comes last because the signature covers the extensions too. X509_sign returns the
    // signature's length, hence the comparison with 0.
    require(X509_sign(certificate, signer.key.get(), EVP_sha256()) > 0, "cannot sign a certificate");
    return identity;
}

std::string verdictTrusting(const Identity& anchor, const Identity& identity)
{
    const Store store(X509_STORE_new());
    const StoreContext context(X509_STORE_CTX_new());
    require(store && context && X509_STORE_add_cert(store.get(), anchor.certificate.get()) == 1
            && X509_STORE_CTX_init(context.get(), store.get(), identity.certificate.get(), nullptr) == 1,
        "cannot verify a certificate");
    // The return value is not needed: the context keeps the outcome, which reads "ok" for a
    // trusted certificate and otherwise gives the reason.
    X509_verify_cert(context.get());
    ERR_clear_error();
    return X509_verify_cert_error_string(X509_STORE_CTX_get_error(context.get()));
}

TLSServer::TLSServer(const Identity& identity)
    : _context(SSL_CTX_new(TLS_server_method()))
    , _listener(listenOnLoopback(_port))
{
    require(_context && SSL_CTX_use_certificate(_context.get(), identity.certificate.get()) == 1
            && SSL_CTX_use_PrivateKey(_context.get(), identity.key.get()) == 1,
        "cannot make a TLS server context");
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    _stopReader = Descriptor(ends[0]);
    _stopWriter = Descriptor(ends[1]);
    // Started last, since serve() uses the context, the listener and the pipe at once.
    _thread = std::thread([this] { serve(); });
}

TLSServer::~TLSServer()
{
    // Nobody reads this byte, so the pipe stays readable and every later wait fails as well. That
    // ends a handshake in progress and then the accept loop, and join returns.
    [[maybe_unused]] const ssize_t written = ::write(_stopWriter.get(), "x", 1);
    _thread.join();
}

std::string TLSServer::url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(_port) + path;
}

void TLSServer::serve()
{
    // A client that hung up must fail a write, not end the test.
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    // The mask applies to this thread alone; a write to a closed connection then fails with EPIPE.
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);

    while (waitFor(_listener.get(), POLLIN)) {
        // Non-blocking, so that SSL_accept returns instead of waiting inside a read where the stop
        // pipe could not interrupt it.
        const Descriptor client(::accept4(_listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (client)
            handshake(client);
    }
}

void TLSServer::handshake(const Descriptor& client)
{
    const Connection connection(SSL_new(_context.get()));
    if (connection && SSL_set_fd(connection.get(), client.get()) == 1) {
        for (;;) {
            const int result = SSL_accept(connection.get());
            const int error = SSL_get_error(connection.get(), result);
            // Goes round only while OpenSSL wants more traffic. With a silent client, SSL_accept
            // reports WANT_READ and waitFor sleeps until data or a stop arrives; success, any
            // other error or a stop leaves the loop.
            if (result == 1 || (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                || !waitFor(client.get(), error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT))
                break;
        }
    }
    // The client's alert leaves its reason in this thread's queue.
    ERR_clear_error();
}

bool TLSServer::waitFor(int descriptor, short events) const
{
    pollfd watched[] = {{descriptor, events, 0}, {_stopReader.get(), POLLIN, 0}};
    // No timeout, so the sleep lasts until one of the two descriptors is ready; a signal merely
    // restarts it.
    while (::poll(watched, 2, -1) < 0) {
        if (errno != EINTR)
            return false;
    }
    // A stop wins even if the watched descriptor is ready too. An error on that descriptor still
    // gives true, and the caller's next call on it reports the failure.
    return !(watched[1].revents & POLLIN);
}

} // namespace tlstest
