/*
 * Turns a fetch state into what a person reads, and decides whether a feed is still to be left
 * alone.
 */
#include "fetchstate.h"

#include <ctime>

namespace {

std::string localMinute(Date date)
{
    // to_time_t may round; flooring first keeps 12:59:59.9 from showing as 13:00.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(date));
    std::tm local {};
    char text[32];
    if (!localtime_r(&seconds, &local) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0)
        return {};
    return text;
}

std::string entries(std::int32_t count)
{
    return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

} // namespace

bool isWaiting(const FetchState& state, Date now)
{
    // With a limit of 24 hours, a time 24 hours ahead still waits, one 25 hours ahead does not.
    return state.notBefore && *state.notBefore > now && *state.notBefore - now <= longestWait;
}

std::string fetchStatusText(const std::optional<FetchState>& state, Date now)
{
    if (!state)
        return "not fetched yet";
    // An error wins over "unchanged", which describes the last success.
    std::string text = state->error ? *state->error : state->unchanged ? "unchanged" : "ok";
    if (isWaiting(*state, now))
        text += (state->error ? ", waiting until " : "; waiting until ") + localMinute(*state->notBefore);
    return text;
}

std::string skippedEntriesText(const SkippedEntries& skipped)
{
    const std::int32_t total = skipped.withoutLink + skipped.withoutTitle;
    if (total <= 0)
        return {};
    std::string text;
    if (skipped.withoutLink > 0)
        text = entries(skipped.withoutLink) + " without a link";
    if (skipped.withoutTitle > 0) {
        // "3 entries without a link and 1 without a title"
        text += text.empty() ? entries(skipped.withoutTitle) : " and " + std::to_string(skipped.withoutTitle);
        text += " without a title";
    }
    // The verb follows the total: one of each kind gives "were skipped".
    return text + (total == 1 ? " was skipped" : " were skipped");
}
