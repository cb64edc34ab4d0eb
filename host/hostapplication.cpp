/*
 * Looks up the shelf that owns an event's receiver through the window, and hands that shelf back
 * to the window when handling throws.
 */
#include "host/hostapplication.h"

#include "host/hostwindow.h"
#include "host/shelfloader.h"
#include "platform/system/tnexceptionhandler.h"

#include <QEvent>
#include <QMetaEnum>
#include <QThread>

namespace {

QString eventName(QEvent::Type type)
{
    const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return key ? QString::fromLatin1(key) : QString::number(type);
}

} // namespace

HostApplication::HostApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool HostApplication::notify(QObject* receiver, QEvent* event)
{
    // The shelves live on the main thread, as does the window's list of them.
    LoadedShelf* shelf =
        QThread::currentThread() == thread() && _window ? _window->shelfOwning(receiver) : nullptr;
    if (!shelf)
        return QApplication::notify(receiver, event);
    // Stays in force in the catch block too, so work done while failing is still under the shelf's
    // name.
    const CurrentPlugIn inPlugIn(shelf->plugInName());
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const QString reason = thrownReason(QStringLiteral("handling a %1 event").arg(eventName(event->type())));
        // The window may have gone while the event was handled, and `shelf` with it.
        if (_window)
            _window->shelfFailed(*shelf, reason);
        return false;
    }
}
