#pragma once

#include <QObject>

#include <initializer_list>

class QSocketNotifier;

namespace platform {

// Turns the given signals into calls on the event loop: the handler only
// writes the signal's number into a pipe, and `received` is emitted from the
// loop, where anything may be done. The handlers stay installed, so a signal
// that comes again while the program ends is heard, not fatal. One watcher
// per process.
class SignalWatcher : public QObject {
    Q_OBJECT

public:
    SignalWatcher(std::initializer_list<int> numbers, QObject* parent = nullptr);
    ~SignalWatcher() override;

signals:
    void received(int signal);

private:
    void readPending();

    QSocketNotifier* _notifier = nullptr;
};

} // namespace platform
