/*
 * Reads and writes the shelf's few settings under one common prefix. A QSettings object is made
 * for each call, so nothing is cached here, and the application's name and organisation must be
 * set before the first call for the values to land in the right place.
 */
#include "feedshelfsettings.h"

#include <QSettings>

namespace {

QString key(const char* name)
{
    return QStringLiteral("FeedShelf/") + QLatin1String(name);
}

} // namespace

namespace FeedShelfSettings {

bool markReadOnSelect()
{
    // Without a stored value the answer is true.
    return QSettings().value(key("markReadOnSelect"), true).toBool();
}

void setMarkReadOnSelect(bool on)
{
    QSettings().setValue(key("markReadOnSelect"), on);
}

QList<int> splitSizes()
{
    // Nothing stored gives an empty list, which the controller takes as a sign to use its own
    // sizes.
    QList<int> sizes;
    for (const QVariant& size : QSettings().value(key("splitSizes")).toList())
        sizes.append(size.toInt());
    return sizes;
}

void setSplitSizes(const QList<int>& sizes)
{
    QVariantList values;
    for (int size : sizes)
        values.append(size);
    QSettings().setValue(key("splitSizes"), values);
}

QString selectedFeed()
{
    return QSettings().value(key("selectedFeed")).toString();
}

void setSelectedFeed(const QString& feed)
{
    QSettings().setValue(key("selectedFeed"), feed);
}

} // namespace FeedShelfSettings
