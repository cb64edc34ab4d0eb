// schedule: refreshes on a timer of the person's systemd user instance, so
// that the feeds stay fresh without the window. Where there is none, it
// names the cron line that does the same.
#include "tools/command.h"
#include "tools/commandapplication.h"
#include "tools/commands.h"
#include "tools/replacedfile.h"
#include "tools/texttable.h"

#include "agent/rssdprogram.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace rssctl {

namespace {

// The name returns as the folder name in dropInPath(), with `.d` added, and the two must agree:
// systemd matches a drop-in to its unit by that folder name.
const QString timerUnit = QStringLiteral("rssd-refresh.timer");

// One choice of interval, written once for systemd and once for cron, so that both refresh at the
// same times of the day.
struct Interval {
    std::string_view name;
    // OnCalendar= in the normalized form systemctl shows it in.
    std::string_view calendar;
    // The first five fields of a crontab line.
    std::string_view cron;
};

// Each divides the hour or the day: a calendar timer keeps it across
// reboots and catches up a run missed while the machine was off.
constexpr std::array intervals{
    Interval{"5min", "*-*-* *:00/5:00", "*/5 * * * *"},
    Interval{"10min", "*-*-* *:00/10:00", "*/10 * * * *"},
    Interval{"15min", "*-*-* *:00/15:00", "*/15 * * * *"},
    Interval{"20min", "*-*-* *:00/20:00", "*/20 * * * *"},
    Interval{"30min", "*-*-* *:00/30:00", "*/30 * * * *"},
    Interval{"1h", "*-*-* *:00:00", "0 * * * *"},
    Interval{"2h", "*-*-* 00/2:00:00", "0 */2 * * *"},
    Interval{"3h", "*-*-* 00/3:00:00", "0 */3 * * *"},
    Interval{"4h", "*-*-* 00/4:00:00", "0 */4 * * *"},
    Interval{"6h", "*-*-* 00/6:00:00", "0 */6 * * *"},
    Interval{"8h", "*-*-* 00/8:00:00", "0 */8 * * *"},
    Interval{"12h", "*-*-* 00/12:00:00", "0 */12 * * *"},
    Interval{"24h", "*-*-* 00:00:00", "0 0 * * *"},
};
// What the installed timer does without a drop-in.
constexpr const Interval& defaultInterval = intervals[5];

// Hands back the table's own row, not a copy, because placeDropIn() recognises the default by its
// address. The name has to match exactly: "60min" finds nothing, though "1h" means the same. Null
// when there is no such row.
const Interval* intervalNamed(std::string_view name)
{
    const auto found = std::find_if(intervals.begin(), intervals.end(),
                                    [&](const Interval& interval) { return interval.name == name; });
    return found != intervals.end() ? &*found : nullptr;
}

// For the message about a bad interval: "5min, 10min, … 12h or 24h". The last row is told by its
// address and gets " or " in place of the comma.
std::string intervalNames()
{
    std::string names;
    for (const Interval& interval : intervals) {
        if (!names.empty())
            names.append(&interval == &intervals.back() ? " or " : ", ");
        names.append(interval.name);
    }
    return names;
}

// A drop-in in the person's own configuration overrides the timer while the installed unit file
// stays as it is.
QString dropInPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/systemd/user/rssd-refresh.timer.d/interval.conf");
}

// The empty OnCalendar= clears the times the unit itself sets; without it systemd would add the
// new time to them and the timer would fire at both. For 15min the last line is `OnCalendar=*-*-*
// *:00/15:00`.
QByteArray dropInContents(const Interval& interval)
{
    return QByteArray("# Written by rssctl schedule on ")
        .append(interval.name.data(), qsizetype(interval.name.size()))
        .append("; rssctl schedule on 1h removes it.\n[Timer]\nOnCalendar=\nOnCalendar=")
        .append(interval.calendar.data(), qsizetype(interval.calendar.size()))
        .append("\n");
}

// A crontab line runs through sh, and % ends its command.
std::string cronWord(const std::string& word)
{
    // The cast matters: a byte of a UTF-8 path can be a negative char, which isalnum must not be
    // given. Such bytes may or may not count as plain, and quoting them does no harm.
    const bool plain = std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' || c == '-';
    });
    if (plain && !word.empty())
        return word;
    // Inside single quotes sh takes everything literally except the quote itself, so that one
    // closes the string, adds an escaped quote and opens it again: `/opt/it's/rssd` becomes
    // `'/opt/it'\''s/rssd'`. The backslash before % is meant for cron, which reads the line before
    // sh does. An empty word comes out as `''`.
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted.append("'\\''");
        else if (c == '%')
            quoted.append("\\%");
        else
            quoted.push_back(c);
    }
    return quoted.append("'");
}

