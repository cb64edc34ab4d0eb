#include "fetchrules.h"

#include <algorithm>

platform::DownloadRequest conditionalRequest(const std::optional<FetchState>& state)
{
    if (!state)
        return {};
    return {state->entityTag, state->lastModified};
}

std::chrono::seconds backoffAfterFailures(std::int32_t failures)
{
    using namespace std::chrono_literals;
    if (failures < 2)
        return 0s;
    const std::int32_t doublings = std::min(failures - 2, 16);
    return std::min<std::chrono::seconds>(std::chrono::seconds(15min) * (1 << doublings), longestWait);
}

FetchState nextFetchState(const std::optional<FetchState>& previous, const FetchOutcome& outcome, Date now)
{
    FetchState state = previous.value_or(FetchState {});
    state.lastAttempt = now;
    state.httpStatus = outcome.httpStatus != 0 ? std::optional<std::int64_t>(outcome.httpStatus) : std::nullopt;
    if (outcome.permanentLocation)
        state.permanentLocation = outcome.permanentLocation;

    if (outcome.kind == FetchOutcome::Kind::Failed) {
        // The validators stay: the next request may still be answered 304.
        state.error = outcome.error;
        state.unchanged = false;
        state.failureCount = std::max(state.failureCount, 0) + 1;
        std::chrono::seconds wait = backoffAfterFailures(state.failureCount);
        if (outcome.retryAfter)
            wait = std::max(wait, std::min<std::chrono::seconds>(*outcome.retryAfter, longestWait));
        state.notBefore = wait.count() > 0 ? std::optional<Date>(now + wait) : std::nullopt;
        return state;
    }

    state.lastSuccess = now;
    state.error.reset();
    state.failureCount = 0;
    state.notBefore.reset();
    state.unchanged = outcome.kind == FetchOutcome::Kind::Unchanged;
    // A 304 need not repeat the validators; those it does repeat win.
    if (outcome.kind == FetchOutcome::Kind::Updated || outcome.entityTag || outcome.lastModified) {
        state.entityTag = outcome.entityTag;
        state.lastModified = outcome.lastModified;
    }
    if (outcome.digest)
        state.digest = outcome.digest;
    // An unchanged document skips what it skipped before.
    if (outcome.kind == FetchOutcome::Kind::Updated)
        state.skipped = outcome.skipped;
    // Only a redirect seen on this answer is news; one that stopped is gone.
    if (!outcome.permanentLocation)
        state.permanentLocation.reset();
    return state;
}
