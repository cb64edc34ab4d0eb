#include "host/newarticlesnotifier.h"

#include "agent/rssdnotifications.h"
#include "agent/rssdprogram.h"
#include "feedstore/rsspersistentstack.h"
#include "platform/system/distributednotificationcenter.h"
#include "platform/system/filelock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace {

// Often enough to seem at once; a look at the lock costs one open.
constexpr int saveWatchMilliseconds = 100;

} // namespace

NewArticlesNotifier::NewArticlesNotifier(QObject* parent)
    : QObject(parent)
    , _observer(new platform::DistributedNotificationObserver(this))
{
    _saveWatch.setInterval(saveWatchMilliseconds);
    connect(&_saveWatch, &QTimer::timeout, this, &NewArticlesNotifier::checkSaved);
    connect(_observer, &platform::DistributedNotificationObserver::notificationReceived, this,
            &NewArticlesNotifier::notice);
}

void NewArticlesNotifier::notice(const QString& name, const QVariantMap&)
{
    if (name == QLatin1String(RSSDFeedWillStartRefresh)) {
        // A run starts only once the one before has saved and let go of the
        // lock: that one is done.
        if (_saveWatch.isActive())
            runSaved();
        _before = countArticles(RSSPersistentStack::storePath());
    } else if (name == QLatin1String(RSSDFeedDidEndRefresh)) {
        // A run whose start went unheard cannot be counted.
        if (!_before)
            return;
        _saveWatch.start();
        checkSaved();
    }
}

void NewArticlesNotifier::checkSaved()
{
    if (!platform::FileLock::isHeld(RSSDRunLockPath()))
        runSaved();
}

void NewArticlesNotifier::runSaved()
{
    _saveWatch.stop();
    const std::optional<ArticleCounts> before = std::move(_before);
    _before.reset();
    const std::optional<ArticleCounts> after = countArticles(RSSPersistentStack::storePath());
    if (!before || !after)
        return;
    const NewArticles articles = newArticlesBetween(*before, *after);
    if (articles.total > 0)
        notify(articles);
    emit runCounted(articles.total);
}

void NewArticlesNotifier::notify(const NewArticles& articles)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(serviceName), QLatin1String(servicePath),
                                                       QLatin1String(serviceName), QStringLiteral("Notify"));
    call << QString::fromLatin1(applicationName) << 0u << QStringLiteral("application-rss+xml")
         << newArticlesSummary(articles) << newArticlesBody(articles) << QStringList() << QVariantMap() << -1;
    // Not waited for. Without a notification service (or a bus) the answer
    // is an error, and the person has nothing to learn from it.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        emit notificationAnswered(!answered->isError());
    });
}
