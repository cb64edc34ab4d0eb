#pragma once

#include "feedstore/fetchstate.h"
#include "platform/net/download.h"
#include "utility/date.h"

#include <chrono>
#include <optional>
#include <string>

// How one download of a feed ended, as far as its fetch state cares.
struct FetchOutcome {
    enum class Kind {
        // A new document, merged.
        Updated,
        // The server answered 304, or sent the bytes it sent last time.
        Unchanged,
        Failed,
    };
    Kind kind = Kind::Failed;
    long httpStatus = 0;
    std::optional<std::string> entityTag;
    std::optional<std::string> lastModified;
    std::optional<std::string> digest;
    std::optional<std::string> permanentLocation;
    // For a failure: why, in a few words.
    std::string error;
    std::optional<std::chrono::seconds> retryAfter;
    // For a new document: its entries that gave no article.
    SkippedEntries skipped;
};

// The validators to send back, from the last document.
platform::DownloadRequest conditionalRequest(const std::optional<FetchState>& state);

// How long a feed is left alone after this many failures in a row: nothing
// after the first, then a quarter of an hour doubling up to a day.
std::chrono::seconds backoffAfterFailures(std::int32_t failures);

// The state after a download that ended as `outcome` at `now`.
FetchState nextFetchState(const std::optional<FetchState>& previous, const FetchOutcome& outcome, Date now);
