/*
 * Drives libcurl transfers from Qt events. libcurl names the sockets and the timeout it wants
 * watched through two callbacks, which only adjust notifiers and a timer; when one of these fires,
 * act hands the event to libcurl, and deliver then calls the transfers that asked for attention or
 * ended. Transfers are thus called after libcurl has returned, when handles may be added and
 * removed. A CurlTransfer is held by plain pointer, so its owner must call remove before it is
 * destroyed.
 */
#include "platform/net/curlmulti.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <mutex>
#include <stdexcept>

namespace platform {

namespace {

// Becomes null when the application deletes its child, so shared() makes a new one for a later
// application instead of using a dangling pointer.
QPointer<CurlMulti> sharedMulti;

void retire(QSocketNotifier* notifier)
{
    if (!notifier)
        return;
    // Possibly inside its own activation: disable now, delete once it is over.
    notifier->setEnabled(false);
    notifier->deleteLater();
}

} // namespace

CurlMulti& CurlMulti::shared()
{
    if (!sharedMulti) {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            throw std::logic_error("downloads need a QCoreApplication");
        if (QThread::currentThread() != application->thread())
            throw std::logic_error("downloads run on the main thread");
        sharedMulti = new CurlMulti(application);
    }
    return *sharedMulti;
}

CurlMulti::CurlMulti(QObject* parent)
    : QObject(parent)
{
    static std::once_flag initialized;
    std::call_once(initialized, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    _multi = curl_multi_init();
    if (!_multi)
        throw std::runtime_error("cannot make a libcurl multi handle");
    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });

    curl_multi_setopt(_multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::socketCallback);
    curl_multi_setopt(_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(_multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::timerCallback);
    curl_multi_setopt(_multi, CURLMOPT_TIMERDATA, this);
}

// libcurl may call the socket and timer callbacks while handles are removed and the multi handle
// is cleaned up; _watches and _timer still exist then, since members and child objects go only
// after this body.
CurlMulti::~CurlMulti()
{
    // The transfers still running are orphaned: they never call back.
    for (const auto& [easy, transfer] : _transfers)
        curl_multi_remove_handle(_multi, easy);
    _transfers.clear();
    _attention.clear();
    curl_multi_cleanup(_multi);
}

bool CurlMulti::add(CURL* easy, CurlTransfer& transfer)
{
    if (curl_multi_add_handle(_multi, easy) != CURLM_OK)
        return false;
    _transfers[easy] = &transfer;
    return true;
}

// Erasing first tells whether the transfer still runs: deliver has already dropped an ended one
// from _transfers and from the multi handle. Its queued requests, repeated ones included, go in
// either case.
void CurlMulti::remove(CURL* easy, CurlTransfer& transfer)
{
    std::erase(_attention, &transfer);
    if (_transfers.erase(easy))
        curl_multi_remove_handle(_multi, easy);
}

void CurlMulti::requestAttention(CurlTransfer& transfer)
{
    _attention.push_back(&transfer);
}

int CurlMulti::socketCallback(CURL*, curl_socket_t socket, int what, void* self, void*)
{
    static_cast<CurlMulti*>(self)->watch(socket, what);
    return 0;
}

int CurlMulti::timerCallback(CURLM*, long timeoutMs, void* self)
{
    QTimer* timer = static_cast<CurlMulti*>(self)->_timer;
    // A negative timeout means no timer is wanted. Zero still goes through the event loop, so
    // libcurl is not entered again from its own callback; the cap keeps a 64-bit long from
    // overflowing QTimer's int.
    if (timeoutMs < 0)
        timer->stop();
    else
        timer->start(static_cast<int>(std::min<long>(timeoutMs, INT_MAX)));
    return 0;
}

void CurlMulti::watch(curl_socket_t socket, int what)
{
    if (what == CURL_POLL_REMOVE) {
        const auto found = _watches.find(socket);
        if (found != _watches.end()) {
            retire(found->second.read);
            retire(found->second.write);
            _watches.erase(found);
        }
        return;
    }

    // Both notifiers are made once per socket and then only switched: CURL_POLL_INOUT enables
    // both, CURL_POLL_OUT leaves just the write one on.
    Watch& watch = _watches[socket];
    const auto notifier = [this, socket](QSocketNotifier::Type type, int events) {
        auto* made = new QSocketNotifier(socket, type, this);
        connect(made, &QSocketNotifier::activated, this, [this, socket, events] { act(socket, events); });
        return made;
    };
    if (!watch.read)
        watch.read = notifier(QSocketNotifier::Read, CURL_CSELECT_IN);
    if (!watch.write)
        watch.write = notifier(QSocketNotifier::Write, CURL_CSELECT_OUT);
    watch.read->setEnabled(what & CURL_POLL_IN);
    watch.write->setEnabled(what & CURL_POLL_OUT);
}

void CurlMulti::act(curl_socket_t socket, int events)
{
    int running = 0;
    curl_multi_socket_action(_multi, socket, events, &running);
    deliver();
}

void CurlMulti::deliver()
{
    // Transfers are called one at a time: what arrives while one is being
    // called (from a nested event loop) waits for the round in progress.
    if (_delivering)
        return;
    _delivering = true;
    // Clears the flag also when a transfer's call throws; otherwise no later round would deliver.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset {_delivering};

    for (;;) {
        // Before the ends, so a transfer hears about its first data before
        // it hears that it is over.
        if (!_attention.empty()) {
            CurlTransfer* transfer = _attention.front();
            _attention.pop_front();
            transfer->curlTransferNeedsAttention();
            continue;
        }
        int queued = 0;
        const CURLMsg* message = curl_multi_info_read(_multi, &queued);
        if (!message)
            break;
        if (message->msg != CURLMSG_DONE)
            continue;
        // Copied out now, because the message does not outlive curl_multi_remove_handle.
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        const auto found = _transfers.find(easy);
        if (found == _transfers.end())
            continue;
        CurlTransfer* transfer = found->second;
        _transfers.erase(found);
        // Out of the multi handle first: the transfer's owner may destroy it,
        // or start another, from the call.
        curl_multi_remove_handle(_multi, easy);
        transfer->curlTransferDidEnd(result);
    }
}

} // namespace platform
