/*
 * Gives a Google Test program one QApplication, made before its first test and destroyed after its
 * last.
 */
#pragma once

#include <QApplication>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <memory>

// One widget application for a whole test program, without a display.
class QtWidgetsApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        _application = std::make_unique<QApplication>(_argc, _argv);
    }
    void TearDown() override { _application.reset(); }

private:
    // QApplication keeps referring to argc and argv, so they are members that outlive it.
    int _argc = 1;
    char _name[5] = "test";
    char* _argv[2] = {_name, nullptr};
    std::unique_ptr<QApplication> _application;
};
