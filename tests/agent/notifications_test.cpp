/*
 * Checks the refresh notices from three sides: as raw messages on a bus connection of the tests'
 * own, as dbus-monitor prints them, and as the project's observer delivers them. Separate poster
 * processes add the cases of a sender that exits at once and of a session without a bus. A D-Bus
 * signal is not kept for late subscribers, so each test has its listener ready before it posts.
 * The tests wait for the least number of messages they need and then compare the exact number.
 */
#include "agent/rssdnotifications.h"
#include "platform/system/distributednotificationcenter.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>

#include "support/qtapplication.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace {

using platform::distributedNotificationInterface;
using platform::distributedNotificationPath;

// Registered while statics are initialised, before the tests run. GoogleTest owns the environment
// and deletes it.
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// An observer that shares nothing with the code under test: its own bus
// connection and its own subscription, keeping the messages as they came.
class WireRecorder : public QObject {
    Q_OBJECT

public:
    // The random name yields a private connection; a fixed name would hand back one that already
    // exists under it.
    WireRecorder()
        : _bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QUuid::createUuid().toString()))
    {
        // Empty service, path and member match everything on the interface, so an unexpected
        // notice is recorded as well. SLOT looks the method up by its text, which needs the moc
        // output included at the end.
        EXPECT_TRUE(_bus.connect(QString(), QString(), QLatin1StringView(distributedNotificationInterface), QString(),
                                 this, SLOT(record(QDBusMessage))));
        // Makes sure the daemon has the match rule before anything is posted.
        _bus.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "GetId"));
    }
    // Qt keeps a named connection open after its last QDBusConnection object is gone, so it has to
    // be closed by name.
    ~WireRecorder() override { QDBusConnection::disconnectFromBus(_bus.name()); }

    // Returns at count or more. Callers that care about surplus messages check the size
    // themselves.
    bool waitForMessages(qsizetype count)
    {
        return waitUntil([&] { return messages.size() >= count; });
    }

    QList<QDBusMessage> messages;

private slots:
    void record(const QDBusMessage& message) { messages.append(message); }

private:
    QDBusConnection _bus;
};

// The user information as it is on the wire: each value with the Qt type
// QtDBus gives its D-Bus type ('i' reads as int, 'as' as QStringList; 'x',
// 'u' or 'av' would read as other types).
std::map<QString, QVariant> wireUserInfo(const QDBusMessage& message)
{
    // Expects a message whose first argument is the a{sv} map. The end notice carries no argument
    // and must not be passed in. QDBusArgument is a cursor, so the begin, read and end calls have
    // to follow the order of the data.
    std::map<QString, QVariant> entries;
    const QDBusArgument argument = message.arguments().value(0).value<QDBusArgument>();
    argument.beginMap();
    while (!argument.atEnd()) {
        QString key;
        QDBusVariant value;
        argument.beginMapEntry();
        argument >> key >> value;
        argument.endMapEntry();
        entries[key] = value.variant();
    }
    argument.endMap();
    return entries;
}

// Listeners in other programs match on these texts, so a changed value would cut them off without
// any compile error.
TEST(Notifications, NamesAreTheirOwnValues)
{
    EXPECT_STREQ(RSSDFeedWillStartRefresh, "RSSDFeedWillStartRefresh");
    EXPECT_STREQ(RSSDFeedProgressRefresh, "RSSDFeedProgressRefresh");
    EXPECT_STREQ(RSSDFeedDidEndRefresh, "RSSDFeedDidEndRefresh");
    EXPECT_STREQ(RSSDFeedRequestedCancelRefresh, "RSSDFeedRequestedCancelRefresh");
}

