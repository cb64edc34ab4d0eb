#include "articlelookup.h"

#include "feedstore/managedobjectcontext.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "feedstore/rsspersistentstack.h"
#include "feedstore/sqlite.h"
#include "platform/errorpresentation.h"

#include <algorithm>
#include <charconv>

namespace rssctl {

namespace {

// The feed row of the article: the context loads articles feed by feed, so
// the feed is asked of the file first rather than loading every article.
std::optional<std::int64_t> channelOf(std::int64_t id)
{
    std::string error;
    const sqlite::Database database = sqlite::Database::open(RSSPersistentStack::storePath(), error);
    if (!database)
        return std::nullopt;
    sqlite::Statement statement(database, "SELECT channel FROM item WHERE id = ?");
    if (!statement)
        return std::nullopt;
    statement.bind(1, id);
    if (statement.step() != sqlite::Statement::Step::Row)
        return std::nullopt;
    return statement.optionalInteger(0);
}

} // namespace

bool isArticleID(std::string_view operand)
{
    return !operand.empty() && std::all_of(operand.begin(), operand.end(), [](char c) { return c >= '0' && c <= '9'; });
}

RSSItem* articleWithID(ManagedObjectContext& context, std::string_view id)
{
    std::int64_t row = 0;
    const char* end = id.data() + id.size();
    const bool number = isArticleID(id) && std::from_chars(id.data(), end, row).ptr == end;
    if (const std::optional<std::int64_t> channel = number ? channelOf(row) : std::nullopt) {
        for (RSSFeed* feed : context.fetchFeeds()) {
            if (feed->rowID() != *channel)
                continue;
            for (RSSItem* article : feed->items().allObjects()) {
                if (article->rowID() == row)
                    return article;
            }
        }
    }
    platform::presentError({"no article with id " + std::string(id)});
    return nullptr;
}

} // namespace rssctl
