#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace platform {

class NotificationReceiver;

// Where notices between processes travel: the D-Bus session bus. A post is
// a signal sent to no one in particular, from this object path and
// interface, named after the notification; the user information is its one
// `a{sv}` argument, and a notice without user information has no argument.
inline constexpr const char* distributedNotificationPath = "/org/corvane/DistributedNotification";
inline constexpr const char* distributedNotificationInterface = "org.corvane.DistributedNotification";

// Posts notices to every process on the session bus. Our notices never carry
// a sender object, so the posting calls take none. Posts need the
// application object (QCoreApplication) to exist. Without a session bus a
// post does nothing, quietly: announcing is never worth failing for.
class DistributedNotificationCenter {
public:
    static DistributedNotificationCenter& defaultCenter();

    // The name must be a D-Bus member name: letters, digits, underscores.
    void postNotificationNameObjectUserInfo(const QString& name, const QVariantMap& userInfo);
    void postNotificationNameObject(const QString& name);

    // Returns once every notice posted before has left the process and
    // reached the bus daemon, so a program may exit right after. Without a
    // bus, or when the daemon does not answer within a few seconds, it
    // returns anyway.
    void flush();

private:
    DistributedNotificationCenter() = default;
};

// Hears the notices on the session bus, from every process (this one
// included), for as long as it lives. Once constructed it hears every notice
// posted after, so a program may subscribe and then start the poster.
// Signals come from the thread that owns the observer's event loop.
class DistributedNotificationObserver : public QObject {
    Q_OBJECT

public:
    explicit DistributedNotificationObserver(QObject* parent = nullptr);
    ~DistributedNotificationObserver() override;

    // False when there is no session bus to listen on.
    bool isListening() const;

signals:
    // The user information is empty for a notice that carries none.
    void notificationReceived(const QString& name, const QVariantMap& userInfo);

private:
    std::unique_ptr<NotificationReceiver> _receiver;
};

} // namespace platform