TEST(Notifications, TravelAsBroadcastSignalsWithTypedUserInformation)
{
    // Subscribes before the first post; a signal sent earlier would be lost to it.
    WireRecorder recorder;
    // The non-ASCII title shows that the text survives its way over the bus.
    QStringList titles{"Ünïcode News", "Second"};
    RSSDPostFeedWillStartRefresh(3);
    RSSDPostFeedProgressRefresh(2, titles);
    // The notice must keep the titles as they were at the post.
    titles[0] = "changed";
    titles.append("added");
    RSSDPostFeedDidEndRefresh();
    ASSERT_TRUE(recorder.waitForMessages(3));
    // The wait ends at three or more; this catches a surplus one that has already come.
    ASSERT_EQ(recorder.messages.size(), 3);

    struct Expected {
        const char* member;
        const char* signature;
    };
    const Expected expected[] = {
        {"RSSDFeedWillStartRefresh", "a{sv}"},
        {"RSSDFeedProgressRefresh", "a{sv}"},
        {"RSSDFeedDidEndRefresh", ""},
    };
    for (int i = 0; i < 3; ++i) {
        const QDBusMessage& message = recorder.messages[i];
        SCOPED_TRACE(expected[i].member);
        EXPECT_EQ(message.type(), QDBusMessage::SignalMessage);
        EXPECT_EQ(message.path(), distributedNotificationPath);
        EXPECT_EQ(message.interface(), distributedNotificationInterface);
        EXPECT_EQ(message.member(), expected[i].member);
        EXPECT_EQ(message.signature(), expected[i].signature);
        // An empty signature starts with the terminating zero, so the end notice must have no
        // argument at all, not an empty map.
        EXPECT_EQ(message.arguments().size(), expected[i].signature[0] ? 1 : 0);
    }

    const auto start = wireUserInfo(recorder.messages[0]);
    ASSERT_EQ(start.size(), 1u);
    ASSERT_TRUE(start.contains("count"));
    // The type is compared as well as the value, because toInt would also convert other integer
    // types and hide a changed wire type.
    EXPECT_EQ(start.at("count").metaType(), QMetaType::fromType<int>());
    EXPECT_EQ(start.at("count").toInt(), 3);

    const auto progress = wireUserInfo(recorder.messages[1]);
    ASSERT_EQ(progress.size(), 2u);
    ASSERT_TRUE(progress.contains("progress") && progress.contains("refreshedTitles"));
    EXPECT_EQ(progress.at("progress").metaType(), QMetaType::fromType<int>());
    EXPECT_EQ(progress.at("progress").toInt(), 2);
    EXPECT_EQ(progress.at("refreshedTitles").metaType(), QMetaType::fromType<QStringList>());
    EXPECT_EQ(progress.at("refreshedTitles").toStringList(), (QStringList{"Ünïcode News", "Second"}));
}

TEST(Notifications, ArriveInTheOrderPosted)
{
    WireRecorder recorder;
    // The start, 100 progress notices and the end make 102 messages. The start sits at index 0, so
    // the notice with progress i is found at index i.
    constexpr int notices = 100;
    RSSDPostFeedWillStartRefresh(notices);
    for (int i = 1; i <= notices; ++i)
        RSSDPostFeedProgressRefresh(i, {QString::number(i)});
    RSSDPostFeedDidEndRefresh();
    ASSERT_TRUE(recorder.waitForMessages(notices + 2));

    EXPECT_EQ(recorder.messages.front().member(), RSSDFeedWillStartRefresh);
    EXPECT_EQ(recorder.messages.back().member(), RSSDFeedDidEndRefresh);
    for (int i = 1; i <= notices; ++i) {
        ASSERT_EQ(recorder.messages[i].member(), RSSDFeedProgressRefresh);
        EXPECT_EQ(wireUserInfo(recorder.messages[i]).at("progress").toInt(), i);
    }
}

