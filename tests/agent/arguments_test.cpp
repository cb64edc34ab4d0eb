// rssd refuses a command line it cannot have meant, before it sets anything
// up: a mistyped address would otherwise make a run of nothing that ends
// with success.
#include "support/temporaryfolder.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct Refusal {
    const char* name;
    QStringList arguments;
    QString said; // standard error, the usage line left out
};

TEST(RssdArguments, WhatIsNoOptionAndNoHttpAddressIsRefusedBeforeAnythingIsSetUp)
{
    const QString good = QStringLiteral("https://example.org/feed.xml");
    const Refusal refusals[] = {
        {"another scheme", {"ftp://x"}, "rssd: not an http or https address: ftp://x\n"},
        {"no URL at all", {"notaurl"}, "rssd: not an http or https address: notaurl\n"},
        {"no host", {"http://"}, "rssd: not an http or https address: http://\n"},
        {"a file", {"file:///etc/passwd"}, "rssd: not an http or https address: file:///etc/passwd\n"},
        {"empty", {""}, "rssd: not an http or https address: \n"},
        {"an option rssd does not know", {"--forse", good}, "rssd: unknown option: --forse\n"},
        {"each one named, good ones among them",
         {"--force", good, "example.org/feed", good, "--quiet"},
         "rssd: not an http or https address: example.org/feed\nrssd: unknown option: --quiet\n"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        TemporaryFolder home;
        std::filesystem::create_directories(home.path() / "runtime");
        std::filesystem::permissions(home.path() / "runtime", std::filesystem::perms::owner_all);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", QString::fromStdString(home / "data"));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home / "config"));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(home / "runtime"));
        QProcess rssd;
        rssd.setProcessEnvironment(environment);
        rssd.start(RSSD_PROGRAM, refusal.arguments);
        ASSERT_TRUE(rssd.waitForFinished(60000));
        EXPECT_EQ(rssd.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(rssd.exitCode(), 2);
        EXPECT_EQ(QString::fromUtf8(rssd.readAllStandardError()), refusal.said + "usage: rssd [--force] [URL...]\n");
        EXPECT_TRUE(rssd.readAllStandardOutput().isEmpty());
        EXPECT_FALSE(std::filesystem::exists(home.path() / "data")) << "the store's folder was made";
        EXPECT_TRUE(std::filesystem::is_empty(home.path() / "runtime")) << "a run folder was made";
    }
}

} // namespace
