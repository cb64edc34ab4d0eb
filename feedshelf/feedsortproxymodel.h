#pragma once

#include <QCollator>
#include <QSortFilterProxyModel>

class FeedListModel;

// The feeds as the shelf lists them: "All Unread" always on top, then by
// title as the person's language orders words, whatever their case.
class FeedSortProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit FeedSortProxyModel(FeedListModel* feeds, QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    FeedListModel* _feeds;
    QCollator _collator;
};