// dbus-monitor is the bus's own view: it shows the destination and the
// literal D-Bus types.
TEST(Notifications, DBusMonitorSeesTheExactWireForm)
{
    QProcess monitor;
    // The interface is spelled out here and not taken from the constant, so a change to the
    // constant does not go unnoticed.
    monitor.start("dbus-monitor", {"--session", "type='signal',interface='org.corvane.DistributedNotification'"});
    ASSERT_TRUE(monitor.waitForStarted());
    QString output;
    // The monitor subscribes on its own time: post a marker until it shows.
    ASSERT_TRUE(waitUntil([&] {
        // Posted anew in every round, since markers sent before the monitor's match rule exists
        // never show up. The flush sends each one out before the output is read.
        platform::DistributedNotificationCenter::defaultCenter().postNotificationNameObject("Marker");
        platform::DistributedNotificationCenter::defaultCenter().flush();
        monitor.waitForReadyRead(100);
        output += QString::fromUtf8(monitor.readAllStandardOutput());
        return output.contains("member=Marker");
    }));
    // Drops the markers seen so far. Some may still be on their way, which is why the blocks are
    // filtered by name below.
    output.clear();
    RSSDPostFeedWillStartRefresh(7);
    RSSDPostFeedProgressRefresh(1, {"Example News"});
    RSSDPostFeedDidEndRefresh();
    ASSERT_TRUE(waitUntil([&] {
        monitor.waitForReadyRead(100);
        // The output arrives in pieces that can end in the middle of a line, so the search runs
        // over all text gathered so far.
        output += QString::fromUtf8(monitor.readAllStandardOutput());
        // The end notice has no body, so once its header line shows, nothing needed is still to
        // come.
        return output.contains("member=RSSDFeedDidEndRefresh");
    }));
    monitor.kill();
    monitor.waitForFinished();

    // One block per message, its whitespace folded.
    std::map<QString, QString> bodies;
    // The monitor starts each message in the first column and indents its body, so a line break
    // followed by a non-space character separates two messages.
    for (const QString& block : output.split(QRegularExpression("\n(?=\\S)"), Qt::SkipEmptyParts)) {
        const QString header = block.section('\n', 0, 0);
        const QString member = QRegularExpression("member=(\\w+)").match(header).captured(1);
        // Leaves out late markers and whatever else the monitor prints.
        if (!member.startsWith("RSSD"))
            continue;
        // A null destination is what makes the signal a broadcast and not a message to one
        // receiver.
        EXPECT_TRUE(header.startsWith("signal ")) << header.toStdString();
        EXPECT_TRUE(header.contains("-> destination=(null destination)")) << header.toStdString();
        EXPECT_TRUE(header.contains("path=/org/corvane/DistributedNotification; "
                                    "interface=org.corvane.DistributedNotification;"))
            << header.toStdString();
        // The header has been checked and holds values that differ per run; only the body is kept,
        // on one line. A repeated member would overwrite its entry.
        bodies[member] = block.section('\n', 1).simplified();
    }
    ASSERT_EQ(bodies.size(), 3u) << output.toStdString();
    EXPECT_EQ(bodies["RSSDFeedWillStartRefresh"], R"(array [ dict entry( string "count" variant int32 7 ) ])");
    EXPECT_EQ(bodies["RSSDFeedProgressRefresh"],
              R"(array [ dict entry( string "progress" variant int32 1 ) )"
              R"(dict entry( string "refreshedTitles" variant array [ string "Example News" ] ) ])");
    EXPECT_EQ(bodies["RSSDFeedDidEndRefresh"], "");
}

struct Received {
    QString name;
    QVariantMap userInfo;
};

// Collects what the project's own observer reports, already turned into a name and a map. The slot
// holds a pointer to this object, which stays good because the QObject member rules out copying
// and moving.
class ObserverRecording {
public:
    ObserverRecording()
    {
        QObject::connect(&observer, &platform::DistributedNotificationObserver::notificationReceived,
                         [this](const QString& name, const QVariantMap& userInfo) {
                             received.push_back({name, userInfo});
                         });
    }

    platform::DistributedNotificationObserver observer;
    std::vector<Received> received;
};

TEST(DistributedNotificationObserver, HearsNoticesAndIgnoresOtherSignals)
{
    ObserverRecording recording;
    ASSERT_TRUE(recording.observer.isListening());

    // Other signals on the bus: another interface, and a member of ours with
    // an argument that is no user information.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Right path and a known member name, but another interface: the name alone must not be
    // enough.
    QDBusMessage otherInterface =
        QDBusMessage::createSignal(distributedNotificationPath, "org.corvane.Other", "RSSDFeedDidEndRefresh");
    bus.send(otherInterface);
    // Right interface, but a string where the map belongs; it must be dropped and not delivered
    // with empty information.
    QDBusMessage stringArgument = QDBusMessage::createSignal(distributedNotificationPath,
                                                             distributedNotificationInterface, "Odd");
    stringArgument << QString("not a map");
    bus.send(stringArgument);

    RSSDPostFeedWillStartRefresh(2);
    RSSDPostFeedProgressRefresh(1, {"One"});
    // The observer is not tied to the refresh notices: any name on the interface gets through,
    // with its user information.
    platform::DistributedNotificationCenter::defaultCenter().postNotificationNameObjectUserInfo("Custom",
                                                                                              {{"a", 1}});
    RSSDPostFeedDidEndRefresh();
    ASSERT_TRUE(waitUntil([&] { return recording.received.size() >= 4; }));
    // Let anything that should not be there arrive too.
    platform::DistributedNotificationCenter::defaultCenter().flush();
    QCoreApplication::processEvents();

    // The two foreign signals were sent first. Had either been let through, it would be counted
    // here or shift the entries checked below.
    ASSERT_EQ(recording.received.size(), 4u);
    EXPECT_EQ(recording.received[0].name, RSSDFeedWillStartRefresh);
    EXPECT_EQ(recording.received[0].userInfo, (QVariantMap{{"count", 2}}));
    EXPECT_EQ(recording.received[1].name, RSSDFeedProgressRefresh);
    EXPECT_EQ(recording.received[1].userInfo, (QVariantMap{{"progress", 1}, {"refreshedTitles", QStringList{"One"}}}));
    EXPECT_EQ(recording.received[2].name, "Custom");
    EXPECT_EQ(recording.received[2].userInfo, (QVariantMap{{"a", 1}}));
    EXPECT_EQ(recording.received[3].name, RSSDFeedDidEndRefresh);
    EXPECT_TRUE(recording.received[3].userInfo.isEmpty());
}

