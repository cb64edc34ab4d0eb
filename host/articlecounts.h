#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// How many articles each feed of the store holds, by feed row, with the
// name a person knows the feed by. A refresh only adds articles, so the
// difference of two counts around a run is what the run brought.
struct FeedArticleCount {
    QString name;
    std::int64_t articles = 0;
};
using ArticleCounts = std::unordered_map<std::int64_t, FeedArticleCount>;

// The counts of the store at `storePath`: none for a store not made yet;
// nothing when it cannot be read. Never creates the file.
std::optional<ArticleCounts> countArticles(const std::string& storePath);

// What a run brought: the feeds that gained articles, the most first. Feeds
// subscribed or removed meanwhile count for nothing.
struct NewArticles {
    std::int64_t total = 0;
    std::vector<std::pair<QString, std::int64_t>> byFeed;
};
NewArticles newArticlesBetween(const ArticleCounts& before, const ArticleCounts& after);

// "12 new articles"
QString newArticlesSummary(const NewArticles& articles);
// "Ars (8), LWN (4)", naming at most `named` feeds: "…, Six (1) and 3 more feeds".
QString newArticlesBody(const NewArticles& articles, std::size_t named = 5);
