// rssctl schedule against a stand-in systemctl that the test puts first in
// the PATH: it records each call and answers as systemctl --user does,
// keeping the timer's state in files. And the units it starts, as they are
// installed.
#include "childprocess.h"
#include "rssctlfixture.h"

#include <filesystem>
#include <sstream>

namespace {

constexpr const char* fakeSystemctl = R"(#!/bin/sh
state=$FAKE_SYSTEMCTL_STATE
if [ -e "$state/nobus" ]; then
    echo "Failed to connect to bus: No medium found" >&2
    exit 1
fi
[ "$1" = --user ] && [ "$2" = --no-pager ] || { echo "not a user call: $*" >&2; exit 64; }
shift 2
verb=$1
shift
if [ "$verb" = show ]; then
    echo "show $1" >> "$state/calls"
    if [ -e "$state/missing" ]; then
        printf 'LoadState=not-found\nActiveState=inactive\nUnitFileState=\nNextElapseUSecRealtime=\nLastTriggerUSec=\n'
        exit 0
    fi
    echo LoadState=loaded
    if [ -e "$state/active" ]; then
        echo ActiveState=active
        echo "NextElapseUSecRealtime=Thu 2026-12-17 08:00:00 UTC"
    else
        echo ActiveState=inactive
        echo NextElapseUSecRealtime=
    fi
    if [ -e "$state/enabled" ]; then echo UnitFileState=enabled; else echo UnitFileState=disabled; fi
    calendar='*-*-* *:00:00'
    [ -e "$state/calendar" ] && calendar=$(cat "$state/calendar")
    echo "TimersCalendar={ OnCalendar=$calendar ; next_elapse=Thu 2026-12-17 08:00:00 UTC }"
    echo LastTriggerUSec=
    exit 0
fi
if [ $# -gt 0 ]; then echo "$verb $*"; else echo "$verb"; fi >> "$state/calls"
now=false
for argument in "$@"; do [ "$argument" = --now ] && now=true; done
case $verb in
    daemon-reload)
        dropin=$XDG_CONFIG_HOME/systemd/user/rssd-refresh.timer.d/interval.conf
        rm -f "$state/calendar"
        [ -e "$dropin" ] && sed -n 's/^OnCalendar=\(..*\)$/\1/p' "$dropin" > "$state/calendar"
        ;;
    enable) touch "$state/enabled"; $now && touch "$state/active" ;;
    disable) rm -f "$state/enabled"; $now && rm -f "$state/active" ;;
    start|restart) touch "$state/active" ;;
    stop) rm -f "$state/active" ;;
    *) echo "unknown verb $verb" >&2; exit 1 ;;
esac
exit 0
)";

