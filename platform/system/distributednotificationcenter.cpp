#include "distributednotificationcenter.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>

namespace platform {

namespace {

// Long enough for a loaded daemon, short enough that a wedged one does not
// keep a finished program alive for long.
constexpr int roundTripTimeout = 5000;

void post(const QDBusMessage& signal)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.send(signal);
}

// The daemon handles a connection's messages in order, so once it answers
// a call, everything sent before has been routed to its receivers and every
// match rule added before is in force.
void roundTripToDaemon(QDBusConnection& bus)
{
    if (!bus.isConnected())
        return;
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    bus.call(ping, QDBus::Block, roundTripTimeout);
}

} // namespace

DistributedNotificationCenter& DistributedNotificationCenter::defaultCenter()
{
    static DistributedNotificationCenter center;
    return center;
}

void DistributedNotificationCenter::postNotificationNameObjectUserInfo(const QString& name, const QVariantMap& userInfo)
{
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1StringView(distributedNotificationPath),
                                                     QLatin1StringView(distributedNotificationInterface), name);
    signal << userInfo;
    post(signal);
}

void DistributedNotificationCenter::postNotificationNameObject(const QString& name)
{
    post(QDBusMessage::createSignal(QLatin1StringView(distributedNotificationPath),
                                    QLatin1StringView(distributedNotificationInterface), name));
}

void DistributedNotificationCenter::flush()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    roundTripToDaemon(bus);
}

// QtDBus delivers to named slots only, so the observer keeps a small
// QObject for it.
class NotificationReceiver : public QObject {
    Q_OBJECT

public:
    explicit NotificationReceiver(DistributedNotificationObserver& observer)
        : _observer(observer)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // An empty member name matches every notice of the interface.
        _listening = bus.connect(QString(), QLatin1StringView(distributedNotificationPath),
                                 QLatin1StringView(distributedNotificationInterface), QString(), this,
                                 SLOT(receive(QDBusMessage)));
        if (_listening)
            roundTripToDaemon(bus);
    }

    ~NotificationReceiver() override
    {
        if (_listening)
            QDBusConnection::sessionBus().disconnect(QString(), QLatin1StringView(distributedNotificationPath),
                                                     QLatin1StringView(distributedNotificationInterface), QString(),
                                                     this, SLOT(receive(QDBusMessage)));
    }

    bool isListening() const { return _listening; }

private slots:
    void receive(const QDBusMessage& message)
    {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.isEmpty()) {
            emit _observer.notificationReceived(message.member(), QVariantMap());
            return;
        }
        // Anything but one a{sv} is not a notice of ours.
        if (arguments.size() != 1 || message.signature() != QLatin1StringView("a{sv}"))
            return;
        emit _observer.notificationReceived(message.member(),
                                            qdbus_cast<QVariantMap>(arguments.front().value<QDBusArgument>()));
    }

private:
    DistributedNotificationObserver& _observer;
    bool _listening = false;
};

DistributedNotificationObserver::DistributedNotificationObserver(QObject* parent)
    : QObject(parent)
    , _receiver(std::make_unique<NotificationReceiver>(*this))
{
}

DistributedNotificationObserver::~DistributedNotificationObserver() = default;

bool DistributedNotificationObserver::isListening() const
{
    return _receiver->isListening();
}

} // namespace platform

#include "distributednotificationcenter.moc"
