#pragma once

#include "feedserver/feedserver.h"
#include "support/temporaryfolder.h"

#include <gtest/gtest.h>

#include <filesystem>

// What a test's rssd run needs beside the store: documents served on
// loopback from "served/" and settings and temporary folders of its own,
// all inside the test's folder.
class AgentSandbox {
public:
    explicit AgentSandbox(const TemporaryFolder& folder)
        : server(folder.path() / "served")
        , _configHome("XDG_CONFIG_HOME", folder / "config")
        , _runtimeDir("XDG_RUNTIME_DIR", folder / "runtime")
    {
        std::filesystem::create_directories(folder.path() / "served");
        std::filesystem::create_directories(folder.path() / "runtime");
        std::filesystem::permissions(folder.path() / "runtime", std::filesystem::perms::owner_all);
        EXPECT_TRUE(server.start());
    }

    feedserver::FeedServer server;

private:
    ScopedEnvironment _configHome;
    ScopedEnvironment _runtimeDir;
};
