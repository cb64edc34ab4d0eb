#pragma once

// Inside the platform layer only: the one libcurl multi handle of the
// process, driven by the Qt event loop of the main thread.

#include <curl/curl.h>

#include <QObject>

#include <deque>
#include <unordered_map>

class QSocketNotifier;
class QTimer;

namespace platform {

// One easy handle as the multi handle sees it. Its calls come from the event
// loop, outside every libcurl call, so they may add and remove handles.
class CurlTransfer {
public:
    virtual ~CurlTransfer() = default;

    // Asked for with CurlMulti::requestAttention.
    virtual void curlTransferNeedsAttention() = 0;
    // The transfer is over and its handle already out of the multi handle.
    virtual void curlTransferDidEnd(CURLcode result) = 0;
};

class CurlMulti : public QObject {
public:
    // Made on first use as a child of the QCoreApplication, so it goes with
    // it. Throws std::logic_error when there is none.
    static CurlMulti& shared();

    ~CurlMulti() override;

    // The transfer runs from the next turn of the loop on.
    bool add(CURL* easy, CurlTransfer& transfer);
    // Ends the transfer without calling it again; also after it ended.
    void remove(CURL* easy, CurlTransfer& transfer);
    // Calls transfer.curlTransferNeedsAttention soon, outside libcurl; safe
    // from inside libcurl's callbacks, where handles cannot change.
    void requestAttention(CurlTransfer& transfer);

private:
    explicit CurlMulti(QObject* parent);

    static int socketCallback(CURL* easy, curl_socket_t socket, int what, void* self, void* socketData);
    static int timerCallback(CURLM* multi, long timeoutMs, void* self);

    void watch(curl_socket_t socket, int what);
    void act(curl_socket_t socket, int events);
    void deliver();

    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    CURLM* _multi = nullptr;
    QTimer* _timer = nullptr;
    std::unordered_map<curl_socket_t, Watch> _watches;
    std::unordered_map<CURL*, CurlTransfer*> _transfers;
    std::deque<CurlTransfer*> _attention;
    bool _delivering = false;
};

} // namespace platform