// The agent as a crontab line names it.
std::string agentWord()
{
    // When the agent is not found, its bare name stands in, so that the advice can still be
    // printed.
    const QString agent = RSSDProgramPath();
    return cronWord(agent.isEmpty() ? std::string("rssd") : agent.toStdString());
}

std::string cronLine(const Interval& interval)
{
    return std::string(interval.cron).append(" ").append(agentWord());
}

// Without a user instance there is no timer: `on` names the crontab line
// that does the same, `off` the line to remove, `status` what refreshes
// the feeds there.
int noUserInstance(const std::string& action, const std::string& reason, const Interval& interval)
{
    const std::string why = " (" + displayText(reason) + ")";
    if (action == "off") {
        std::cerr << "rssctl: no systemd user instance" << why << ", so there is no timer here to switch off\n"
                  << "rssctl: a schedule kept by cron ends when its line is removed with crontab -e: "
                     "the line that runs "
                  << agentWord() << ", such as\n"
                  << cronLine(interval) << std::endl;
    } else if (action == "status") {
        std::cerr << "rssctl: no systemd user instance" << why << ", so there is no timer\n"
                  << "rssctl: here the feeds are refreshed only when rssd runs: by rssctl refresh, by shelfhost "
                     "(Feeds > Refresh Every, while it is open), or by a crontab line that runs "
                  << agentWord() << " (crontab -l lists them; rssctl schedule on names one)" << std::endl;
    } else {
        std::cerr << "rssctl: no systemd user instance to keep the schedule" << why << "\n"
                  << "rssctl: to refresh every " << interval.name
                  << " with cron instead, add this line with crontab -e:\n"
                  << cronLine(interval) << std::endl;
    }
    // A failure for `status` and `off` as well, so that a script does not take the advice for a
    // schedule that was read or switched off.
    return Failure;
}

// The outcome of one systemctl call. It succeeded when `ran` is true and `status` is 0; both need
// checking, as a crash leaves `ran` false whatever the status says. The initial values stand for a
// call that never finished.
struct Reply {
    bool ran = false;
    int status = -1;
    std::string out;
    // Standard error's first line, or why systemctl could not be run.
    std::string reason;
};

// systemctl --user, found in the PATH and run without a shell.
class Systemctl {
public:
    // The PATH is searched once, here; an empty result means there is no systemctl, and exists()
    // is to be asked before run().
    Systemctl()
        : _program(QStandardPaths::findExecutable(QStringLiteral("systemctl")))
    {
    }

    bool exists() const { return !_program.isEmpty(); }

    // Blocks until systemctl ends, with no event loop needed. Errors come back in the reply and
    // nothing is printed, since the caller decides whether a failure is an error or a sign that
    // there is no user instance.
    Reply run(const QStringList& arguments) const
    {
        QProcess process;
        process.setProgram(_program);
        process.setArguments(QStringList{QStringLiteral("--user"), QStringLiteral("--no-pager")} + arguments);
        // With no input to read, systemctl cannot sit waiting for an answer from the terminal.
        process.setStandardInputFile(QProcess::nullDevice());
        process.start();
        Reply reply;
        if (!process.waitForStarted()) {
            reply.reason = process.errorString().toStdString();
            return reply;
        }
        // A manager that does not answer is as good as none.
        if (!process.waitForFinished(60'000)) {
            // The second wait collects the killed process before its QProcess is destroyed.
            process.kill();
            process.waitForFinished();
            reply.reason = "systemctl did not answer within a minute";
            return reply;
        }
        reply.ran = process.exitStatus() == QProcess::NormalExit;
        reply.status = process.exitCode();
        reply.out = process.readAllStandardOutput().toStdString();
        // Trimming first keeps a leading blank line from becoming the reason. The reason is filled
        // in after a success too, so it means something only once the call is known to have
        // failed.
        const QByteArray error = process.readAllStandardError().trimmed();
        const qsizetype lineEnd = error.indexOf('\n');
        reply.reason = (lineEnd < 0 ? error : error.left(lineEnd)).toStdString();
        if (reply.reason.empty())
            reply.reason = "systemctl --user " + arguments.join(' ').toStdString() + " failed";
        return reply;
    }

private:
    QString _program;
};

// What systemctl show tells of the timer.
struct TimerState {
    // Each string stays empty when systemctl did not print that property.
    std::string loadState;
    std::string activeState;
    std::string unitFileState;
    // One entry for each TimersCalendar line that names an expression, since a timer may have
    // several.
    std::vector<std::string> calendars;
    std::string nextRun;
    std::string lastRun;
};

// Lines "Name=value"; a calendar line is "{ OnCalendar=EXPRESSION ; next_elapse=… }".
TimerState timerState(const std::string& text)
{
    TimerState state;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // Splitting at the first equals sign leaves later ones in the value, which a calendar line
        // needs. Lines without one are skipped.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = line.substr(0, equals), value = line.substr(equals + 1);
        if (name == "LoadState")
            state.loadState = value;
        else if (name == "ActiveState")
            state.activeState = value;
        else if (name == "UnitFileState")
            state.unitFileState = value;
        else if (name == "NextElapseUSecRealtime")
            state.nextRun = value;
        else if (name == "LastTriggerUSec")
            state.lastRun = value;
        else if (name == "TimersCalendar") {
            // From `{ OnCalendar=*-*-* *:00/15:00 ; next_elapse=… }` this keeps `*-*-*
            // *:00/15:00`: `from` is 2, the key is 11 long, so the text starts at 13 and runs up
            // to the first " ; ". Without that separator the rest of the value is taken.
            const std::string key = "OnCalendar=";
            const std::size_t from = value.find(key);
            const std::size_t to = value.find(" ; ", from);
            if (from != std::string::npos)
                state.calendars.push_back(value.substr(from + key.size(), to == std::string::npos ? to : to - from - key.size()));
        }
    }
    return state;
}

