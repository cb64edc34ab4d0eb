#pragma once

#include <QAbstractItemModel>
#include <QString>

#include <cstdint>
#include <vector>

class RSSFeed;
class RSSItem;

// The articles of one feed, newest first, narrowed to those whose title
// holds the search text (any case). Unread articles are bold.
class ArticleListModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column { TitleColumn, DateColumn, ColumnCount };

    explicit ArticleListModel(QObject* parent = nullptr);

    RSSFeed* feed() const { return _feed; }
    void setFeed(RSSFeed* feed);
    const QString& titleFilter() const { return _titleFilter; }
    void setTitleFilter(const QString& text);
    // Reads the feed's articles again: a reset when the list changed,
    // otherwise every row is announced changed.
    void reload();

    RSSItem* itemAt(const QModelIndex& index) const;
    QModelIndex indexOfItem(std::int64_t rowID) const;
    const std::vector<RSSItem*>& items() const { return _items; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<RSSItem*> fetchItems() const;

    RSSFeed* _feed = nullptr;
    QString _titleFilter;
    std::vector<RSSItem*> _items;
};

// An article's date as the shelf shows it, in the person's time zone.
QString articleDateText(const RSSItem& item);
