#pragma once

#include "feedstore/rsspersistentstack.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "platform/system/errorpresentation.h"
#include "support/temporaryfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

// Each test gets its own data folder, so "RSS.sql" is a new file, and
// collects what would have been presented to a person.
class StoreTest : public ::testing::Test {
protected:
    StoreTest()
        : _dataHome("XDG_DATA_HOME", folder.path().string())
    {
        platform::setErrorPresenter([this](const platform::Error& error) { presented.push_back(error.description); });
    }
    ~StoreTest() override { platform::setErrorPresenter({}); }

    std::string storePath() const { return folder / "Corvane/RSS.sql"; }

    // An integer answer from the file, read beside the stack under test.
    std::int64_t queryInteger(const std::string& sql) const
    {
        std::string error;
        sqlite::Database database = sqlite::Database::open(storePath(), error);
        sqlite::Statement statement(database, sql);
        EXPECT_TRUE(statement) << sql;
        return statement && statement.step() == sqlite::Statement::Step::Row ? statement.integer(0) : -1;
    }

    std::string queryText(const std::string& sql) const
    {
        std::string error;
        sqlite::Database database = sqlite::Database::open(storePath(), error);
        sqlite::Statement statement(database, sql);
        EXPECT_TRUE(statement) << sql;
        return statement && statement.step() == sqlite::Statement::Step::Row ? statement.optionalText(0).value_or("")
                                                                              : "";
    }

    static Date at(std::int64_t microseconds) { return Date(std::chrono::microseconds(microseconds)); }

    TemporaryFolder folder;
    std::vector<std::string> presented;

private:
    ScopedEnvironment _dataHome;
};
