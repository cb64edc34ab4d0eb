// One shelfhost window per person: real shelfhost processes on a session
// bus of the test's own.
#include "support/qtapplication.h"
#include "support/temporaryfolder.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// Serves both as the bus name and as the interface name in the Activate call.
const QString serviceName = QStringLiteral("org.corvane.ShelfHost");

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// A session bus daemon of the test's own, gone with the object.
class PrivateBus {
public:
    PrivateBus()
    {
        // Without forking, the daemon stays a direct child that the destructor can kill. It prints
        // its address to standard output, descriptor 1, where the next lines read it.
        _daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        // Waits for a complete line, so half an address is never taken. If the daemon does not
        // start, the address stays empty and SetUp reports it.
        if (_daemon.waitForStarted() && waitUntil([&] { return _daemon.canReadLine(); }))
            address = QString::fromUtf8(_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // Frees the connection name as well. Otherwise the next test's bus, which uses the same
        // name, would be given this dead connection.
        QDBusConnection::disconnectFromBus(connectionName);
        _daemon.kill();
        _daemon.waitForFinished();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // The first call connects; later calls return the same connection by its name. A service
    // registered through one call can therefore be unregistered through another, which the bus
    // allows only to the owner.
    QDBusConnection connection() { return QDBusConnection::connectToBus(address, connectionName); }

    QString address;

private:
    QProcess _daemon;
    const QString connectionName = QStringLiteral("private test bus");
};

class SingleWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(bus.address.isEmpty()) << "no dbus-daemon"; }

    void TearDown() override
    {
        // Runs before the members are destroyed, so the processes end while their bus is still up.
        // The kill also ends a process that is stopped by SIGSTOP.
        for (const auto& process : processes) {
            process->kill();
            process->waitForFinished();
        }
    }

    // Returns without waiting for the process to start. The reference stays valid when more
    // processes are added, because the vector moves only the pointers.
    QProcess& start(const QStringList& arguments)
    {
        // The inherited environment is kept, but bus, display, settings and data are redirected,
        // so the test does not touch the desktop session of whoever runs it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("SHELFHOST_NO_BROWSER", "1");
        environment.insert("CORVANE_SHELF_PATH", TEST_SHELVES);
        environment.insert("XDG_CONFIG_HOME", qs(folder / "config"));
        environment.insert("XDG_DATA_HOME", qs(folder / "data"));
        processes.push_back(std::make_unique<QProcess>());
        QProcess& process = *processes.back();
        process.setProcessEnvironment(environment);
        process.start(SHELFHOST, arguments);
        return process;
    }

    // The process that holds the window's name, 0 for none.
    qint64 nameOwner()
    {
        const QDBusReply<uint> pid = bus.connection().interface()->servicePid(serviceName);
        return pid.isValid() ? pid.value() : 0;
    }

    TemporaryFolder folder;
    PrivateBus bus;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(SingleWindowTest, ASecondStartRaisesTheRunningWindowAndLeaves)
{
    QProcess& first = start({});
    // Also ends when the process exits, so a failed start is reported with its error output
    // instead of being waited for in vain.
    ASSERT_TRUE(waitUntil([&] { return nameOwner() != 0 || first.state() == QProcess::NotRunning; }));
    ASSERT_EQ(nameOwner(), first.processId()) << first.readAllStandardError().toStdString();

    // What a second start asks of it.
    const QDBusMessage activate = bus.connection().call(
        QDBusMessage::createMethodCall(serviceName, "/org/corvane/ShelfHost", serviceName, "Activate"));
    EXPECT_EQ(activate.type(), QDBusMessage::ReplyMessage) << activate.errorMessage().toStdString();

    QProcess& second = start({});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    const QString said = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_EQ(second.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("brought it to the front") && said.contains(serviceName)) << said.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(nameOwner(), first.processId());

    // A picture is taken beside the window, not handed over to it.
    const std::string picture = folder / "beside.png";
    QProcess& screenshot = start({"--screenshot", qs(picture)});
    ASSERT_TRUE(screenshot.waitForFinished(60000));
    EXPECT_EQ(screenshot.exitCode(), 0) << screenshot.readAllStandardError().toStdString();
    // A null image means the file is missing or cannot be decoded, so exit code 0 alone is not
    // enough.
    EXPECT_FALSE(QImage(qs(picture), "PNG").isNull());
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(nameOwner(), first.processId());
}

// Whatever holds the window's name without answering for it: a start says
// so, naming the name, and opens no window beside it.
TEST_F(SingleWindowTest, ANameHeldWithoutAnAnswerIsNamedAndNoWindowOpens)
{
    // The holders run one after the other on the same bus, so release must give up the name before
    // the next take can claim it. The last one may keep it, as TearDown kills its process.
    struct Holder {
        const char* what;
        std::function<void()> take;
        std::function<void()> release;
    };
    // Lives outside the array so that take can pass the process id on to release.
    qint64 stopped = 0;
    const Holder holders[] = {
        {"a program without the method",
         [&] { ASSERT_TRUE(bus.connection().registerService(serviceName)); },
         [&] { bus.connection().unregisterService(serviceName); }},
        {"a window that does not answer",
         [&] {
             QProcess& first = start({});
             ASSERT_TRUE(waitUntil([&] { return nameOwner() != 0 || first.state() == QProcess::NotRunning; }));
             ASSERT_EQ(nameOwner(), first.processId()) << first.readAllStandardError().toStdString();
             stopped = first.processId();
             // A stopped process keeps its bus connection, and with it the name, but cannot answer
             // Activate. It may be stopped only once it owns the name, hence the wait above.
             ASSERT_EQ(::kill(static_cast<pid_t>(stopped), SIGSTOP), 0);
         },
         [&] { ::kill(static_cast<pid_t>(stopped), SIGCONT); }},
    };
    for (const Holder& holder : holders) {
        SCOPED_TRACE(holder.what);
        holder.take();
        const qint64 owner = nameOwner();
        // A failed ASSERT inside take leaves only the lambda, so this check is what stops the test
        // when nothing holds the name. With the first holder the owner is the test process itself.
        ASSERT_NE(owner, 0);
        QProcess& second = start({});
        const bool finished = second.waitForFinished(60000);
        // Read before release, which may give the name up. The checks come after release, so a
        // failing one cannot leave the name taken or the process stopped.
        const qint64 ownerAfter = nameOwner();
        holder.release();
        ASSERT_TRUE(finished);
        const QString said = QString::fromLocal8Bit(second.readAllStandardError());
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        // Sets this case apart from a successful handover, which exits with 0.
        EXPECT_EQ(second.exitCode(), 3) << said.toStdString();
        EXPECT_TRUE(said.contains("shelfhost: the session bus name " + serviceName) && said.contains("Activate"))
            << said.toStdString();
        EXPECT_EQ(ownerAfter, owner);
    }
}

} // namespace
