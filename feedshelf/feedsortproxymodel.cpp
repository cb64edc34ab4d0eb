/*
 * Orders the feed model's rows for the view, keeping the row for all unread articles on top. It
 * sorts by title at the start and again by itself when the source announces changed rows.
 */
#include "feedsortproxymodel.h"

#include "feedshelf/feedlistmodel.h"
#include "feedshelf/titlecollator.h"

FeedSortProxyModel::FeedSortProxyModel(FeedListModel* feeds, QObject* parent)
    : QSortFilterProxyModel(parent)
    , _feeds(feeds)
    , _collator(titleCollator())
{
    setSourceModel(feeds);
    setDynamicSortFilter(true);
    sort(FeedListModel::TitleColumn, Qt::AscendingOrder);
}

bool FeedSortProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // On top in either order.
    const bool leftFirst = _feeds->isAllUnread(left);
    const bool rightFirst = _feeds->isAllUnread(right);
    // For a descending sort Qt turns the result round, so the top row has to count as the greatest
    // there. With it on the left, ascending gives true == true, so it is less; descending gives
    // false == true, so it is not less, and it stays on top both ways.
    if (leftFirst || rightFirst)
        return (sortOrder() == Qt::AscendingOrder) == (leftFirst && !rightFirst);
    if (left.column() == FeedListModel::UnreadColumn) {
        const int leftCount = left.data(FeedListModel::UnreadCountRole).toInt();
        const int rightCount = right.data(FeedListModel::UnreadCountRole).toInt();
        // Equal counts fall through to the title order.
        if (leftCount != rightCount)
            return leftCount < rightCount;
    }
    const int order = _collator.compare(_feeds->titleAt(left.row()), _feeds->titleAt(right.row()));
    if (order != 0)
        return order < 0;
    // Titles that compare equal keep to the order of the store, so their places do not depend on
    // the sort's whims.
    return left.row() < right.row();
}
