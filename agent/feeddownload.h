#pragma once

#include "feedstore/fetchstate.h"
#include "platform/net/download.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class RSSFeed;

// One address of a refresh run, from the run's start to its save: the
// stored feeds with that address, looked up once, and its download.
struct FeedDownload {
    std::string feedURL;
    // Oldest first; empty for an address no feed has. The first one's
    // state and title speak for all of them.
    std::vector<RSSFeed*> feeds;
    bool lookedUp = false;
    // Left alone this run: it failed again and again, or its server asked
    // for time. It counts as ended from the start.
    bool leftAlone = false;
    // The fetch state when the download started.
    std::optional<FetchState> previous;
    // Empty until the download chose it, and when there is no run folder.
    std::string tmpXMLFilePath;
    std::unique_ptr<platform::Download> download;
};
