/*
 * Supplies the shelf's article table from either one feed or the unread articles of a whole
 * context, and formats the dates it shows. Choosing a source or reloading goes through fetchItems,
 * which gathers the articles, and then replaceItems, which stores them and tells the views.
 * Titles, ages and read states are copied into vectors parallel to _items, so sorting and
 * searching need not ask the articles, and a reload can tell what changed. The item pointers are
 * not owned here.
 */
#include "articlelistmodel.h"

#include "feedshelf/changedrows.h"
#include "feedshelf/feedtitle.h"
#include "feedstore/displaytitle.h"
#include "feedstore/managedobjectcontext.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"

#include <QDateTime>
#include <QFont>
#include <QLocale>

#include <limits>
#include <unordered_set>

namespace {

// An untitled article by its first words or its address.
QString shownTitle(const RSSItem& item)
{
    const std::string title = displayTitle(item);
    return title.empty() ? ArticleListModel::tr("Untitled Article") : QString::fromStdString(title);
}

} // namespace

namespace {

// Needs a dated article, because the date is dereferenced unchecked; both callers test it first.
QDateTime localDateTime(const RSSItem& item)
{
    // The cast drops the part below a millisecond: 1,999 microseconds become 1 millisecond.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(item.date()->time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(milliseconds).toLocalTime();
}

} // namespace

QString articleDateText(const RSSItem& item)
{
    if (!item.date())
        return {};
    // Local time decides what counts as today: at UTC+2 an article of 23:30 UTC yesterday is from
    // 01:30 today and shows its time. A date in the future shows its day, like an older one.
    const QDateTime date = localDateTime(item);
    // Today's articles by their time, older ones by their day: the list stays narrow.
    if (date.date() == QDate::currentDate())
        return QLocale::system().toString(date.time(), QLocale::ShortFormat);
    return QLocale::system().toString(date.date(), QLocale::ShortFormat);
}

QString articleFullDateText(const RSSItem& item)
{
    return item.date() ? QLocale::system().toString(localDateTime(item), QLocale::LongFormat) : QString();
}

ArticleListModel::ArticleListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void ArticleListModel::setFeed(RSSFeed* feed)
{
    // Choosing the feed already shown reads nothing again; reload() does that. In All Unread _feed
    // is null, so without the second test setFeed(nullptr) would leave that list standing.
    if (feed == _feed && !_allUnread)
        return;
    _feed = feed;
    _allUnread = nullptr;
    replaceItems(fetchItems({}));
}

void ArticleListModel::showAllUnread(ManagedObjectContext* context)
{
    _feed = nullptr;
    _allUnread = context;
    // Chosen afresh: the articles read meanwhile go.
    replaceItems(fetchItems({}));
}

// At most one of _feed and _allUnread is set, and with neither the list is empty. A feed's own
// list ignores `kept`.
std::vector<RSSItem*> ArticleListModel::fetchItems(const std::vector<RSSItem*>& kept) const
{
    if (_feed)
        return _feed->isDeleted() ? std::vector<RSSItem*>() : _feed->items().allObjects();
    if (!_allUnread)
        return {};
    std::vector<RSSItem*> items;
    std::unordered_set<const RSSItem*> listed;
    // Kept articles come first and in their old order, so a reload that finds nothing new yields
    // an equal list and no reset. With a (now read) and b kept, and b and c unread in the store,
    // the result is a, b, c; `listed` stops b from appearing twice.
    for (RSSItem* item : kept) {
        if (!item->isDeleted() && item->channel() && !item->channel()->isDeleted()) {
            items.push_back(item);
            listed.insert(item);
        }
    }
    for (RSSFeed* feed : _allUnread->fetchFeeds()) {
        // The stored count spares loading the feeds with nothing unread.
        if (feed->numberOfUnreadArticles() == 0)
            continue;
        for (RSSItem* item : _allUnread->unreadItemsOf(*feed)) {
            if (!listed.count(item))
                items.push_back(item);
        }
    }
    return items;
}

