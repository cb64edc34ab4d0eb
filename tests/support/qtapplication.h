#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

// One application object for a whole test program, as Qt wants.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { _application = std::make_unique<QCoreApplication>(_argc, _argv); }
    void TearDown() override { _application.reset(); }

private:
    int _argc = 1;
    char _name[5] = "test";
    char* _argv[2] = {_name, nullptr};
    std::unique_ptr<QCoreApplication> _application;
};

// Runs the event loop until the condition holds; false when it did not
// within the bound (something lost, not something slow).
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds bound = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