class ScheduleTest : public RssctlTest {
protected:
    ScheduleTest()
    {
        std::filesystem::create_directories(bin.path());
        writeFile(bin / "systemctl", fakeSystemctl);
        std::filesystem::permissions(bin / "systemctl", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(state.path());
    }

    Outcome schedule(const std::vector<std::string>& arguments, bool withSystemctl = true)
    {
        std::vector<std::string> command{"schedule"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const char* path = std::getenv("PATH");
        // Without the stand-in, a PATH with no systemctl at all.
        return rssctl(command, {withSystemctl ? "PATH=" + bin.path().string() + ":" + (path ? path : "")
                                              : "PATH=" + empty.path().string(),
                                "XDG_CONFIG_HOME=" + config.path().string(),
                                "FAKE_SYSTEMCTL_STATE=" + state.path().string()});
    }

    std::vector<std::string> calls()
    {
        std::vector<std::string> lines;
        std::istringstream stream(fileContents(state / "calls"));
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line);
        std::filesystem::remove(state / "calls");
        return lines;
    }

    std::string dropIn() const { return fileContents(config / "systemd/user/rssd-refresh.timer.d/interval.conf"); }

    TemporaryFolder bin, state, config, empty;
};

const std::string onSchedule = "schedule: on\ninterval: ";
const std::string nextRun = "\nnext run: Thu 2026-12-17 08:00:00 UTC\nlast run: none\n";

TEST_F(ScheduleTest, TurnsTheTimerOnAndOffAndShowsIt)
{
    using Lines = std::vector<std::string>;
    const struct {
        const char* name;
        Lines before;
        Lines arguments;
        Lines calls;
        std::string out;
        // A line of the drop-in, or "" for none.
        std::string dropIn;
    } cases[] = {
        {"on, the timer's own hour", {}, {"on"},
         {"show rssd-refresh.timer", "enable --now rssd-refresh.timer", "show rssd-refresh.timer"},
         onSchedule + "1h" + nextRun, ""},
        {"on with another interval", {}, {"on", "30min"},
         {"show rssd-refresh.timer", "daemon-reload", "enable rssd-refresh.timer", "restart rssd-refresh.timer",
          "show rssd-refresh.timer"},
         onSchedule + "30min" + nextRun, "OnCalendar=*-*-* *:00/30:00\n"},
        {"on again with the same interval", {"on", "2h"}, {"on", "2h"},
         {"show rssd-refresh.timer", "enable --now rssd-refresh.timer", "show rssd-refresh.timer"},
         onSchedule + "2h" + nextRun, "OnCalendar=*-*-* 00/2:00:00\n"},
        {"back to the hour", {"on", "15min"}, {"on", "1h"},
         {"show rssd-refresh.timer", "daemon-reload", "enable rssd-refresh.timer", "restart rssd-refresh.timer",
          "show rssd-refresh.timer"},
         onSchedule + "1h" + nextRun, ""},
        {"off", {"on", "24h"}, {"off"}, {"show rssd-refresh.timer", "disable --now rssd-refresh.timer"},
         "schedule: off\n", "OnCalendar=*-*-* 00:00:00\n"},
        {"status when on", {"on", "5min"}, {"status"}, {"show rssd-refresh.timer"}, onSchedule + "5min" + nextRun,
         "OnCalendar=*-*-* *:00/5:00\n"},
        {"status when off", {}, {"status"}, {"show rssd-refresh.timer"}, "schedule: off\n", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::filesystem::remove_all(config.path() / "systemd");
        for (const char* file : {"enabled", "active", "calendar"})
            std::filesystem::remove(state / file);
        if (!test.before.empty()) {
            ASSERT_EQ(schedule(test.before).status, 0);
        }
        calls();

        const Outcome run = schedule(test.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, test.out);
        EXPECT_EQ(calls(), test.calls);
        if (test.dropIn.empty())
            EXPECT_EQ(dropIn(), "");
        else
            EXPECT_NE(dropIn().find("\n" + test.dropIn), std::string::npos) << dropIn();
    }
}

TEST_F(ScheduleTest, WrongCommandLinesChangeNothing)
{
    const struct {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{"on", "45min"}, "rssctl: bad interval \"45min\": use 5min, 10min, 15min, 20min, 30min, 1h, 2h, 3h, 4h, 6h, "
                          "8h, 12h or 24h\n"},
        {{"on", "1x"}, "rssctl: bad interval \"1x\""},
        {{"on", "0h"}, "rssctl: bad interval \"0h\""},
        {{"on", ""}, "rssctl: bad interval \"\""},
        {{"on", "1h", "2h"}, "usage: rssctl schedule"},
        {{"off", "1h"}, "usage: rssctl schedule"},
        {{}, "usage: rssctl schedule"},
        {{"sometimes"}, "rssctl: unknown schedule action \"sometimes\""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.err);
        const Outcome run = schedule(test.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.starts_with(test.err)) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(calls(), std::vector<std::string>{});
        EXPECT_EQ(dropIn(), "");
    }
}

TEST_F(ScheduleTest, WithoutAUserInstanceEachActionSaysWhatItMeansThere)
{
    // The agent beside rssctl, as the lines name it.
    const std::string agent = (std::filesystem::path(RSSCTL).parent_path().parent_path() / "agent/rssd").string();
    const std::string noBus = "(Failed to connect to bus: No medium found)";
    const struct {
        const char* name;
        bool withSystemctl;
        std::vector<std::string> arguments;
        std::string firstLine;
        // Said after the first line: the line to paste or to remove, or
        // what refreshes the feeds there.
        std::string then;
        // Said by `on` only.
        bool offersALineToAdd;
    } cases[] = {
        {"no systemctl", false, {"on", "30min"},
         "rssctl: no systemd user instance to keep the schedule (systemctl is not in the PATH)\n",
         "\n*/30 * * * * " + agent + "\n", true},
        {"no user instance", true, {"on"}, "rssctl: no systemd user instance to keep the schedule " + noBus + "\n",
         "\n0 * * * * " + agent + "\n", true},
        {"every two hours", true, {"on", "2h"}, "rssctl: no systemd user instance to keep the schedule " + noBus + "\n",
         "\n0 */2 * * * " + agent + "\n", true},
        {"off", true, {"off"},
         "rssctl: no systemd user instance " + noBus + ", so there is no timer here to switch off\n",
         "removed with crontab -e: the line that runs " + agent + ", such as\n0 * * * * " + agent + "\n", false},
        {"off without systemctl", false, {"off"},
         "rssctl: no systemd user instance (systemctl is not in the PATH), so there is no timer here to switch off\n",
         "the line that runs " + agent, false},
        {"status", true, {"status"}, "rssctl: no systemd user instance " + noBus + ", so there is no timer\n",
         "refreshed only when rssd runs: by rssctl refresh, by shelfhost (Feeds > Refresh Every, while it is open), "
         "or by a crontab line that runs " + agent + " (crontab -l lists them",
         false},
    };
    writeFile(state / "nobus", "");
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const Outcome run = schedule(test.arguments, test.withSystemctl);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with(test.firstLine)) << run.err;
        EXPECT_NE(run.err.find(test.then, test.firstLine.size()), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("add this line") != std::string::npos, test.offersALineToAdd) << run.err;
        EXPECT_EQ(dropIn(), "");
    }
}