// Nothing, with `reason` set, when the call itself failed. A unit that does not exist is no such
// failure: systemctl show still exits with 0 and reports LoadState=not-found, which is left to the
// callers.
std::optional<TimerState> showTimer(const Systemctl& systemctl, std::string& reason)
{
    QStringList arguments{QStringLiteral("show"), timerUnit};
    for (const char* property : {"LoadState", "ActiveState", "UnitFileState", "TimersCalendar", "NextElapseUSecRealtime",
                                 "LastTriggerUSec"})
        arguments << QStringLiteral("-p") << QString::fromLatin1(property);
    const Reply reply = systemctl.run(arguments);
    if (!reply.ran || reply.status != 0) {
        reason = reply.reason;
        return std::nullopt;
    }
    return timerState(reply.out);
}

// Turns the expressions back into a name from the table: a lone `*-*-* 00/2:00:00` reads "2h".
// This is a plain text comparison, hence the normalized form in the table. Several expressions, or
// one set by hand that matches no row, are listed as they are.
std::string intervalText(const std::vector<std::string>& calendars)
{
    if (calendars.size() == 1) {
        for (const Interval& interval : intervals) {
            if (interval.calendar == calendars.front())
                return std::string(interval.name);
        }
    }
    std::string text;
    for (const std::string& calendar : calendars)
        text.append(text.empty() ? "" : ", ").append("OnCalendar=").append(calendar);
    return text.empty() ? "none" : text;
}

// A timestamp systemctl leaves empty or "n/a" is none.
std::string whenText(const std::string& when)
{
    return when.empty() || when == "n/a" || when == "0" ? "none" : when;
}

void printState(const TimerState& state)
{
    // Whether the timer runs now decides between on and off; being enabled concerns the next login
    // and adds only a remark.
    if (state.activeState != "active") {
        std::cout << "schedule: off";
        if (state.unitFileState == "enabled")
            std::cout << " (enabled: it starts at the next login)";
        std::cout << std::endl;
        return;
    }
    std::cout << "schedule: on" << (state.unitFileState == "enabled" ? "" : " (not enabled: it ends at logout)") << "\n"
              << "interval: " << displayText(intervalText(state.calendars)) << "\n"
              << "next run: " << displayText(whenText(state.nextRun)) << "\n"
              << "last run: " << displayText(whenText(state.lastRun)) << std::endl;
}

// Writes the drop-in for the interval, or removes it for the timer's own;
// true when that changed the file, nothing when it failed. Whatever lies at
// the drop-in's name (a link, say) is replaced or removed itself, never what
// it points to.
std::optional<bool> placeDropIn(const Interval& interval)
{
    const std::string path = dropInPath().toStdString();
    struct stat status {};
    // lstat looks at the name itself, so even a link that leads nowhere counts as existing and
    // gets removed or replaced.
    const bool exists = ::lstat(path.c_str(), &status) == 0;
    // The default needs no drop-in, as the unit already has that interval. An absent file is then
    // no change, and the caller can skip the reload.
    if (&interval == &defaultInterval) {
        if (!exists)
            return false;
        if (::unlink(path.c_str()) != 0) {
            std::cerr << "rssctl: cannot remove " << path << ": " << std::strerror(errno) << std::endl;
            return std::nullopt;
        }
        return true;
    }
    const QByteArray contents = dropInContents(interval);
    const std::string_view text(contents.constData(), static_cast<std::size_t>(contents.size()));
    // holdsExactly() refuses links, so a link is replaced by a regular file even when its target
    // has the right contents.
    if (exists && holdsExactly(path, text))
        return false;
    std::string error;
    if (!QDir().mkpath(QFileInfo(dropInPath()).path()))
        error = "cannot make its folder";
    // An error from making the folder skips replaceFile(), which would otherwise overwrite the
    // message with its own.
    if (!error.empty() || !replaceFile(path, text, error)) {
        std::cerr << "rssctl: cannot write " << path << ": " << error << std::endl;
        return std::nullopt;
    }
    return true;
}

