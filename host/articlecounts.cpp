/*
 * Takes a snapshot of how many articles each feed holds and turns two such snapshots into a list
 * of gains and its wording. A caller counts before and after a run, compares the two maps, then
 * formats the result as a summary and a body. Feeds are matched by row, not by name, so one
 * renamed in between still compares with itself.
 */
#include "host/articlecounts.h"

#include "feedstore/rssfeed.h"
#include "subscriptions/feedaddress.h"
#include "subscriptions/openedstore.h"

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("NewArticles", text);
}

// As the feed shelf names it: its title, else its address.
QString feedName(const RSSFeed& feed)
{
    if (feed.title() && !feed.title()->empty())
        return QString::fromStdString(*feed.title());
    if (feed.feedURL())
        return QString::fromStdString(subscriptions::addressForDisplay(*feed.feedURL()));
    return tr("(untitled)");
}

} // namespace

std::optional<ArticleCounts> countArticles(const std::string& storePath)
{
    // With an error code, exists() does not throw; a path that cannot be examined gives false, and
    // so an empty map rather than nullopt.
    std::error_code ignored;
    if (!std::filesystem::exists(storePath, ignored))
        return ArticleCounts();
    platform::Error error;
    const std::unique_ptr<subscriptions::OpenedStore> store = subscriptions::OpenedStore::open(storePath, error);
    if (!store)
        return std::nullopt;
    ArticleCounts counts;
    // Each count is one look-up in the store's per-feed tally.
    for (const RSSFeed* feed : store->context().fetchFeeds())
        counts[feed->rowID()] = {feedName(*feed), static_cast<std::int64_t>(feed->items().count())};
    return counts;
}

NewArticles newArticlesBetween(const ArticleCounts& before, const ArticleCounts& after)
{
    NewArticles found;
    for (const auto& [row, count] : after) {
        // A feed without an earlier count is skipped, not counted from zero: {1: 10} before and
        // {1: 12, 2: 30} after give a total of 2, not 32.
        const auto earlier = before.find(row);
        if (earlier == before.end() || count.articles <= earlier->second.articles)
            continue;
        const std::int64_t added = count.articles - earlier->second.articles;
        found.total += added;
        found.byFeed.emplace_back(count.name, added);
    }
    // The map has no order of its own, so equal gains are settled by name to keep the list steady.
    std::sort(found.byFeed.begin(), found.byFeed.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first.localeAwareCompare(b.first) < 0;
    });
    return found;
}

QString newArticlesSummary(const NewArticles& articles)
{
    return articles.total == 1 ? tr("1 new article") : tr("%1 new articles").arg(articles.total);
}

QString newArticlesBody(const NewArticles& articles, std::size_t named)
{
    QStringList parts;
    for (std::size_t i = 0; i < articles.byFeed.size() && i < named; ++i)
        parts.append(QStringLiteral("%1 (%2)").arg(articles.byFeed[i].first).arg(articles.byFeed[i].second));
    QString body = parts.join(QStringLiteral(", "));
    // Seven feeds with `named` at 5 list five, then " and 2 more feeds"; six take the singular
    // form.
    if (articles.byFeed.size() > named) {
        const std::size_t more = articles.byFeed.size() - named;
        body += more == 1 ? tr(" and 1 more feed") : tr(" and %1 more feeds").arg(more);
    }
    return body;
}
