/*
 * Sorts a list of objects by comparing their values key by key, the first key that differs
 * deciding.
 */
#include "platform/ui/sortdescriptor.h"

#include "platform/ui/keyvaluecoding.h"

#include <algorithm>

namespace platform {

namespace {

// Negative, zero or positive as a orders before, with or after b.
int compareValues(const QVariant& a, const QVariant& b)
{
    // Present counts 1 and missing 0, so missing against present gives 0 - 1 = -1; a descending
    // descriptor therefore puts missing values last.
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    // Values that have no order between them also end here as a tie, leaving the next descriptor
    // to decide.
    return 0;
}

} // namespace

QList<QObject*> sortedArrayUsingDescriptors(QList<QObject*> objects, const QList<SortDescriptor>& descriptors)
{
    if (descriptors.isEmpty())
        return objects;
    std::stable_sort(objects.begin(), objects.end(), [&](const QObject* a, const QObject* b) {
        for (const SortDescriptor& descriptor : descriptors) {
            const int order = compareValues(valueForKey(a, descriptor.key), valueForKey(b, descriptor.key));
            if (order != 0)
                return descriptor.ascending ? order < 0 : order > 0;
        }
        return false;
    });
    return objects;
}

} // namespace platform
