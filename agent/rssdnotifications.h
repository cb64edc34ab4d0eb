#pragma once

#include <QStringList>

// What the agent announces of a run on the session bus, and the names
// receivers listen for. Each name is its own value.
inline constexpr const char* RSSDFeedWillStartRefresh = "RSSDFeedWillStartRefresh";
inline constexpr const char* RSSDFeedProgressRefresh = "RSSDFeedProgressRefresh";
inline constexpr const char* RSSDFeedDidEndRefresh = "RSSDFeedDidEndRefresh";
// Posted by others to ask a running agent to stop.
inline constexpr const char* RSSDFeedRequestedCancelRefresh = "RSSDFeedRequestedCancelRefresh";

// Keys of the notices' user information.
inline constexpr const char* RSSDCountKey = "count";
inline constexpr const char* RSSDProgressKey = "progress";
inline constexpr const char* RSSDRefreshedTitlesKey = "refreshedTitles";

// The run is about to fetch `count` feeds.
void RSSDPostFeedWillStartRefresh(int count);
// `progress` feeds are done; the titles of those done since the last notice.
void RSSDPostFeedProgressRefresh(int progress, const QStringList& refreshedTitles);
// The run is over. The last word of a run: it has left the process when this
// returns, so the agent may exit right after.
void RSSDPostFeedDidEndRefresh();
