#include "agent/feedurls.h"
#include "agent/rssdappcontroller.h"
#include "agent/tnexceptionhandler.h"
#include "platform/application.h"

#include <memory>

int main(int argc, char** argv)
{
    RSSDFeedURLs = feedURLsFromArguments(argc, argv);
    RSSDForceRefresh = forceFromArguments(argc, argv);
    TNExceptionHandler::install();
    return platform::applicationMain(argc, argv, [] { return std::make_unique<RSSDAppController>(); });
}