// A poster in a process of its own; `bus` replaces the session bus address
// when given.
struct PosterRun {
    // Stays at -1 until the process has ended or been given up.
    int exitCode = -1;
    bool finished = false;
    QString output;
    QString errors;
};

// An empty bus leaves the inherited environment alone, so the poster talks to the same session bus
// as this test. The result says whether the poster finished by itself; a hung one is killed after
// a minute, so that a test fails instead of blocking.
PosterRun runPoster(const QStringList& arguments, const QString& bus = {})
{
    QProcess poster;
    if (!bus.isEmpty()) {
        // Starts from the full environment and replaces a single variable; an environment with
        // only the bus address would take everything else from the poster.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", bus);
        poster.setProcessEnvironment(environment);
    }
    poster.start(NOTIFICATION_POSTER, arguments);
    PosterRun run;
    run.finished = poster.waitForFinished(60000);
    if (!run.finished)
        poster.kill(), poster.waitForFinished();
    run.exitCode = poster.exitCode();
    run.output = QString::fromUtf8(poster.readAllStandardOutput());
    run.errors = QString::fromUtf8(poster.readAllStandardError());
    return run;
}

// Whether a message is lost at exit depends on timing, so the poster is run five times. The
// observer lives in this process and outlasts all of them.
TEST(DistributedNotificationCenter, APosterThatExitsAtOnceStillDelivers)
{
    ObserverRecording recording;
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        // Otherwise the four notices of the round before would satisfy the wait at once.
        recording.received.clear();
        const PosterRun poster = runPoster({"2", "First feed", "Second feed"});
        ASSERT_TRUE(poster.finished);
        EXPECT_EQ(poster.exitCode, 0) << poster.errors.toStdString();
        // Shows that the poster had a bus, so a missing notice cannot be put down to its
        // environment.
        EXPECT_EQ(poster.output, "listening=1\n");
        // The poster is gone; what it posted must be at the daemon already.
        ASSERT_TRUE(waitUntil([&] { return recording.received.size() >= 4; }))
            << recording.received.size() << " notices arrived";
        ASSERT_EQ(recording.received.size(), 4u);
        EXPECT_EQ(recording.received[0].userInfo, (QVariantMap{{"count", 2}}));
        EXPECT_EQ(recording.received[1].userInfo["refreshedTitles"].toStringList(), QStringList{"First feed"});
        EXPECT_EQ(recording.received[2].userInfo["refreshedTitles"].toStringList(), QStringList{"Second feed"});
        EXPECT_EQ(recording.received[3].name, RSSDFeedDidEndRefresh);
    }
}

// Tries a socket path that does not exist, a TCP address and a text that is no address. In each
// case the poster must run to its normal end, exit with 0 and leave standard error empty.
TEST(DistributedNotificationCenter, WithoutASessionBusPostsDoNothingQuietly)
{
    const char* const nowhere[] = {"unix:path=/nonexistent/corvane-bus", "tcp:host=127.0.0.1,port=1", "nonsense"};
    for (const char* bus : nowhere) {
        SCOPED_TRACE(bus);
        const PosterRun poster = runPoster({"1", "Feed"}, bus);
        ASSERT_TRUE(poster.finished);
        EXPECT_EQ(poster.exitCode, 0);
        EXPECT_EQ(poster.output, "listening=0\n");
        EXPECT_EQ(poster.errors, "");
    }
}

} // namespace

#include "notifications_test.moc"
