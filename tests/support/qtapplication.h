#pragma once

#include "support/waituntil.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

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
