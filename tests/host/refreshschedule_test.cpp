/*
 * Checks the timed refresh: the interval chosen in the menu is kept for later windows, and the
 * timer's turn starts a run only when none is going. No test waits for the timer; fire() sends its
 * timeout by hand, and the feed server's count of requests tells how many runs there were. Each
 * window is destroyed before the next one is made, so what the next one shows comes from the
 * settings.
 */
#include "hostfeedsfixture.h"

#include "agent/rssdprogram.h"
#include "host/refreshschedule.h"
#include "platform/system/filelock.h"

#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <optional>

namespace {

using RefreshScheduleTest = HostFeedsTest;

// The timer's own signal, as if its interval had passed.
void fire(const RefreshSchedule& schedule)
{
    // QTimer's timeout is a private signal and cannot be emitted from outside, but it can be
    // invoked by name. The cast is needed because timer() gives a const reference.
    QMetaObject::invokeMethod(const_cast<QTimer*>(&schedule.timer()), "timeout");
}

TEST_F(RefreshScheduleTest, TheChosenIntervalIsKeptForTheNextWindow)
{
    auto window = makeWindow();
    RefreshSchedule& schedule = window->refreshSchedule();
    EXPECT_EQ(schedule.minutes(), 0) << "off at first";
    EXPECT_FALSE(schedule.timer().isActive());
    QMenu* every = window->menuBar()->findChild<QMenu*>("refreshEveryMenu");
    ASSERT_TRUE(every);
    QStringList entries;
    for (const QAction* action : every->actions())
        entries.append(action->text());
    EXPECT_EQ(entries, QStringList({"Off", "15 Minutes", "30 Minutes", "60 Minutes"}));

    // Entry 2 is "30 Minutes", which makes a timer interval of 1,800,000 milliseconds.
    every->actions()[2]->trigger();
    EXPECT_EQ(schedule.minutes(), 30);
    EXPECT_TRUE(schedule.timer().isActive());
    EXPECT_EQ(schedule.timer().interval(), 30 * 60 * 1000);
    window.reset();
    const QSettings file(qs(folder / "config/Corvane/shelfhost.conf"), QSettings::IniFormat);
    EXPECT_EQ(file.value("refreshEveryMinutes").toInt(), 30);

    window = makeWindow();
    EXPECT_EQ(window->refreshSchedule().minutes(), 30);
    EXPECT_TRUE(window->refreshSchedule().timer().isActive());
    EXPECT_EQ(window->refreshSchedule().timer().interval(), 30 * 60 * 1000);
    every = window->menuBar()->findChild<QMenu*>("refreshEveryMenu");
    EXPECT_TRUE(every->actions()[2]->isChecked());

    every->actions()[0]->trigger();
    EXPECT_FALSE(window->refreshSchedule().timer().isActive());
    window.reset();
    EXPECT_FALSE(makeWindow()->refreshSchedule().timer().isActive());

    // A value no one chose reads as Off.
    QSettings().setValue("refreshEveryMinutes", 7);
    // 7 is not among the 15, 30 and 60 minutes the menu offers.
    EXPECT_EQ(makeWindow()->refreshSchedule().minutes(), 0);
}

// Whoever holds the run, the timer's turn starts no second one.
TEST_F(RefreshScheduleTest, TheTimerStartsARunUnlessOneIsGoing)
{
    // The delayed answer keeps the first run going while the timer fires a second time.
    subscribe({url("delay/1500/a.xml")});
    serve("a.xml", rss("A", {"One"}));
    auto window = makeWindow();
    RefreshSchedule& schedule = window->refreshSchedule();
    RefreshController& controller = window->refreshController();
    schedule.setMinutes(15);

    fire(schedule);
    EXPECT_TRUE(controller.isRunning());
    fire(schedule);
    ASSERT_TRUE(waitUntil([&] { return !controller.isRunning(); }, std::chrono::seconds(60)));
    EXPECT_EQ(sandbox.server.statistics().requests, 1u) << "one run, though the timer came twice";
    EXPECT_TRUE(schedule.timer().isActive()) << "and it goes on";

    // Another process's run holds the lock.
    platform::FileLock::Outcome outcome;
    // With no time to wait, the lock is either had at once or not at all.
    std::optional<platform::FileLock> running =
        platform::FileLock::acquire(RSSDRunLockPath(), std::chrono::milliseconds(0), outcome);
    ASSERT_TRUE(running);
    // Cleared first, so that any text found below comes from this turn of the timer.
    window->statusBar()->clearMessage();
    fire(schedule);
    EXPECT_FALSE(controller.isRunning());
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty()) << "nothing to tell: the other run goes on";
    // Lets go of the lock, so the next turn may start a run: the second request.
    running.reset();
    fire(schedule);
    EXPECT_TRUE(controller.isRunning());
    ASSERT_TRUE(waitUntil([&] { return !controller.isRunning(); }, std::chrono::seconds(60)));
    EXPECT_EQ(sandbox.server.statistics().requests, 2u);
}

} // namespace
