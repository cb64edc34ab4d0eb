#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace platform {

// Orders objects by the value of one key; several descriptors order by the
// first, then the next for ties.
struct SortDescriptor {
    QString key;
    bool ascending = true;

    friend bool operator==(const SortDescriptor&, const SortDescriptor&) = default;
};

// The objects in the order of the descriptors; a stable sort, so ties keep
// their order. Values compare as Qt compares variants (numbers as numbers,
// strings as strings); a missing value comes first.
QList<QObject*> sortedArrayUsingDescriptors(QList<QObject*> objects, const QList<SortDescriptor>& descriptors);

} // namespace platform
