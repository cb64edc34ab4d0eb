#pragma once

// rssctl run as a child process on a store of the test's own. The test
// program defines RSSCTL as the path of the rssctl to run.

#include "feedstore/sqlite.h"
#include "support/files.h"
#include "support/temporaryfolder.h"
#include "utility/date.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <vector>

extern char** environ;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Each test has its own data folder, so its own RSS.sql, and runs rssctl
// on it in a child process, as a person would.
class RssctlTest : public ::testing::Test {
protected:
    RssctlTest()
        : _dataHome("XDG_DATA_HOME", dataHome.path().string())
    {
    }

    Outcome rssctl(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {})
    {
        std::vector<std::string> argumentStrings{"rssctl"};
        argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
        // Later entries replace earlier ones of the same name. Dates in
        // tables are local time; widths follow $COLUMNS.
        std::map<std::string, std::string> variables;
        const auto set = [&](std::string_view entry) {
            variables[std::string(entry.substr(0, entry.find('=')))] = entry;
        };
        for (char** variable = environ; *variable; ++variable)
            set(*variable);
        set("TZ=UTC");
        set("COLUMNS=80");
        for (const std::string& entry : environment)
            set(entry);
        std::vector<std::string> environmentStrings;
        for (const auto& [name, entry] : variables)
            environmentStrings.push_back(entry);
        const auto pointers = [](std::vector<std::string>& strings) {
            std::vector<char*> list;
            for (std::string& string : strings)
                list.push_back(string.data());
            list.push_back(nullptr);
            return list;
        };
        std::vector<char*> argv = pointers(argumentStrings);
        std::vector<char*> envp = pointers(environmentStrings);
        const std::string outPath = scratch / "out", errPath = scratch / "err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t child = 0;
        Outcome run;
        if (posix_spawn(&child, RSSCTL, &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            waitpid(child, &status, 0);
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        run.out = fileContents(outPath);
        run.err = fileContents(errPath);
        return run;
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
