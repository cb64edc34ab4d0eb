#pragma once

#include "feedstore/fetchstate.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

class ManagedObjectContext;
class RSSFeed;

// The "All Unread" entry, then the store's feeds in the order they were
// stored (FeedSortProxyModel sorts them): title and unread count, bold while
// there is something unread, marked when the last fetch failed (the reason
// in the tool tip).
class FeedListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { TitleColumn, UnreadColumn, ColumnCount };
    enum Role {
        // The feed's row in the store; 0 for "All Unread".
        RowIDRole = Qt::UserRole + 1,
        IsAllUnreadRole,
        UnreadCountRole,
        FeedURLRole,
        SiteLinkRole,
        // Why the last fetch failed; null when it did not.
        FetchErrorRole,
    };

    explicit FeedListModel(ManagedObjectContext* context, QObject* parent = nullptr);

    // Fetches the feeds again: a reset when the list changed, otherwise
    // only the rows that show something else are announced changed.
    void reload();

    void setErrorIcon(const QIcon& icon) { _errorIcon = icon; }
    void setAllUnreadIcon(const QIcon& icon) { _allUnreadIcon = icon; }

    // Nothing for "All Unread".
    RSSFeed* feedAt(const QModelIndex& index) const;
    // The title cell of the feed stored at rowID, or an invalid index.
    QModelIndex indexOfFeed(std::int64_t rowID) const;
    QModelIndex allUnreadIndex() const { return index(0, TitleColumn); }
    bool isAllUnread(const QModelIndex& index) const { return index.isValid() && index.row() == 0; }
    const std::vector<RSSFeed*>& feeds() const { return _feeds; }
    // The shown title of row `row`, as sorting compares it.
    const QString& titleAt(int row) const;
    std::int64_t totalUnread() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant feedData(const RSSFeed& feed, int row, int column, int role) const;
    QVariant allUnreadData(int column, int role) const;
    const FetchState* failedState(const RSSFeed& feed) const;
    // What the feed's last document skipped, said for people; empty if nothing.
    std::string skippedTextOf(const RSSFeed& feed) const;

    // What a row shows, as of the last reload: a row is announced changed
    // when this differs.
    struct Shown {
        QString title;
        std::int64_t unread = 0;
        std::optional<FetchState> fetchState;
        bool operator==(const Shown&) const = default;
    };
    std::vector<Shown> shownRows() const;

    ManagedObjectContext* _context;
    std::vector<RSSFeed*> _feeds;
    // Row 0 is "All Unread"; then one per feed.
    std::vector<Shown> _shown;
    // How each feed was fetched last, by row, as of the last reload.
    std::unordered_map<std::int64_t, FetchState> _fetchStates;
    QIcon _errorIcon;
    QIcon _allUnreadIcon;
};
