#pragma once

// rssctl run as a child process on a store of the test's own. The test
// program defines RSSCTL as the path of the rssctl to run.

#include "childprocess.h"

#include "feedstore/sqlite.h"
#include "support/files.h"
#include "support/temporaryfolder.h"
#include "utility/date.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

using Outcome = ChildRun;

// Each test has its own data folder, so its own RSS.sql, and runs rssctl
// on it in a child process, as a person would.
class RssctlTest : public ::testing::Test {
protected:
    RssctlTest()
        : _dataHome("XDG_DATA_HOME", dataHome.path().string())
    {
    }

    Outcome rssctl(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                   const std::string& input = {}, ChildOutput output = {})
    {
        std::vector<std::string> argumentStrings{RSSCTL};
        argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
        // Later entries replace earlier ones of the same name. Dates in
        // tables are local time; `output` may be a terminal of some width.
        std::vector<std::string> changes{"TZ=UTC", "COLUMNS=80"};
        changes.insert(changes.end(), environment.begin(), environment.end());
        return runChild(argumentStrings, changes, input, output);
    }

    QJsonArray jsonOutput(const std::vector<std::string>& arguments)
    {
        const Outcome run = rssctl(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out;
        EXPECT_TRUE(document.isArray()) << run.out;
        return document.array();
    }

    std::string storePath() const { return dataHome / "Corvane/RSS.sql"; }

    // A count from the store, read beside whatever rssctl did.
    std::int64_t count(const char* sql) const
    {
        std::string error;
        sqlite::Database database = sqlite::Database::open(storePath(), error);
        sqlite::Statement statement(database, sql);
        return statement && statement.step() == sqlite::Statement::Step::Row ? statement.integer(0) : -1;
    }

    std::vector<std::string> storedAddresses() const
    {
        std::string error;
        sqlite::Database database = sqlite::Database::open(storePath(), error);
        sqlite::Statement statement(database, "SELECT feedURL FROM feed ORDER BY feedURL");
        std::vector<std::string> addresses;
        while (statement.step() == sqlite::Statement::Step::Row)
            addresses.push_back(statement.optionalText(0).value_or("(null)"));
        return addresses;
    }

    static Date at(int y, unsigned m, unsigned d, int hh, int mm, int ss, int us = 0)
    {
        using namespace std::chrono;
        return sys_days(year(y) / month(m) / day(d)) + hours(hh) + minutes(mm) + seconds(ss) + microseconds(us);
    }

    TemporaryFolder dataHome;
    TemporaryFolder scratch;

private:
    ScopedEnvironment _dataHome;
};
