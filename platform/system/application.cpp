#include "application.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace platform {

int applicationMain(int argc, char** argv, const ApplicationDelegateFactory& makeDelegate)
{
    // QCoreApplication keeps a reference to argc: it must outlive the object.
    int applicationArgc = argc;
    QCoreApplication application(applicationArgc, argv);

    std::unique_ptr<ApplicationDelegate> delegate = makeDelegate ? makeDelegate() : nullptr;
    if (delegate) {
        // Posted, not called: the callback must see a running loop, so that
        // whatever it starts (timers, network replies) gets served.
        ApplicationDelegate* launching = delegate.get();
        QMetaObject::invokeMethod(
            &application, [launching] { launching->applicationDidFinishLaunching(); },
            Qt::QueuedConnection);
    }
    const int status = application.exec();
    delegate.reset();
    return status;
}

void terminateApplication(int status)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    // QCoreApplication::exit is ignored while no loop runs; posting it makes
    // an early request count as well, and keeps it thread-safe.
    QMetaObject::invokeMethod(
        application, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
}

} // namespace platform
