// rssd refuses an option it does not know before it sets anything up; text
// that gives no address is left out of the run, named, and the rest is
// refreshed.
#include "refreshfixture.h"

#include "agent/rssdprogram.h"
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

TEST(RssdArguments, AnOptionRssdDoesNotKnowIsRefusedBeforeAnythingIsSetUp)
{
    const QString good = QStringLiteral("https://example.org/feed.xml");
    const Refusal refusals[] = {
        {"a long option", {"--forse", good}, "rssd: unknown option: --forse\n"},
        {"a short one", {"-f"}, "rssd: unknown option: -f\n"},
        {"each one named, addresses and other text among them",
         {"--force", good, "example.org/feed", good, "--quiet", "-"},
         "rssd: unknown option: --quiet\nrssd: unknown option: -\n"},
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

using LeftOutTest = RefreshTest;

// Each is in the run's count, starts no download and is named once; when
// nothing is left the run ends as after its last download. A stored feed
// with such an address is left out too, its state saying why.
TEST_F(LeftOutTest, TextThatGivesNoDownloadIsLeftOutAndTheRestIsRefreshed)
{
    serve("good.xml", rss("Good"));
    const QString good = QString::fromStdString(server.url("/good.xml"));
    subscribe({server.url("/good.xml"), "feed:notaurl"});
    struct Case {
        const char* name;
        QStringList arguments;
        QStringList named; // what follows "rssd: left out ", in any order
        int articles;
    };
    const Case cases[] = {
        {"among addresses",
         {"ftp://x", good, "notaurl", "", "http://", "file:///etc/passwd"},
         {"\"ftp://x\": not an http or https address", "\"notaurl\": not an http or https address",
          "\"\": not an http or https address", "\"http://\": not an http or https address",
          "\"file:///etc/passwd\": not an http or https address"},
         2},
        {"alone, a password hidden and terminal controls shown",
         {"--force", "ftp://ann:secret@example.org/feed", "\x1b]0;title\x07"},
         {"\"ftp://ann:***@example.org/feed\": not an http or https address",
          "\"?]0;title?\": not an http or https address"},
         2},
        {"stored", {}, {"\"feed:notaurl\": not an http or https address"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        EXPECT_EQ(refresh(c.arguments), RSSDLeftOutStatus);
        const bool refreshesGood = c.arguments.contains(good) || c.arguments.isEmpty();
        expectWholeRun(static_cast<int>(c.named.size()) + (refreshesGood ? 1 : 0));
        QStringList said = errors.split('\n', Qt::SkipEmptyParts);
        for (QString& line : said)
            line.remove(0, QStringLiteral("rssd: left out ").size());
        said.sort();
        QStringList expected = c.named;
        expected.sort();
        EXPECT_EQ(said, expected) << errors.toStdString();
        EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), c.articles);
    }
    EXPECT_EQ(server.statistics().requests, 2u) << "only the address was asked for";
    EXPECT_EQ(queryText("SELECT error FROM feed_state JOIN feed ON feed.id = feed_state.feed"
                        " WHERE feedURL = 'feed:notaurl'"),
              "not an http or https address");
}

} // namespace