// For calls that change something: a failure is reported here, so callers just stop.
bool succeeded(const Systemctl& systemctl, const QStringList& arguments)
{
    const Reply reply = systemctl.run(arguments);
    if (reply.ran && reply.status == 0)
        return true;
    std::cerr << "rssctl: systemctl --user " << arguments.join(' ').toStdString() << ": " << displayText(reply.reason)
              << std::endl;
    return false;
}

int notInstalled()
{
    // systemd reads user units of /usr and /usr/local, not of other prefixes.
    std::cerr << "rssctl: the systemd user unit " << timerUnit.toStdString()
              << " is not installed (cmake --install puts it in PREFIX/lib/systemd/user; for a prefix other than "
                 "/usr or /usr/local, link its rssd-refresh.* into ~/.config/systemd/user)"
              << std::endl;
    return Failure;
}

// Places the drop-in first, then has systemd act on it, and finally prints what systemd itself
// reports rather than what was asked for.
int scheduleOn(const Systemctl& systemctl, const TimerState& state, const Interval& interval)
{
    if (state.loadState == "not-found")
        return notInstalled();
    const std::optional<bool> changed = placeDropIn(interval);
    if (!changed)
        return Failure;
    // A running timer takes a new interval when it starts again.
    const bool applied = *changed ? succeeded(systemctl, {QStringLiteral("daemon-reload")}) &&
                                        succeeded(systemctl, {QStringLiteral("enable"), timerUnit}) &&
                                        succeeded(systemctl, {QStringLiteral("restart"), timerUnit})
                                  : succeeded(systemctl, {QStringLiteral("enable"), QStringLiteral("--now"), timerUnit});
    if (!applied)
        return Failure;
    std::string reason;
    const std::optional<TimerState> now = showTimer(systemctl, reason);
    if (!now) {
        std::cerr << "rssctl: the schedule is on, but systemctl cannot show it: " << displayText(reason) << std::endl;
        return Failure;
    }
    printState(*now);
    return Success;
}

} // namespace

int runSchedule(const Invocation& invocation)
{
    const std::vector<std::string>& operands = invocation.operands;
    if (operands.empty())
        return invocation.usageError();
    const std::string& action = operands.front();
    if (action != "on" && action != "off" && action != "status")
        return badInput("unknown schedule action \"" + action + "\" (on, off or status)");
    // Only `on` takes an interval: "on 15min" passes, "status 15min" is a usage error.
    if (operands.size() > (action == "on" ? 2u : 1u))
        return invocation.usageError();
    // A bare `on` therefore means 1h, and it removes a drop-in left by an earlier choice.
    const Interval* interval = &defaultInterval;
    if (operands.size() == 2) {
        interval = intervalNamed(operands[1]);
        if (!interval)
            return badInput("bad interval \"" + operands[1] + "\": use " + intervalNames());
    }

    // Created once the operands have passed, so bad input is answered before any process is
    // started.
    CommandApplication command;
    const Systemctl systemctl;
    if (!systemctl.exists())
        return noUserInstance(action, "systemctl is not in the PATH", *interval);
    // The first call tells whether a user instance answers at all.
    std::string reason;
    const std::optional<TimerState> state = showTimer(systemctl, reason);
    if (!state)
        return noUserInstance(action, reason, *interval);

    if (action == "on")
        return scheduleOn(systemctl, *state, *interval);
    // `disable --now` also stops the running timer. A unit that is not installed counts as off
    // already. The drop-in stays where it is.
    if (action == "off") {
        if (state->loadState != "not-found" &&
            !succeeded(systemctl, {QStringLiteral("disable"), QStringLiteral("--now"), timerUnit}))
            return Failure;
        std::cout << "schedule: off" << std::endl;
        return Success;
    }
    if (state->loadState == "not-found")
        return notInstalled();
    printState(*state);
    return Success;
}

} // namespace rssctl
