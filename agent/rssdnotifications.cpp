#include "rssdnotifications.h"

#include "platform/system/distributednotificationcenter.h"

#include <QVariantMap>

void RSSDPostFeedWillStartRefresh(int count)
{
    platform::DistributedNotificationCenter::defaultCenter().postNotificationNameObjectUserInfo(
        RSSDFeedWillStartRefresh, QVariantMap{{RSSDCountKey, qint32(count)}});
}

void RSSDPostFeedProgressRefresh(int progress, const QStringList& refreshedTitles)
{
    // The notice keeps its own (implicitly shared) copy of the titles, so the
    // caller may change its list right after.
    platform::DistributedNotificationCenter::defaultCenter().postNotificationNameObjectUserInfo(
        RSSDFeedProgressRefresh,
        QVariantMap{{RSSDProgressKey, qint32(progress)}, {RSSDRefreshedTitlesKey, refreshedTitles}});
}

void RSSDPostFeedDidEndRefresh()
{
    auto& center = platform::DistributedNotificationCenter::defaultCenter();
    center.postNotificationNameObject(RSSDFeedDidEndRefresh);
    center.flush();
}
