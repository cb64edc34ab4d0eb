#include "articlelistmodel.h"

#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"

#include <QDateTime>
#include <QFont>
#include <QLocale>

#include <algorithm>

QString articleDateText(const RSSItem& item)
{
    if (!item.date())
        return {};
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(item.date()->time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(milliseconds), QLocale::ShortFormat);
}

ArticleListModel::ArticleListModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

void ArticleListModel::setFeed(RSSFeed* feed)
{
    if (feed == _feed)
        return;
    _feed = feed;
    reload();
}

void ArticleListModel::setTitleFilter(const QString& text)
{
    if (text == _titleFilter)
        return;
    _titleFilter = text;
    reload();
}

std::vector<RSSItem*> ArticleListModel::fetchItems() const
{
    if (!_feed || _feed->isDeleted())
        return {};
    std::vector<RSSItem*> items = _feed->items().allObjects();
    const QString filter = _titleFilter.trimmed();
    if (!filter.isEmpty()) {
        std::erase_if(items, [&](const RSSItem* item) {
            return !QString::fromStdString(item->title().value_or("")).contains(filter, Qt::CaseInsensitive);
        });
    }
    // Newest first; undated articles after dated ones, the last stored first.
    std::sort(items.begin(), items.end(), [](const RSSItem* a, const RSSItem* b) {
        if (a->date() != b->date())
            return !b->date() || (a->date() && *a->date() > *b->date());
        return a->rowID() > b->rowID();
    });
    return items;
}

void ArticleListModel::reload()
{
    std::vector<RSSItem*> items = fetchItems();
    if (items == _items) {
        if (!_items.empty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
        return;
    }
    beginResetModel();
    _items = std::move(items);
    endResetModel();
}

RSSItem* ArticleListModel::itemAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this || index.row() >= rowCount())
        return nullptr;
    return _items[static_cast<std::size_t>(index.row())];
}

QModelIndex ArticleListModel::indexOfItem(std::int64_t rowID) const
{
    for (std::size_t row = 0; row < _items.size(); ++row) {
        if (rowID != 0 && _items[row]->rowID() == rowID)
            return index(static_cast<int>(row), 0);
    }
    return {};
}

QModelIndex ArticleListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return {};
    return createIndex(row, column);
}

QModelIndex ArticleListModel::parent(const QModelIndex&) const
{
    return {};
}

int ArticleListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_items.size());
}

int ArticleListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ArticleListModel::data(const QModelIndex& index, int role) const
{
    const RSSItem* item = itemAt(index);
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == DateColumn)
            return articleDateText(*item);
        if (item->title() && !item->title()->empty())
            return QString::fromStdString(*item->title());
        return tr("Untitled Article");
    case Qt::ToolTipRole:
        return item->link() ? QString::fromStdString(*item->link()) : QVariant();
    case Qt::FontRole: {
        if (item->isRead())
            return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    default:
        return {};
    }
}

QVariant ArticleListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TitleColumn: return tr("Title");
    case DateColumn: return tr("Date");
    default: return {};
    }
}
