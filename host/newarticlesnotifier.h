#pragma once

#include "host/articlecounts.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <optional>

namespace platform {
class DistributedNotificationObserver;
}

// Tells the person on the desktop when a refresh brought new articles,
// whoever started it (the window, its timer, rssctl, a systemd timer): it
// hears every run's notices on the bus and counts each feed's articles when
// the run starts and again once its save has reached the file. The end
// notice comes before the save; the run holds its lock until the save is
// done, so the lock is watched, without waiting, until it is free.
class NewArticlesNotifier : public QObject {
    Q_OBJECT

public:
    // The freedesktop notification service and the name we show there.
    static constexpr const char* serviceName = "org.freedesktop.Notifications";
    static constexpr const char* servicePath = "/org/freedesktop/Notifications";
    static constexpr const char* applicationName = "Corvane Feeds";

    explicit NewArticlesNotifier(QObject* parent = nullptr);

signals:
    // Each run heard from start to saved end, with what it brought (none
    // included); a desktop notification was asked for when that is not 0.
    void runCounted(qint64 newArticles);
    // The bus answered a notification: shown, or refused (no service, say),
    // which is nothing to tell anyone about.
    void notificationAnswered(bool shown);

private:
    void notice(const QString& name, const QVariantMap& userInfo);
    void checkSaved();
    void runSaved();
    void notify(const NewArticles& articles);

    platform::DistributedNotificationObserver* _observer;
    // Taken at the start notice of the run being heard.
    std::optional<ArticleCounts> _before;
    // Polls the run's lock between the end notice and the save.
    QTimer _saveWatch;
};
