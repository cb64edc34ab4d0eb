/*
 * Sorts and searches the article list between the model and its view. Comparisons read the source
 * model directly, so the rows used here are source rows.
 */
#include "articlesortproxymodel.h"

#include "feedshelf/articlelistmodel.h"
#include "feedshelf/titlecollator.h"

ArticleSortProxyModel::ArticleSortProxyModel(ArticleListModel* articles, QObject* parent)
    : QSortFilterProxyModel(parent)
    , _articles(articles)
    , _collator(titleCollator())
{
    setSourceModel(articles);
    setDynamicSortFilter(true);
    // Newest first, as descending order reverses lessThan.
    sort(ArticleListModel::DateColumn, Qt::DescendingOrder);
}

void ArticleSortProxyModel::setTitleFilter(const QString& text)
{
    // A search of blanks alone equals no search.
    const QString trimmed = text.trimmed();
    if (trimmed == _titleFilter)
        return;
    _titleFilter = trimmed;
    invalidateFilter();
}

bool ArticleSortProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    return _titleFilter.isEmpty() || _articles->titleAt(sourceRow).contains(_titleFilter, Qt::CaseInsensitive);
}

bool ArticleSortProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Zero stands for a tie and falls through to age, which alone decides the date column. Equal
    // titles thus run oldest first ascending, newest first descending.
    int order = 0;
    switch (left.column()) {
    case ArticleListModel::TitleColumn:
        order = _collator.compare(_articles->titleAt(left.row()), _articles->titleAt(right.row()));
        break;
    case ArticleListModel::FeedColumn:
        order = _collator.compare(_articles->feedTitleAt(left.row()), _articles->feedTitleAt(right.row()));
        break;
    default:
        break;
    }
    return order != 0 ? order < 0 : _articles->isOlder(left.row(), right.row());
}
