#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QVariantMap>

class QAction;
class QLabel;
class QProgressBar;

namespace platform {
class DistributedNotificationObserver;
}

// Runs the refresh agent rssd and shows its run from the notices it posts on
// the session bus: the bar's maximum from the start notice, its value from
// each progress notice, the newest titles in the label, "done" at the end.
// The action stays disabled while a run goes on. Runs started by others
// (rssctl refresh) are shown too: they are the same store's runs.
class RefreshController : public QObject {
    Q_OBJECT

public:
    RefreshController(QAction* action, QProgressBar* bar, QLabel* titles, QObject* parent = nullptr);
    ~RefreshController() override;

    // rssd beside this program, in the build tree, or on the PATH; empty when
    // there is none.
    static QString findAgentProgram();
    // The program a run starts; findAgentProgram() unless set.
    void setAgentProgram(const QString& program) { _program = program; }
    const QString& agentProgram() const { return _program; }

    bool isRunning() const { return _agent != nullptr; }
    // False without a session bus: runs still go, unseen.
    bool canFollowRuns() const;

public slots:
    void refresh();
    // For the schedule: a run already going, ours or another process's, is
    // left to go on without a word.
    void refreshIfIdle();

signals:
    // A failure worth a line in the status bar.
    void message(const QString& text);
    void finished();

private:
    void notice(const QString& name, const QVariantMap& userInfo);
    void showDone();
    void agentFinished(int exitCode, QProcess::ExitStatus status);
    void agentFailed(QProcess::ProcessError error);
    void endRun();

    QPointer<QAction> _action;
    QPointer<QProgressBar> _bar;
    QPointer<QLabel> _titles;
    platform::DistributedNotificationObserver* _observer;
    QProcess* _agent = nullptr;
    QString _program;
};
