/*
 * Checks the rules that decide when a feed may be asked again and what is remembered after each
 * fetch. They are plain functions: the current time, the old state and the outcome go in, and an
 * answer or a new state comes out, so neither a server nor a clock is needed. The last test feeds
 * each state into the next step, so its order matters.
 */
#include "agent/fetchrules.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// One fixed instant in whole microseconds, so that sums such as now + 1s + 24h compare exactly.
const Date now = Date(std::chrono::microseconds(1'800'000'000'000'000));

// The first failure costs nothing, the second 15 minutes, and each further one doubles that: 8
// failures give 15 min * 64 = 16h. The ninth would give 32h and is held at 24h. The largest count
// shows that the doubling does not overflow.
TEST(FetchRules, FailuresBackOffByDoublingUpToADay)
{
    const std::pair<std::int32_t, std::chrono::seconds> cases[] = {
        {0, 0s}, {1, 0s}, {2, 15min}, {3, 30min}, {4, 1h}, {8, 16h}, {9, 24h}, {40, 24h}, {INT32_MAX, 24h},
    };
    for (const auto& [failures, wait] : cases)
        EXPECT_EQ(backoffAfterFailures(failures), wait) << failures;
}

// A wait is over at the very instant of notBefore and counts up to exactly 24 hours ahead. One
// second more is ignored, or a corrected clock could silence a feed for a year.
TEST(FetchRules, AWaitLongerThanAnyWeSetIsAClockThatWentBack)
{
    FetchState state;
    EXPECT_FALSE(isWaiting(state, now));
    const std::pair<std::chrono::seconds, bool> cases[] = {
        {-1s, false}, {0s, false}, {1s, true}, {24h, true}, {24h + 1s, false}, {24h * 365, false},
    };
    for (const auto& [ahead, waiting] : cases) {
        state.notBefore = now + ahead;
        EXPECT_EQ(isWaiting(state, now), waiting) << ahead.count();
    }
}

TEST(FetchRules, TheNextStateAfterEachOutcome)
{
    // Filled by position: kind, status, entity tag, modification date and digest come first; the
    // last three are the error, the wait asked for and the skipped entries.
    FetchOutcome updated {FetchOutcome::Kind::Updated, 200, "\"a\"", "Tue, 15 Dec 2026 10:00:00 GMT", "d1", {}, {}, {},
                          {2, 1}};
    FetchState state = nextFetchState(std::nullopt, updated, now);
    EXPECT_EQ(state.entityTag, "\"a\"");
    EXPECT_EQ(state.digest, "d1");
    EXPECT_EQ(state.lastSuccess, now);
    EXPECT_EQ(state.skipped, (SkippedEntries{2, 1}));
    EXPECT_EQ(conditionalRequest(state).entityTag, "\"a\"");

    // Failures keep the validators and the digest; the server's wish for
    // time counts, within a day.
    FetchOutcome failed {FetchOutcome::Kind::Failed, 503, {}, {}, {}, {}, "503 Service Unavailable", 48h, {}};
    state = nextFetchState(state, failed, now + 1s);
    EXPECT_EQ(state.entityTag, "\"a\"");
    EXPECT_EQ(state.digest, "d1");
    EXPECT_EQ(state.error, "503 Service Unavailable");
    EXPECT_EQ(state.failureCount, 1);
    // The 48 hours asked for are cut to 24. Stored in full, they would lie beyond what isWaiting
    // accepts and cause no wait at all.
    EXPECT_EQ(state.notBefore, now + 1s + 24h);
    EXPECT_EQ(state.lastSuccess, now);
    // Without a wish from the server the back-off alone decides, and the second failure in a row
    // gives 15 minutes.
    failed.retryAfter.reset();
    state = nextFetchState(state, failed, now + 2s);
    EXPECT_EQ(state.failureCount, 2);
    EXPECT_EQ(state.notBefore, now + 2s + 15min);

    // A 304 that repeats no validator keeps those we have; success clears
    // every trace of the failures.
    const FetchOutcome notModified {FetchOutcome::Kind::Unchanged, 304, {}, {}, {}, {}, {}, {}, {}};
    state = nextFetchState(state, notModified, now + 3s);
    EXPECT_TRUE(state.unchanged);
    EXPECT_EQ(state.entityTag, "\"a\"");
    EXPECT_EQ(state.digest, "d1");
    EXPECT_EQ(state.failureCount, 0);
    EXPECT_FALSE(state.error);
    EXPECT_FALSE(state.notBefore);
    EXPECT_EQ(state.httpStatus, 304);
    EXPECT_EQ(state.skipped, (SkippedEntries{2, 1})) << "the same document skips the same entries";

    // A new document without validators: none are sent next time.
    const FetchOutcome bare {FetchOutcome::Kind::Updated, 200, {}, {}, "d2", {}, {}, {}, {}};
    // A full answer replaces the validators even when it has none. The old tag belongs to the old
    // document and must not be sent for the new one.
    state = nextFetchState(state, bare, now + 4s);
    EXPECT_FALSE(state.unchanged);
    EXPECT_FALSE(conditionalRequest(state).entityTag);
    EXPECT_FALSE(conditionalRequest(state).lastModified);
    EXPECT_EQ(state.digest, "d2");
    EXPECT_EQ(state.skipped, SkippedEntries{});
}

} // namespace
