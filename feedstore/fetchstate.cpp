#include "fetchstate.h"

#include <ctime>

namespace {

std::string localMinute(Date date)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(date));
    std::tm local {};
    char text[32];
    if (!localtime_r(&seconds, &local) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0)
        return {};
    return text;
}

} // namespace

bool isWaiting(const FetchState& state, Date now)
{
    return state.notBefore && *state.notBefore > now && *state.notBefore - now <= longestWait;
}

std::string fetchStatusText(const std::optional<FetchState>& state, Date now)
{
    if (!state)
        return "not fetched yet";
    std::string text = state->error ? *state->error : state->unchanged ? "unchanged" : "ok";
    if (isWaiting(*state, now))
        text += (state->error ? ", waiting until " : "; waiting until ") + localMinute(*state->notBefore);
    return text;
}
