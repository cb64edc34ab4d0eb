// feedserver --root DIR [--port N] [--port-file FILE]
// Serves DIR on 127.0.0.1 (see feedserver.h for the paths) until SIGINT or
// SIGTERM.

#include "feedserver.h"

#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

namespace {

int usage()
{
    std::cerr << "usage: feedserver --root DIR [--port N] [--port-file FILE]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string root;
    std::string portFile;
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return usage();
        const std::string value = argv[++i];
        if (option == "--root") {
            root = value;
        } else if (option == "--port-file") {
            portFile = value;
        } else if (option == "--port") {
            try {
                size_t used = 0;
                port = std::stoi(value, &used);
                if (used != value.size() || port < 0 || port > 65535)
                    return usage();
            } catch (const std::exception&) {
                return usage();
            }
        } else {
            return usage();
        }
    }
    if (root.empty())
        return usage();

    // Blocked before the server's threads exist, so they inherit the mask and
    // sigwait below receives the signal.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    feedserver::FeedServer server(root);
    if (!server.start(port)) {
        std::cerr << "feedserver: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    if (!portFile.empty()) {
        // Written whole under another name first, so a reader never sees half.
        const std::string partial = portFile + ".partial";
        std::ofstream(partial) << server.port() << "\n";
        if (std::rename(partial.c_str(), portFile.c_str()) != 0) {
            std::cerr << "feedserver: cannot write " << portFile << ": " << std::strerror(errno) << "\n";
            return 1;
        }
    }
    std::cout << "listening on " << server.url("") << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    return 0;
}
