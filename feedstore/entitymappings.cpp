/*
 * Describes how feeds, articles and fetch states travel between memory and their tables. Each
 * column entry joins an attribute number and a column name to a function that binds the value for
 * writing and, except for an article's channel, one that reads it back. Binding goes through the
 * entities' accessors, while reading assigns their fields directly, so a loaded value is not
 * marked as changed. Saving also passes the rows inserted earlier in the same transaction, which
 * the channel column needs; feeds must therefore be inserted before their articles. Each mapping
 * is built on first use and shared from then on.
 */
#include "entitymappings.h"

#include "feedstore/fetchstate.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "feedstore/storeddate.h"

namespace {

using sqlite::Statement;

// Finds the number to store as an article's channel. A feed saved earlier knows its row; one
// inserted by the running save still has rowID() 0, and its row is in newRows. If the feed was
// just inserted as row 12, its new articles bind 12 from there.
std::optional<std::int64_t> rowOfChannel(const RSSItem& item, const NewRows& newRows)
{
    const RSSFeed* channel = item.channel();
    if (!channel)
        return std::nullopt;
    if (channel->rowID() != 0)
        return channel->rowID();
    const auto found = newRows.find(channel);
    // A feed found in neither place gives no value rather than 0, which stands for an unsaved
    // object and is no row to refer to.
    return found != newRows.end() ? std::optional(found->second) : std::nullopt;
}

} // namespace

// The same entries serve inserting, updating and reading, so a new column needs both of its
// functions here. Because reading bypasses setAttribute(), discardChangesOf() can read a row over
// a live feed without creating new changes.
const RowMapping<RSSFeed>& EntityMappings::feed()
{
    using F = RSSFeed;
    // Dates pass through storedDate() on the way out and dateFromStore() on the way in; a date
    // column must use both, or the value read would not be the one written.
    static const RowMapping<F> mapping("feed", {
        {F::FeedURL, "feedURL",
         [](Statement& s, int i, const F& f, const NewRows&) { s.bind(i, f.feedURL()); },
         [](F& f, const Statement& r, int c) { f._feedURL = r.optionalText(c); }},
        {F::Title, "title",
         [](Statement& s, int i, const F& f, const NewRows&) { s.bind(i, f.title()); },
         [](F& f, const Statement& r, int c) { f._title = r.optionalText(c); }},
        {F::Link, "link",
         [](Statement& s, int i, const F& f, const NewRows&) { s.bind(i, f.link()); },
         [](F& f, const Statement& r, int c) { f._link = r.optionalText(c); }},
        {F::PubDate, "pubDate",
         [](Statement& s, int i, const F& f, const NewRows&) { s.bind(i, storedDate(f.pubDate())); },
         [](F& f, const Statement& r, int c) { f._pubDate = dateFromStore(r.optionalInteger(c)); }},
        {F::LastBuildDate, "lastBuildDate",
         [](Statement& s, int i, const F& f, const NewRows&) { s.bind(i, storedDate(f.lastBuildDate())); },
         [](F& f, const Statement& r, int c) { f._lastBuildDate = dateFromStore(r.optionalInteger(c)); }},
        {F::Author, "author",
         [](Statement& s, int i, const F& f, const NewRows&) { s.bind(i, f.author()); },
         [](F& f, const Statement& r, int c) { f._author = r.optionalText(c); }},
        {F::Content, "content",
         [](Statement& s, int i, const F& f, const NewRows&) { s.bind(i, f.content()); },
         [](F& f, const Statement& r, int c) { f._content = r.optionalText(c); }},
        // Saved as the file's own count of unread articles at that save, so
        // an article another process marked read meanwhile is not counted
        // as unread again.
        {F::NumberOfUnreadArticles, "numberOfUnreadArticles",
         [](Statement& s, int i, const F& f, const NewRows&) {
             // A feed without a count stores NULL, not 0: takeUnreadCountsFromFile() corrects only
             // rows whose count is not NULL, and a 0 here would pass for a real count.
             if (f.hasNumberOfUnreadArticles())
                 return s.bind(i, std::int64_t{f.numberOfUnreadArticles()});
             s.bindNull(i);
         },
         [](F& f, const Statement& r, int c) {
             // NULL comes back as no count, so "not counted yet" and "no unread articles" stay
             // apart after loading as well.
             const auto unread = r.optionalInteger(c);
             f._numberOfUnreadArticles = unread ? std::optional(static_cast<std::int32_t>(*unread)) : std::nullopt;
         },
         "coalesce((SELECT unread FROM feed_counts WHERE channel = feed.id), 0)"},
    });
    return mapping;
}

