// list and articles: what the store holds, as a table for people or as
// JSON for scripts.
#include "tools/command.h"
#include "tools/commands.h"
#include "tools/feedaddress.h"
#include "tools/jsonobject.h"
#include "tools/storesession.h"
#include "tools/texttable.h"

#include "feedstore/displaytitle.h"
#include "feedstore/fetchstate.h"
#include "feedstore/managedobjectcontext.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"

#include <iostream>

namespace rssctl {

namespace {

Date currentDate()
{
    return std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
}

std::optional<std::string> shownAddress(const RSSFeed& feed)
{
    if (!feed.feedURL())
        return std::nullopt;
    return addressForDisplay(*feed.feedURL());
}

// Untitled articles by their first words or address; "(untitled)" when
// they have neither.
std::string shownTitle(const RSSItem& article)
{
    std::string title = displayTitle(article);
    return title.empty() ? "(untitled)" : title;
}

std::optional<std::string> skippedText(const FetchState& state)
{
    std::string text = skippedEntriesText(state.skipped);
    return text.empty() ? std::nullopt : std::optional(std::move(text));
}

// The state, a long error cut (the address and title matter more on the
// line), then what the last document skipped, whole.
std::string statusCell(const std::optional<FetchState>& state, Date now, std::size_t statusWidth)
{
    std::string cell = displayText(fetchStatusText(state, now), statusWidth);
    if (const auto skipped = state ? skippedText(*state) : std::nullopt)
        cell += "; " + *skipped;
    return cell;
}

std::string feedJSON(RSSFeed& feed, const std::optional<FetchState>& state, Date now)
{
    const FetchState fetched = state.value_or(FetchState {});
    return JSONObject()
        .addString("feedURL", shownAddress(feed))
        .addString("title", feed.title())
        .addString("link", feed.link())
        .addString("author", feed.author())
        .addString("content", feed.content())
        .addDate("pubDate", feed.pubDate())
        .addDate("lastBuildDate", feed.lastBuildDate())
        .addInteger("numberOfUnreadArticles", feed.numberOfUnreadArticles())
        .addInteger("articles", static_cast<std::int64_t>(feed.items().count()))
        .addString("status", fetchStatusText(state, now))
        .addString("skipped", skippedText(fetched))
        .addInteger("skippedWithoutLink", fetched.skipped.withoutLink)
        .addInteger("skippedWithoutTitle", fetched.skipped.withoutTitle)
        .addDate("lastAttempt", fetched.lastAttempt)
        .addDate("lastSuccess", fetched.lastSuccess)
        .addInteger("httpStatus", fetched.httpStatus)
        .addString("error", fetched.error)
        .addBoolean("unchanged", fetched.unchanged)
        .addInteger("failureCount", fetched.failureCount)
        .addDate("notBefore", fetched.notBefore)
        .addString("permanentLocation",
                   fetched.permanentLocation ? std::optional(addressForDisplay(*fetched.permanentLocation)) : std::nullopt)
        .addString("entityTag", fetched.entityTag)
        .addString("lastModified", fetched.lastModified)
        .text();
}

std::string articleJSON(const RSSFeed& feed, const RSSItem& article)
{
    return JSONObject()
        .addInteger("id", article.rowID())
        .addString("feedURL", shownAddress(feed))
        .addString("title", article.title())
        .addString("link", article.link())
        .addDate("date", article.date())
        .addString("author", article.author())
        .addString("content", article.content())
        .addBoolean("isRead", article.isRead())
        .text();
}

} // namespace

int runList(const Invocation& invocation)
{
    if (!invocation.operands.empty())
        return invocation.usageError();
    ManagedObjectContext* context = openStore();
    if (!context)
        return Failure;
    const std::vector<RSSFeed*> feeds = feedsByAddress(*context);
    const auto states = context->fetchStates();
    const auto stateOf = [&](const RSSFeed* feed) -> std::optional<FetchState> {
        const auto found = states.find(feed->rowID());
        return found != states.end() ? std::optional(found->second) : std::nullopt;
    };
    const Date now = currentDate();

    if (invocation.hasOption("--json")) {
        std::vector<std::string> objects;
        for (RSSFeed* feed : feeds)
            objects.push_back(feedJSON(*feed, stateOf(feed), now));
        std::cout << jsonArray(objects);
        return Success;
    }
    using Align = TextTable::Align;
    TextTable table({{"UNREAD", Align::Right}, {"ARTICLES", Align::Right}, {"STATUS"}, {"FEED"}, {"TITLE"}});
    // On a terminal a long error is cut: the address and title matter more
    // on the line. A file or a pipe keeps every column whole.
    const std::size_t width = tableWidth();
    const std::size_t statusWidth = width == std::string::npos ? std::string::npos : 40;
    for (RSSFeed* feed : feeds) {
        table.addRow({std::to_string(feed->numberOfUnreadArticles()), std::to_string(feed->items().count()),
                      statusCell(stateOf(feed), now, statusWidth),
                      shownAddress(*feed).value_or("(no address)"), feed->title().value_or("")});
    }
    std::cout << table.render(width);
    return Success;
}

int runArticles(const Invocation& invocation)
{
    if (const int status = checkFeedAddresses(invocation.operands); status != Success)
        return status;
    ManagedObjectContext* context = openStore();
    if (!context)
        return Failure;
    bool allFound = true;
    const std::vector<RSSFeed*> feeds = feedsNamedOrAll(*context, invocation.operands, allFound);
    const bool unreadOnly = invocation.hasOption("--unread");
    const bool json = invocation.hasOption("--json");

    std::vector<std::string> objects;
    // Id, marker, date, title; one group per feed under the feed's name.
    TextTable table({{{}, TextTable::Align::Right}, {}, {}, {}});
    bool anyGroup = false;
    for (RSSFeed* feed : feeds) {
        bool grouped = false;
        for (const RSSItem* article : articlesNewestFirst(*feed)) {
            if (unreadOnly && article->isRead())
                continue;
            if (json) {
                objects.push_back(articleJSON(*feed, *article));
                continue;
            }
            if (!grouped) {
                if (anyGroup)
                    table.addLine("");
                anyGroup = true;
                const std::string address = shownAddress(*feed).value_or("(no address)");
                table.addLine(feed->title() ? *feed->title() + " <" + address + ">" : address);
                grouped = true;
            }
            table.addRow({std::to_string(article->rowID()), article->isRead() ? "" : "*",
                          localDateText(article->date()), shownTitle(*article)});
        }
    }
    if (json)
        std::cout << jsonArray(objects);
    else if (!anyGroup)
        std::cout << (unreadOnly ? "no unread articles\n" : "no articles\n");
    else
        std::cout << table.render(tableWidth());
    return allFound ? Success : Failure;
}

} // namespace rssctl
