#include "agent/feedurls.h"
#include "agent/rssdappcontroller.h"
#include "platform/tnexceptionhandler.h"
#include "platform/application.h"

#include <csignal>
#include <malloc.h>
#include <memory>

int main(int argc, char** argv)
{
    // Every document is held whole for a moment; keeping freed memory for
    // the next one spares mapping and zeroing fresh pages for each.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    // Past a file-size limit, a write fails with EFBIG like any failed
    // write, instead of the signal killing the agent without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    RSSDFeedURLs = feedURLsFromArguments(argc, argv);
    RSSDForceRefresh = forceFromArguments(argc, argv);
    TNExceptionHandler::install();
    return platform::applicationMain(argc, argv, [] { return std::make_unique<RSSDAppController>(); });
}
