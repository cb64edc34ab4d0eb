/*
 * Turns the store's feeds and their last fetch states into a two-column table, with one extra row
 * on top that sums up the unread articles. reload() fetches both from the context and keeps a
 * snapshot of what the rows show; comparing it with the previous snapshot tells which rows to
 * announce. Titles come from that snapshot, while unread counts, addresses and tool tips are read
 * from the feed objects when a view asks. Table row n stands for _feeds[n - 1], so the feed list
 * and the snapshot have to change together.
 */
#include "feedlistmodel.h"

#include "feedshelf/changedrows.h"
#include "feedshelf/feedtitle.h"
#include "feedstore/managedobjectcontext.h"
#include "feedstore/rssfeed.h"

#include <QApplication>
#include <QFont>
#include <QStyle>

namespace {

// Starts from the application's default font, so just the weight differs from the other rows.
QFont boldFont()
{
    QFont font;
    font.setBold(true);
    return font;
}

} // namespace

FeedListModel::FeedListModel(ManagedObjectContext* context, QObject* parent)
    : QAbstractTableModel(parent)
    , _context(context)
    , _errorIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning))
{
    reload();
}

void FeedListModel::reload()
{
    std::vector<RSSFeed*> feeds = _context ? _context->fetchFeeds() : std::vector<RSSFeed*>();
    _fetchStates = _context ? _context->fetchStates() : decltype(_fetchStates)();
    // Compares the feed pointers in order, so an added, removed, moved or replaced feed counts as
    // a change. _shown is empty before the first load alone, which makes that load a reset even
    // when the store has no feeds and both lists are empty.
    const bool sameRows = feeds == _feeds && !_shown.empty();
    if (!sameRows)
        beginResetModel();
    // A reset must have begun by now, because rowCount() follows _feeds and views may not see it
    // change unannounced.
    _feeds = std::move(feeds);
    std::vector<Shown> shown = shownRows();
    // After the swap _shown holds the new rows and the local `shown` the old ones, which the
    // comparison below needs.
    std::swap(shown, _shown);
    if (!sameRows) {
        endResetModel();
        return;
    }
    // Reached with the same feeds as before, so both snapshots have one entry per feed plus one
    // and can be compared row by row.
    std::vector<bool> changed(_shown.size());
    for (std::size_t row = 0; row < _shown.size(); ++row)
        changed[row] = !(_shown[row] == shown[row]);
    announceChangedRows(*this, changed);
}

std::vector<FeedListModel::Shown> FeedListModel::shownRows() const
{
    std::vector<Shown> rows;
    rows.reserve(_feeds.size() + 1);
    rows.push_back({tr("All Unread"), totalUnread(), std::nullopt});
    for (const RSSFeed* feed : _feeds) {
        // A feed with no recorded fetch gets no state, which compares as different once a first
        // fetch is recorded.
        const auto state = _fetchStates.find(feed->rowID());
        rows.push_back({shownFeedTitle(*feed), feed->numberOfUnreadArticles(),
                        state != _fetchStates.end() ? std::optional<FetchState>(state->second) : std::nullopt});
    }
    return rows;
}

RSSFeed* FeedListModel::feedAt(const QModelIndex& index) const
{
    // An index of a proxy model is refused, so callers have to map to the source first. Row 0 has
    // no feed; row 3 gives _feeds[2].
    if (!index.isValid() || index.model() != this || index.row() < 1 || index.row() >= rowCount())
        return nullptr;
    return _feeds[static_cast<std::size_t>(index.row() - 1)];
}

QModelIndex FeedListModel::indexOfFeed(std::int64_t rowID) const
{
    for (std::size_t row = 0; row < _feeds.size(); ++row) {
        // Row ID 0 stands for no feed and matches nothing; a caller without a selection can pass
        // it and gets an invalid index.
        if (rowID != 0 && _feeds[row]->rowID() == rowID)
            return index(static_cast<int>(row) + 1, TitleColumn);
    }
    return {};
}

const QString& FeedListModel::titleAt(int row) const
{
    // Throws std::out_of_range for a row outside the last snapshot.
    return _shown.at(static_cast<std::size_t>(row)).title;
}

std::int64_t FeedListModel::totalUnread() const
{
    std::int64_t total = 0;
    // A feed may be deleted while it is still listed here until the next reload; it then adds
    // nothing to the sum.
    for (const RSSFeed* feed : _feeds)
        total += feed->isDeleted() ? 0 : feed->numberOfUnreadArticles();
    return total;
}

int FeedListModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(_feeds.size()) + 1;
}

int FeedListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FeedListModel::data(const QModelIndex& index, int role) const
{
    // Refuses indexes that are invalid, out of range, from another model or below a parent, so the
    // code below can use the row unchecked.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (index.row() == 0)
        return allUnreadData(index.column(), role);
    const RSSFeed* feed = feedAt(index);
    return feed ? feedData(*feed, index.row(), index.column(), role) : QVariant();
}

std::string FeedListModel::skippedTextOf(const RSSFeed& feed) const
{
    const auto state = _fetchStates.find(feed.rowID());
    return state != _fetchStates.end() ? skippedEntriesText(state->second.skipped) : std::string();
}

const FetchState* FeedListModel::failedState(const RSSFeed& feed) const
{
    const auto state = _fetchStates.find(feed.rowID());
    // The pointer leads into _fetchStates, so it holds until the next reload replaces that map.
    return state != _fetchStates.end() && state->second.error ? &state->second : nullptr;
}

QVariant FeedListModel::feedData(const RSSFeed& feed, int row, int column, int role) const
{
    const int unread = feed.numberOfUnreadArticles();
    const FetchState* failed = failedState(feed);
    switch (role) {
    case Qt::DisplayRole:
        // A count of zero leaves the cell blank instead of showing 0.
        if (column == UnreadColumn)
            return unread > 0 ? QVariant(unread) : QVariant();
        return titleAt(row);
    case Qt::ToolTipRole: {
        QString tip = shownFeedAddress(feed);
        // The tip grows by lines: address, failure, skipped entries. A line break goes in just
        // where something precedes it, so a feed without an address starts with the failure.
        if (failed) {
            const Date now = std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
            tip += (tip.isEmpty() ? "" : "\n") +
                   tr("Last refresh failed: %1").arg(QString::fromStdString(fetchStatusText(*failed, now)));
        }
        if (const std::string skipped = skippedTextOf(feed); !skipped.empty())
            tip += (tip.isEmpty() ? "" : "\n") + QString::fromStdString(skipped);
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case Qt::DecorationRole:
        return failed && column == TitleColumn ? QVariant(_errorIcon) : QVariant();
    case Qt::FontRole:
        return unread > 0 ? QVariant(boldFont()) : QVariant();
    case Qt::TextAlignmentRole:
        return column == UnreadColumn ? QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case RowIDRole:
        return QVariant::fromValue<qint64>(feed.rowID());
    case IsAllUnreadRole:
        return false;
    case UnreadCountRole:
        return unread;
    case FeedURLRole:
        return feed.feedURL() ? QVariant(QString::fromStdString(*feed.feedURL())) : QVariant();
    case SiteLinkRole:
        return feed.link() ? QVariant(QString::fromStdString(*feed.link())) : QVariant();
    case FetchErrorRole:
        return failed ? QVariant(QString::fromStdString(*failed->error)) : QVariant();
    default:
        return {};
    }
}

// Answers for the top row, which has no feed behind it: the feed's address, site and fetch error
// roles fall through to an empty value. The sum is kept in 64 bits, unlike a single feed's count.
QVariant FeedListModel::allUnreadData(int column, int role) const
{
    const std::int64_t total = totalUnread();
    switch (role) {
    case Qt::DisplayRole:
        if (column == UnreadColumn)
            return total > 0 ? QVariant::fromValue<qint64>(total) : QVariant();
        return titleAt(0);
    case Qt::ToolTipRole:
        return tr("The unread articles of every feed, newest first");
    case Qt::DecorationRole:
        return column == TitleColumn && !_allUnreadIcon.isNull() ? QVariant(_allUnreadIcon) : QVariant();
    case Qt::FontRole:
        return total > 0 ? QVariant(boldFont()) : QVariant();
    case Qt::TextAlignmentRole:
        return column == UnreadColumn ? QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case RowIDRole:
        return QVariant::fromValue<qint64>(0);
    case IsAllUnreadRole:
        return true;
    case UnreadCountRole:
        return QVariant::fromValue<qint64>(total);
    default:
        return {};
    }
}

QVariant FeedListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TitleColumn: return tr("Feed");
    case UnreadColumn: return tr("Unread");
    default: return {};
    }
}
