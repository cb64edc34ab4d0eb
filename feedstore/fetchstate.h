#pragma once

#include "utility/date.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// Entries of the last document merged that gave no article because they
// lack what every article needs; repeats of stored articles are not counted.
struct SkippedEntries {
    std::int32_t withoutLink = 0;
    // Atom entries; an RSS item without a title is an article all the same.
    std::int32_t withoutTitle = 0;

    bool operator==(const SkippedEntries&) const = default;
};

// How a feed was fetched last: what the agent sends back to the server next
// time, what the person sees as the feed's status, and when it may be asked
// again. Kept beside the feed, removed with it.
struct FetchState {
    // The validators of the last document, sent back to ask whether it changed.
    std::optional<std::string> entityTag;
    std::optional<std::string> lastModified;
    // Of the last document's bytes: an answer with the same bytes is no change.
    std::optional<std::string> digest;
    std::optional<Date> lastAttempt;
    std::optional<Date> lastSuccess;
    // Of the last answer; none when no server answered.
    std::optional<std::int64_t> httpStatus;
    // Why the last attempt failed, in a few words; none when it succeeded.
    std::optional<std::string> error;
    // The last success brought the document seen before.
    bool unchanged = false;
    // Failed attempts since the last success.
    std::int32_t failureCount = 0;
    // The feed is not asked again before this time.
    std::optional<Date> notBefore;
    // Where the server says the feed has moved for good. The feed keeps its
    // address; this tells the person.
    std::optional<std::string> permanentLocation;
    // Of the last document merged.
    SkippedEntries skipped;

    bool operator==(const FetchState&) const = default;
};

// The longest a feed is ever left alone, after failures or when its server
// asks for time.
inline constexpr std::chrono::hours longestWait {24};

// Whether a run of every feed leaves the feed alone at `now`. A not-before
// time further ahead than any wait ever set means the clock went back: the
// feed is fetched rather than left for ever.
bool isWaiting(const FetchState& state, Date now);

// What a person is told of the feed's last fetch: "ok", "unchanged", why it
// failed, and "waiting until" a local time when a run of every feed leaves
// it alone; "not fetched yet" without a state.
std::string fetchStatusText(const std::optional<FetchState>& state, Date now);

// "3 entries without a link were skipped", "1 entry without a title was
// skipped", both joined by "and"; empty when none was.
std::string skippedEntriesText(const SkippedEntries& skipped);
