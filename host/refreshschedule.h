#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

#include <array>

class QAction;
class QActionGroup;

// Refreshes every so often while the window is open: Off, or every 15, 30
// or 60 minutes, kept in the host's settings ("refreshEveryMinutes" in
// ~/.config/Corvane/shelfhost.conf). `due` is emitted each time; whoever
// runs the refresh leaves a run already going alone.
class RefreshSchedule : public QObject {
    Q_OBJECT

public:
    // 0 is Off.
    static constexpr std::array<int, 4> choices{0, 15, 30, 60};
    static constexpr const char* settingsKey = "refreshEveryMinutes";

    // Starts as the settings say.
    explicit RefreshSchedule(QObject* parent = nullptr);

    int minutes() const { return _minutes; }
    // One of the choices (anything else is Off); kept in the settings and
    // counted from now.
    void setMinutes(int minutes);

    // One checkable action per choice, the current one checked, for a
    // "Refresh Every" menu.
    const QList<QAction*>& actions() const { return _actions; }
    const QTimer& timer() const { return _timer; }

signals:
    void due();

private:
    void apply(int minutes);

    int _minutes = 0;
    QTimer _timer;
    QActionGroup* _group;
    QList<QAction*> _actions;
};
