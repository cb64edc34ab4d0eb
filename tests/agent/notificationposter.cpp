// Posts one run's notices the way the agent does and leaves at once, with
// no teardown that could still push queued messages out:
//   notificationposter COUNT TITLE...
// start with COUNT, one progress notice per TITLE, then the end notice.
// Prints "listening=1" or "listening=0" first: whether an observer finds a
// session bus.
#include "agent/rssdnotifications.h"
#include "platform/system/distributednotificationcenter.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    {
        platform::DistributedNotificationObserver observer;
        std::printf("listening=%d\n", observer.isListening() ? 1 : 0);
        std::fflush(stdout);
    }
    RSSDPostFeedWillStartRefresh(argc > 1 ? std::atoi(argv[1]) : 0);
    QStringList done;
    for (int i = 2; i < argc; ++i) {
        done = QStringList{QString::fromUtf8(argv[i])};
        RSSDPostFeedProgressRefresh(i - 1, done);
    }
    RSSDPostFeedDidEndRefresh();
    _exit(0);
}