// Every entry but the channel can fill an article from its row. The channel has no reader because
// the row holds only a number, and turning that into a feed object takes more than the statement
// at hand.
const RowMapping<RSSItem>& EntityMappings::item()
{
    using I = RSSItem;
    static const RowMapping<I> mapping("item", {
        {I::Title, "title",
         [](Statement& s, int i, const I& item, const NewRows&) { s.bind(i, item.title()); },
         [](I& item, const Statement& r, int c) { item._title = r.optionalText(c); }},
        {I::Link, "link",
         [](Statement& s, int i, const I& item, const NewRows&) { s.bind(i, item.link()); },
         [](I& item, const Statement& r, int c) { item._link = r.optionalText(c); }},
        {I::DateAttribute, "date",
         [](Statement& s, int i, const I& item, const NewRows&) { s.bind(i, storedDate(item.date())); },
         [](I& item, const Statement& r, int c) { item._date = dateFromStore(r.optionalInteger(c)); }},
        {I::Content, "content",
         [](Statement& s, int i, const I& item, const NewRows&) { s.bind(i, item.content()); },
         [](I& item, const Statement& r, int c) {
             // The text and its fault mark change together: with the mark left set, the article
             // would still count as one whose text has to be read from the file.
             item._content = r.optionalText(c);
             item._contentIsFault = false;
         }},
        {I::Author, "author",
         [](Statement& s, int i, const I& item, const NewRows&) { s.bind(i, item.author()); },
         [](I& item, const Statement& r, int c) { item._author = r.optionalText(c); }},
        // The feed object is found by whoever reads the row.
        {I::Channel, "channel",
         [](Statement& s, int i, const I& item, const NewRows& newRows) { s.bind(i, rowOfChannel(item, newRows)); },
         nullptr},
        {I::IsRead, "isRead",
         [](Statement& s, int i, const I& item, const NewRows&) { s.bind(i, std::int64_t{item.isRead()}); },
         [](I& item, const Statement& r, int c) { item._isRead = r.integer(c) != 0; }},
    });
    return mapping;
}

// A fetch state is a plain record outside the change tracking, so writeFetchStates() writes all
// its columns at once. It walks this list both to name the columns and to number the parameters
// after ?1, the feed's row: entityTag becomes ?2 and skippedWithoutTitle, the thirteenth, ?14. On
// an existing row each column is overwritten, so an error that is now none replaces the old one.
const RowMapping<FetchState>& EntityMappings::fetchState()
{
    using S = FetchState;
    // Written whole, so the attribute numbers are only positions.
    static const RowMapping<S> mapping("feed_state", {
        {0, "entityTag",
         [](Statement& s, int i, const S& state, const NewRows&) { s.bind(i, state.entityTag); },
         [](S& state, const Statement& r, int c) { state.entityTag = r.optionalText(c); }},
        {1, "lastModified",
         [](Statement& s, int i, const S& state, const NewRows&) { s.bind(i, state.lastModified); },
         [](S& state, const Statement& r, int c) { state.lastModified = r.optionalText(c); }},
        {2, "digest",
         [](Statement& s, int i, const S& state, const NewRows&) { s.bind(i, state.digest); },
         [](S& state, const Statement& r, int c) { state.digest = r.optionalText(c); }},
        {3, "lastAttempt",
         [](Statement& s, int i, const S& state, const NewRows&) { s.bind(i, storedDate(state.lastAttempt)); },
         [](S& state, const Statement& r, int c) { state.lastAttempt = dateFromStore(r.optionalInteger(c)); }},
        {4, "lastSuccess",
         [](Statement& s, int i, const S& state, const NewRows&) { s.bind(i, storedDate(state.lastSuccess)); },
         [](S& state, const Statement& r, int c) { state.lastSuccess = dateFromStore(r.optionalInteger(c)); }},
        {5, "httpStatus",
         [](Statement& s, int i, const S& state, const NewRows&) { s.bind(i, state.httpStatus); },
         [](S& state, const Statement& r, int c) { state.httpStatus = r.optionalInteger(c); }},
        {6, "error",
         [](Statement& s, int i, const S& state, const NewRows&) { s.bind(i, state.error); },
         [](S& state, const Statement& r, int c) { state.error = r.optionalText(c); }},
        {7, "unchanged",
         [](Statement& s, int i, const S& state, const NewRows&) { s.bind(i, std::int64_t{state.unchanged}); },
         [](S& state, const Statement& r, int c) { state.unchanged = r.integer(c) != 0; }},
        {8, "failureCount",
         [](Statement& s, int i, const S& state, const NewRows&) { s.bind(i, std::int64_t{state.failureCount}); },
         [](S& state, const Statement& r, int c) { state.failureCount = static_cast<std::int32_t>(r.integer(c)); }},
        {9, "notBefore",
         [](Statement& s, int i, const S& state, const NewRows&) { s.bind(i, storedDate(state.notBefore)); },
         [](S& state, const Statement& r, int c) { state.notBefore = dateFromStore(r.optionalInteger(c)); }},
        {10, "permanentLocation",
         [](Statement& s, int i, const S& state, const NewRows&) { s.bind(i, state.permanentLocation); },
         [](S& state, const Statement& r, int c) { state.permanentLocation = r.optionalText(c); }},
        {11, "skippedWithoutLink",
         [](Statement& s, int i, const S& state, const NewRows&) { s.bind(i, std::int64_t{state.skipped.withoutLink}); },
         [](S& state, const Statement& r, int c) {
             // The two skipped counts are one struct in memory but two columns in the table.
             state.skipped.withoutLink = static_cast<std::int32_t>(r.integer(c));
         }},
        {12, "skippedWithoutTitle",
         [](Statement& s, int i, const S& state, const NewRows&) { s.bind(i, std::int64_t{state.skipped.withoutTitle}); },
         [](S& state, const Statement& r, int c) {
             state.skipped.withoutTitle = static_cast<std::int32_t>(r.integer(c));
         }},
    }, "feed");
    return mapping;
}
