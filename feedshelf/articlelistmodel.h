#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <vector>

class ManagedObjectContext;
class RSSFeed;
class RSSItem;

// The articles the shelf lists: one feed's, or every feed's unread ones
// ("All Unread"), in no particular order (ArticleSortProxyModel sorts and
// searches them). Unread articles are bold.
class ArticleListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { TitleColumn, DateColumn, FeedColumn, ColumnCount };
    enum Role {
        RowIDRole = Qt::UserRole + 1,
        IsReadRole,
        LinkRole,
        // Microseconds since 1970; null for an undated article.
        DateRole,
    };

    explicit ArticleListModel(QObject* parent = nullptr);

    RSSFeed* feed() const { return _feed; }
    bool showsAllUnread() const { return _allUnread != nullptr; }
    // One feed's articles; nothing shows none.
    void setFeed(RSSFeed* feed);
    // Every feed's unread articles. An article stays listed once it is read
    // until the list is chosen again, so that reading does not pull the
    // list from under the person.
    void showAllUnread(ManagedObjectContext* context);
    // Reads the articles again: a reset when the list changed, otherwise
    // only the rows that show something else are announced changed.
    void reload();

    RSSItem* itemAt(const QModelIndex& index) const;
    QModelIndex indexOfItem(std::int64_t rowID) const;
    const std::vector<RSSItem*>& items() const { return _items; }
    // The shown title and feed title, as sorting and searching compare them.
    const QString& titleAt(int row) const { return _titles.at(static_cast<std::size_t>(row)); }
    // Whether row `left` is older than row `right`: by date, undated first,
    // then by the order they were stored.
    bool isOlder(int left, int right) const;
    QString feedTitleAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // In All Unread, the articles `kept` stay listed while they exist.
    std::vector<RSSItem*> fetchItems(const std::vector<RSSItem*>& kept) const;
    void replaceItems(std::vector<RSSItem*> items);

    RSSFeed* _feed = nullptr;
    ManagedObjectContext* _allUnread = nullptr;
    std::vector<RSSItem*> _items;
    std::vector<QString> _titles;
    // Sort keys beside the items: a list of every unread article is long.
    struct Age {
        std::int64_t date;
        std::int64_t rowID;
        auto operator<=>(const Age&) const = default;
    };
    std::vector<Age> _ages;
    std::vector<bool> _readStates;
};

// An article's date as the list shows it: the person's locale, local time;
// the time for today's, the day for older ones.
QString articleDateText(const RSSItem& item);
// Day and time in full, for the article's header.
QString articleFullDateText(const RSSItem& item);
