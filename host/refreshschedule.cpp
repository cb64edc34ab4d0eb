/*
 * Keeps the stored setting, the checked action and a repeating timer on one interval. The
 * constructor applies the stored value; a chosen action or an outside caller goes through
 * setMinutes(), which stores the value first and then applies it.
 */
#include "host/refreshschedule.h"

#include <QAction>
#include <QActionGroup>
#include <QSettings>

#include <algorithm>
#include <chrono>

namespace {

// A missing or hand-edited setting ends here too: 30 stays 30, 20 becomes 0.
int validMinutes(int minutes)
{
    const auto& choices = RefreshSchedule::choices;
    return std::find(choices.begin(), choices.end(), minutes) != choices.end() ? minutes : 0;
}

} // namespace

RefreshSchedule::RefreshSchedule(QObject* parent)
    : QObject(parent)
    , _group(new QActionGroup(this))
{
    _group->setExclusive(true);
    for (const int minutes : choices) {
        QAction* action = _group->addAction(minutes == 0 ? tr("Off") : tr("%1 Minutes").arg(minutes));
        action->setCheckable(true);
        action->setData(minutes);
        action->setObjectName(QStringLiteral("refreshEvery%1").arg(minutes));
        _actions.append(action);
    }
    // Triggered comes from a person's choice and not from setChecked(), so the check marks set in
    // apply() do not lead back here.
    connect(_group, &QActionGroup::triggered, this, [this](QAction* action) { setMinutes(action->data().toInt()); });
    connect(&_timer, &QTimer::timeout, this, &RefreshSchedule::due);
    apply(validMinutes(QSettings().value(QLatin1String(settingsKey)).toInt()));
}

void RefreshSchedule::setMinutes(int minutes)
{
    minutes = validMinutes(minutes);
    QSettings().setValue(QLatin1String(settingsKey), minutes);
    apply(minutes);
}

void RefreshSchedule::apply(int minutes)
{
    _minutes = minutes;
    for (QAction* action : _actions)
        action->setChecked(action->data().toInt() == minutes);
    if (minutes == 0) {
        _timer.stop();
        return;
    }
    _timer.start(std::chrono::minutes(minutes));
}
