#pragma once

#include <QCoreApplication>

namespace rssctl {

// The event loop that downloads and the session bus need, for the commands
// that use them; rssctl's own arguments are no business of Qt's.
class CommandApplication {
public:
    CommandApplication() : _application(_argc, _argv) {}
    CommandApplication(const CommandApplication&) = delete;
    CommandApplication& operator=(const CommandApplication&) = delete;

    QCoreApplication& application() { return _application; }

private:
    int _argc = 1;
    char _name[7] = "rssctl";
    char* _argv[2] = {_name, nullptr};
    QCoreApplication _application;
};

} // namespace rssctl
