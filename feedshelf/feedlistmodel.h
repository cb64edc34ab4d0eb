#pragma once

#include "feedstore/fetchstate.h"

#include <QAbstractItemModel>

#include <cstdint>
#include <unordered_map>
#include <vector>

class ManagedObjectContext;
class RSSFeed;

// The store's feeds, in the order they were subscribed: title and unread
// count, bold while a feed has unread articles, marked when its last fetch
// failed (the reason in the tool tip).
class FeedListModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column { TitleColumn, UnreadColumn, ColumnCount };

    explicit FeedListModel(ManagedObjectContext* context, QObject* parent = nullptr);

    // Fetches the feeds again: a reset when the list changed, otherwise
    // every row is announced changed.
    void reload();

    RSSFeed* feedAt(const QModelIndex& index) const;
    // The row of the feed stored at rowID, or an invalid index.
    QModelIndex indexOfFeed(std::int64_t rowID) const;
    const std::vector<RSSFeed*>& feeds() const { return _feeds; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    ManagedObjectContext* _context;
    std::vector<RSSFeed*> _feeds;
    // How each feed was fetched last, by row, as of the last reload.
    std::unordered_map<std::int64_t, FetchState> _fetchStates;
};
