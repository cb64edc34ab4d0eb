#pragma once

#include <QList>
#include <QString>

// What the feed shelf keeps for next time in the host's settings
// (~/.config/Corvane/shelfhost.conf in shelfhost), under "FeedShelf/".
namespace FeedShelfSettings {

// Whether an article selected for a moment is marked read; on unless the
// person turned it off.
bool markReadOnSelect();
void setMarkReadOnSelect(bool on);

QList<int> splitSizes();
void setSplitSizes(const QList<int>& sizes);

// The address of the feed chosen last, allUnread for "All Unread", or empty.
inline const QString allUnread = QStringLiteral("all-unread:");
QString selectedFeed();
void setSelectedFeed(const QString& feed);

} // namespace FeedShelfSettings