// A link put where the drop-in goes is replaced by a file of rssctl's own, or
// removed, and what it points to is never written.
TEST_F(ScheduleTest, ALinkAtTheDropInIsReplacedNeverFollowed)
{
    const std::filesystem::path folder = config.path() / "systemd/user/rssd-refresh.timer.d";
    const std::filesystem::path target = scratch.path() / "elsewhere.conf";
    const struct {
        const char* interval;
        // What is at the drop-in's name afterwards.
        std::filesystem::file_type left;
    } cases[] = {
        {"30min", std::filesystem::file_type::regular},
        {"1h", std::filesystem::file_type::not_found},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.interval);
        writeFile(target, "# someone else's\n");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::create_symlink(target, folder / "interval.conf");
        const Outcome run = schedule({"on", test.interval});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(fileContents(target), "# someone else's\n");
        EXPECT_EQ(std::filesystem::symlink_status(folder / "interval.conf").type(), test.left);
        if (test.left == std::filesystem::file_type::regular) {
            EXPECT_NE(dropIn().find("\nOnCalendar=*-*-* *:00/30:00\n"), std::string::npos) << dropIn();
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}),
                  test.left == std::filesystem::file_type::regular ? 1 : 0)
            << "no temporary file is left beside it";
    }
}

TEST_F(ScheduleTest, ATimerThatIsNotInstalledIsReported)
{
    writeFile(state / "missing", "");
    const Outcome on = schedule({"on", "30min"});
    EXPECT_EQ(on.status, 1);
    EXPECT_NE(on.err.find("rssd-refresh.timer is not installed"), std::string::npos) << on.err;
    EXPECT_EQ(calls(), std::vector<std::string>{"show rssd-refresh.timer"});
    EXPECT_EQ(dropIn(), "");
    const Outcome off = schedule({"off"});
    EXPECT_EQ(off.status, 0) << off.err;
    EXPECT_EQ(off.out, "schedule: off\n");
    EXPECT_EQ(calls(), std::vector<std::string>{"show rssd-refresh.timer"});
}

// The service runs the agent of the prefix it is installed to, gently.
TEST(ScheduleUnits, InstalledServiceRunsTheInstalledAgent)
{
    TemporaryFolder prefix;
    const ChildRun install = runChild({CMAKE_COMMAND, "-DCMAKE_INSTALL_PREFIX=" + prefix.path().string(), "-P",
                                       std::string(CORVANE_BINARY_DIR) + "/systemd/cmake_install.cmake"});
    ASSERT_EQ(install.status, 0) << install.err;
    const std::string service = fileContents(prefix / "lib/systemd/user/rssd-refresh.service");
    const std::string timer = fileContents(prefix / "lib/systemd/user/rssd-refresh.timer");
    for (const std::string& line : {"ExecStart=" + prefix / "bin/rssd", std::string("Type=oneshot"),
                                    std::string("Nice=10"), std::string("IOSchedulingClass=idle"),
                                    std::string("CPUSchedulingPolicy=batch")})
        EXPECT_NE(service.find("\n" + line + "\n"), std::string::npos) << line << "\n" << service;
    for (const char* line : {"OnCalendar=hourly", "Persistent=true", "WantedBy=timers.target"})
        EXPECT_NE(timer.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n" << timer;
    EXPECT_NE(timer.find("\nRandomizedDelaySec="), std::string::npos) << timer;

    if (!programExists("systemd-analyze"))
        return;
    // systemd checks that the program it would start is there.
    std::filesystem::create_directories(prefix.path() / "bin");
    writeFile(prefix / "bin/rssd", "#!/bin/sh\n");
    std::filesystem::permissions(prefix / "bin/rssd", std::filesystem::perms::owner_all);
    const ChildRun verify = runChild({"systemd-analyze", "verify", "--man=no",
                                      prefix / "lib/systemd/user/rssd-refresh.timer",
                                      prefix / "lib/systemd/user/rssd-refresh.service"});
    EXPECT_EQ(verify.status, 0) << verify.err;
    EXPECT_EQ(verify.err, "");
}

} // namespace
