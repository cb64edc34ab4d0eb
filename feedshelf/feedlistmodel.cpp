#include "feedlistmodel.h"

#include "feedstore/managedobjectcontext.h"
#include "feedstore/rssfeed.h"

#include <QApplication>
#include <QFont>
#include <QStyle>

FeedListModel::FeedListModel(ManagedObjectContext* context, QObject* parent)
    : QAbstractItemModel(parent)
    , _context(context)
{
    reload();
}

void FeedListModel::reload()
{
    std::vector<RSSFeed*> feeds = _context ? _context->fetchFeeds() : std::vector<RSSFeed*>();
    _fetchStates = _context ? _context->fetchStates() : decltype(_fetchStates)();
    if (feeds == _feeds) {
        if (!_feeds.empty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
        return;
    }
    beginResetModel();
    _feeds = std::move(feeds);
    endResetModel();
}

RSSFeed* FeedListModel::feedAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || index.row() >= rowCount())
        return nullptr;
    return _feeds[static_cast<std::size_t>(index.row())];
}

QModelIndex FeedListModel::indexOfFeed(std::int64_t rowID) const
{
    for (std::size_t row = 0; row < _feeds.size(); ++row) {
        if (rowID != 0 && _feeds[row]->rowID() == rowID)
            return index(static_cast<int>(row), 0);
    }
    return {};
}

QModelIndex FeedListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return {};
    return createIndex(row, column);
}

QModelIndex FeedListModel::parent(const QModelIndex&) const
{
    return {};
}

int FeedListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_feeds.size());
}

int FeedListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FeedListModel::data(const QModelIndex& index, int role) const
{
    const RSSFeed* feed = feedAt(index);
    if (!feed)
        return {};
    const int unread = feed->numberOfUnreadArticles();
    const auto state = _fetchStates.find(feed->rowID());
    const bool failed = state != _fetchStates.end() && state->second.error;
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == UnreadColumn)
            return unread > 0 ? QVariant(unread) : QVariant();
        if (feed->title() && !feed->title()->empty())
            return QString::fromStdString(*feed->title());
        return QString::fromStdString(feed->feedURL().value_or(tr("Untitled Feed").toStdString()));
    case Qt::ToolTipRole: {
        QString tip = QString::fromStdString(feed->feedURL().value_or(""));
        if (failed) {
            const Date now = std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
            tip += (tip.isEmpty() ? "" : "\n") + tr("Last refresh failed: %1")
                                                    .arg(QString::fromStdString(fetchStatusText(state->second, now)));
        }
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case Qt::DecorationRole:
        if (!failed || index.column() != TitleColumn)
            return {};
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    case Qt::FontRole: {
        if (unread == 0)
            return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::TextAlignmentRole:
        if (index.column() == UnreadColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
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