void ArticleListModel::replaceItems(std::vector<RSSItem*> items)
{
    // Compares pointers and their order, so the same articles in another order count as a new
    // list. Qt wants beginResetModel() before the rows change, hence the test ahead of the move.
    const bool sameRows = items == _items;
    if (!sameRows)
        beginResetModel();
    _items = std::move(items);
    std::vector<QString> titles;
    std::vector<Age> ages;
    std::vector<bool> readStates;
    titles.reserve(_items.size());
    ages.reserve(_items.size());
    readStates.reserve(_items.size());
    for (const RSSItem* item : _items) {
        titles.push_back(shownTitle(*item));
        // The smallest value puts undated articles before dated ones in the comparison of ages.
        const std::int64_t undated = std::numeric_limits<std::int64_t>::min();
        ages.push_back({item->date() ? item->date()->time_since_epoch().count() : undated, item->rowID()});
        readStates.push_back(item->isRead());
    }
    // After the swaps the locals hold the former values, which the comparison below needs. With
    // the same rows, old and new vectors have equal lengths, since they are always filled
    // together.
    std::swap(titles, _titles);
    std::swap(ages, _ages);
    std::swap(readStates, _readStates);
    if (!sameRows) {
        endResetModel();
        return;
    }
    // A change of the read state alone leaves the order and the search as
    // they are; a new title or date is sorted and searched again.
    std::vector<bool> readChanged(_items.size());
    std::vector<bool> shownChanged(_items.size());
    for (std::size_t row = 0; row < _items.size(); ++row) {
        // A row lands in one of the two lists at most: if both title and read state changed, it is
        // announced once, as a full change.
        shownChanged[row] = titles[row] != _titles[row] || ages[row] != _ages[row];
        readChanged[row] = !shownChanged[row] && readStates[row] != _readStates[row];
    }
    announceChangedRows(*this, readChanged, {Qt::FontRole, IsReadRole});
    announceChangedRows(*this, shownChanged);
}

void ArticleListModel::reload()
{
    // Passing the present list keeps articles read since All Unread was chosen.
    replaceItems(fetchItems(_items));
}

RSSItem* ArticleListModel::itemAt(const QModelIndex& index) const
{
    // An index of a proxy model gives null here and has to be mapped to this model first.
    if (!index.isValid() || index.model() != this || index.row() >= rowCount())
        return nullptr;
    return _items[static_cast<std::size_t>(index.row())];
}

QModelIndex ArticleListModel::indexOfItem(std::int64_t rowID) const
{
    for (std::size_t row = 0; row < _items.size(); ++row) {
        // A row ID of 0 matches nothing, even if a listed article has it.
        if (rowID != 0 && _items[row]->rowID() == rowID)
            return index(static_cast<int>(row), TitleColumn);
    }
    return {};
}

bool ArticleListModel::isOlder(int left, int right) const
{
    // Compares the date first and the row ID on a tie: with equal dates, row ID 3 is older than
    // row ID 7.
    return _ages[static_cast<std::size_t>(left)] < _ages[static_cast<std::size_t>(right)];
}

QString ArticleListModel::feedTitleAt(int row) const
{
    const RSSFeed* feed = _items.at(static_cast<std::size_t>(row))->channel();
    if (!feed)
        return {};
    // A feed with a missing or empty title goes by its address. This is worked out at each call,
    // unlike the article titles.
    return feed->title() && !feed->title()->empty() ? QString::fromStdString(*feed->title()) : shownFeedAddress(*feed);
}

int ArticleListModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so any valid parent has none.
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
        switch (index.column()) {
        case DateColumn: return articleDateText(*item);
        case FeedColumn: return feedTitleAt(index.row());
        default: return titleAt(index.row());
        }
    case Qt::ToolTipRole:
        return item->link() ? shownAddress(QString::fromStdString(*item->link())) : QVariant();
    // Font and IsReadRole are the answers that depend on the read state; replaceItems announces
    // just these two when it alone changes, so another such role must be added there.
    case Qt::FontRole: {
        if (item->isRead())
            return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    case RowIDRole:
        return QVariant::fromValue<qint64>(item->rowID());
    case IsReadRole:
        return item->isRead();
    case LinkRole:
        return item->link() ? QVariant(QString::fromStdString(*item->link())) : QVariant();
    // The raw tick count, in the same unit as the ages used for sorting.
    case DateRole:
        return item->date() ? QVariant::fromValue<qint64>(item->date()->time_since_epoch().count()) : QVariant();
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
    case FeedColumn: return tr("Feed");
    default: return {};
    }
}
