#include "platform/system/application.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct Observations {
    bool applicationExistedAtCreation = false;
    int launches = 0;
    int loopLevelAtLaunch = 0;
    bool applicationExistedAtDestruction = false;
};

class RecordingDelegate : public platform::ApplicationDelegate {
public:
    RecordingDelegate(Observations& seen, int status, bool terminateAtCreation)
        : _seen(seen)
        , _status(status)
    {
        _seen.applicationExistedAtCreation = QCoreApplication::instance() != nullptr;
        if (terminateAtCreation)
            platform::terminateApplication(_status);
    }

    ~RecordingDelegate() override { _seen.applicationExistedAtDestruction = QCoreApplication::instance() != nullptr; }

    void applicationDidFinishLaunching() override
    {
        ++_seen.launches;
        _seen.loopLevelAtLaunch = QThread::currentThread()->loopLevel();
        // Let the loop go round twice before ending it, so a launch callback
        // delivered more than once would be seen.
        const int status = _status;
        QTimer::singleShot(0, [status] { QTimer::singleShot(0, [status] { platform::terminateApplication(status); }); });
    }

private:
    Observations& _seen;
    int _status;
};

TEST(ApplicationMain, LaunchesOnceInsideTheLoopAndReturnsTheTerminationStatus)
{
    struct Case {
        const char* name;
        int status;
        bool terminateAtCreation;
    };
    const Case cases[] = {
        {"status 0", 0, false},
        {"status 7", 7, false},
        {"terminated before the loop runs", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Observations seen;
        char programName[] = "application_test";
        char* argv[] = {programName, nullptr};
        const int status = platform::applicationMain(1, argv, [&] {
            return std::make_unique<RecordingDelegate>(seen, c.status, c.terminateAtCreation);
        });
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(seen.applicationExistedAtCreation);
        EXPECT_EQ(seen.launches, 1);
        EXPECT_EQ(seen.loopLevelAtLaunch, 1);
        EXPECT_TRUE(seen.applicationExistedAtDestruction);
        EXPECT_EQ(QCoreApplication::instance(), nullptr);
    }
}

} // namespace
