#include "host/refreshcontroller.h"

#include "agent/rssdnotifications.h"
#include "agent/rssdprogram.h"
#include "platform/system/distributednotificationcenter.h"
#include "platform/system/filelock.h"
#include "utility/characterreferences.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace {

// Titles come as the documents write them; a person reads them decoded.
QString readable(const QString& title)
{
    return QString::fromStdString(stringByReplacingCharacterReferences(title.toStdString()));
}

} // namespace

RefreshController::RefreshController(QAction* action, QProgressBar* bar, QLabel* titles, QObject* parent)
    : QObject(parent)
    , _action(action)
    , _bar(bar)
    , _titles(titles)
    // Listening from the start, so a run's first notice is never missed.
    , _observer(new platform::DistributedNotificationObserver(this))
    , _program(findAgentProgram())
{
    connect(_observer, &platform::DistributedNotificationObserver::notificationReceived, this,
            &RefreshController::notice);
    if (_action)
        connect(_action, &QAction::triggered, this, &RefreshController::refresh);
    if (_bar) {
        _bar->setRange(0, 1);
        _bar->setValue(0);
        _bar->setFormat(QString());
    }
}

RefreshController::~RefreshController()
{
    if (_agent) {
        // The agent saves once, at its end: give it a while to get there.
        // Cut off later, it still leaves the store sound.
        _agent->disconnect(this);
        _agent->waitForFinished(10000);
        delete _agent;
    }
}

bool RefreshController::canFollowRuns() const
{
    return _observer->isListening();
}

QString RefreshController::findAgentProgram()
{
    return RSSDProgramPath(CORVANE_BUILD_AGENT);
}

void RefreshController::refresh()
{
    if (_agent)
        return;
    if (_program.isEmpty()) {
        emit message(tr("Cannot refresh: the refresh agent rssd is not installed."));
        return;
    }
    // Another run (rssctl's, a timer's) goes on: its notices show here.
    if (platform::FileLock::isHeld(RSSDRunLockPath())) {
        emit message(tr("A refresh is already running."));
        return;
    }
    if (_action)
        _action->setEnabled(false);
    if (_bar) {
        // Busy until the start notice says how many feeds there are.
        _bar->setRange(0, 0);
        _bar->setValue(0);
        _bar->setFormat(tr("%v of %m"));
    }
    if (_titles)
        _titles->clear();

    _agent = new QProcess(this);
    _agent->setProgram(_program);
    _agent->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(_agent, &QProcess::finished, this, &RefreshController::agentFinished);
    connect(_agent, &QProcess::errorOccurred, this, &RefreshController::agentFailed);
    _agent->start();
}

void RefreshController::refreshIfIdle()
{
    if (_agent || platform::FileLock::isHeld(RSSDRunLockPath()))
        return;
    refresh();
}

void RefreshController::notice(const QString& name, const QVariantMap& userInfo)
{
    if (!_bar)
        return;
    if (name == QLatin1String(RSSDFeedWillStartRefresh)) {
        const int count = userInfo.value(RSSDCountKey).toInt();
        if (count <= 0) {
            showDone();
            return;
        }
        _bar->setRange(0, count);
        _bar->setValue(0);
        _bar->setFormat(tr("%v of %m"));
    } else if (name == QLatin1String(RSSDFeedProgressRefresh)) {
        _bar->setValue(std::min(userInfo.value(RSSDProgressKey).toInt(), _bar->maximum()));
        const QStringList titles = userInfo.value(RSSDRefreshedTitlesKey).toStringList();
        if (!titles.isEmpty() && _titles) {
            QStringList shown;
            for (const QString& title : titles)
                shown.append(readable(title));
            _titles->setText(shown.join(QStringLiteral(", ")));
        }
    } else if (name == QLatin1String(RSSDFeedDidEndRefresh)) {
        showDone();
    }
}

void RefreshController::showDone()
{
    // A run of no feeds has nothing to count: a full bar of one.
    if (_bar->maximum() <= 0)
        _bar->setRange(0, 1);
    _bar->setValue(_bar->maximum());
    _bar->setFormat(tr("done"));
}

void RefreshController::agentFinished(int exitCode, QProcess::ExitStatus status)
{
    if (status != QProcess::NormalExit)
        emit message(tr("The refresh agent rssd ended abnormally."));
    else if (exitCode == RSSDAlreadyRunningStatus)
        emit message(tr("A refresh is already running."));
    else if (exitCode == RSSDLeftOutStatus)
        emit message(tr("Some feeds were left out: their addresses are not http or https."));
    else if (exitCode != 0)
        emit message(tr("The refresh agent rssd ended with status %1.").arg(exitCode));
    endRun();
}

void RefreshController::agentFailed(QProcess::ProcessError error)
{
    // A crash is told by finished; only a start that failed ends here.
    if (error != QProcess::FailedToStart)
        return;
    emit message(tr("Cannot start the refresh agent %1: %2").arg(_program, _agent->errorString()));
    if (_bar) {
        _bar->setRange(0, 1);
        _bar->setValue(0);
        _bar->setFormat(QString());
    }
    endRun();
}

void RefreshController::endRun()
{
    _agent->deleteLater();
    _agent = nullptr;
    if (_bar && _bar->maximum() == 0) {
        // No notice came (no bus, or no run): leave no busy bar behind.
        _bar->setRange(0, 1);
        _bar->setValue(0);
        _bar->setFormat(QString());
    }
    if (_action)
        _action->setEnabled(true);
    emit finished();
}
