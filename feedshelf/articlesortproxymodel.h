#pragma once

#include <QCollator>
#include <QSortFilterProxyModel>
#include <QString>

class ArticleListModel;

// The articles as the shelf lists them: narrowed to those whose title holds
// the search text (any case), newest first unless the person sorts by
// another column. Undated articles come after dated ones, the last stored
// first.
class ArticleSortProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ArticleSortProxyModel(ArticleListModel* articles, QObject* parent = nullptr);

    const QString& titleFilter() const { return _titleFilter; }
    void setTitleFilter(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    ArticleListModel* _articles;
    QString _titleFilter;
    QCollator _collator;
};
