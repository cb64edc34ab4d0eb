#pragma once

#include "support/temporaryfolder.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <filesystem>

// One run of an installed program, as a person starts it.
struct ProgramRun {
    int status = -1; // -1: it did not end, or it crashed
    QString out;
    QString err;
};

inline ProgramRun runProgram(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& environment, const QString& folder = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    ProgramRun run;
    if (process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit)
        run.status = process.exitCode();
    else
        process.kill(), process.waitForFinished();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// The environment of a person who has nothing of Corvane yet: their own
// folders inside `home`, no display, no shelf path and no library path, so
// that only what the installed tree holds and its programs' RUNPATH can be
// found.
inline QProcessEnvironment freshPersonEnvironment(const TemporaryFolder& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"CORVANE_SHELF_PATH", "LD_LIBRARY_PATH"})
        environment.remove(name);
    for (const char* folder : {"data", "config", "runtime"})
        std::filesystem::create_directories(home.path() / folder);
    std::filesystem::permissions(home.path() / "runtime", std::filesystem::perms::owner_all);
    environment.insert("HOME", QString::fromStdString(home.path().string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString(home / "data"));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home / "config"));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(home / "runtime"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("SHELFHOST_NO_BROWSER", "1");
    return environment;
}

// "name (Corvane) VERSION", what every program says to --version.
inline QString versionLine(const QString& program)
{
    return QStringLiteral("%1 (Corvane) %2\n").arg(program, QStringLiteral(CORVANE_VERSION));
}
