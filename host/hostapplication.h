#pragma once

#include <QApplication>

class HostWindow;

// shelfhost's application. Qt hands the shelves their events, timers and
// queued calls through it: one that lands in a shelf runs under the shelf's
// name for a crash report, and an exception the shelf lets out ends here,
// the shelf taken out of the window, instead of unwinding through Qt's
// event loop and ending the program.
class HostApplication : public QApplication {
    Q_OBJECT

public:
    HostApplication(int& argc, char** argv);

    // The window whose shelves are watched, set by the window itself for as
    // long as it is whole; none: events pass as they are.
    HostWindow* window() const { return _window; }
    void setWindow(HostWindow* window) { _window = window; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    HostWindow* _window = nullptr;
};
