// What a run fetched but could not keep for the save fails the run, leaves
// the store as it was for that feed, and is read again by the next run.
#include "refreshfixture.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// SQLite keeps 8 MiB of a run's new articles in memory before it writes
// them to its temporary folder: the document must bring more than that and
// the little room the folder has. Articles of over half a page (16 KiB)
// take a page each, so a small document does.
std::string longFeed(int items)
{
    const std::string text(8300, 'x');
    std::string document = "<rss version=\"2.0\"><channel><title>Long</title>";
    for (int i = 0; i < items; ++i) {
        const std::string key = std::to_string(i);
        document.append("<item><title>Article ").append(key).append("</title><link>https://example.org/")
            .append(key).append("</link><description>").append(text).append("</description></item>");
    }
    return document + "</channel></rss>";
}

constexpr int articles = 640;
constexpr const char* tmpfsSize = "size=512k";

// In a child of its own mount namespace: a small tmpfs at `where`.
bool mountSmallTmpfs(const char* where)
{
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", where, "tmpfs", 0, tmpfsSize) == 0;
}

bool canMountSmallTmpfs(const std::string& where)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(mountSmallTmpfs(where.c_str()) ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(RefreshTest, ADocumentThatCannotBeStagedWholeFailsTheRunAndIsReadAgainByTheNext)
{
    const std::string full = folder / "full";
    const std::string roomy = folder / "roomy";
    std::filesystem::create_directories(full);
    std::filesystem::create_directories(roomy);
    if (!canMountSmallTmpfs(full))
        GTEST_SKIP() << "mounting a tmpfs needs root and a mount namespace of its own, not given here";

    serve("long.xml", longFeed(articles));
    // Served with validators: had the failed run kept them, the next one
    // would be answered 304 and never read the document.
    const std::string feedURL = server.url("/validators/long.xml");
    subscribe({feedURL});

    const int status = refresh({}, {QString::fromStdString("SQLITE_TMPDIR=" + full)},
                               [where = full] { if (!mountSmallTmpfs(where.c_str())) _exit(77); });
    ASSERT_NE(status, 77) << "the tmpfs could not be mounted in rssd's namespace";
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(errors.contains(QString::fromStdString("rssd: \"" + feedURL + "\" not saved: disk full\n")))
        << errors.toStdString();
    EXPECT_FALSE(errors.contains("staged")) << "the person is not told of tables";
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), 0) << "all of the document's articles or none";
    EXPECT_EQ(queryText("SELECT error FROM feed_state"), "not saved: disk full");
    EXPECT_EQ(queryInteger("SELECT count(*) FROM feed_state WHERE entityTag IS NULL AND digest IS NULL"), 1);
    EXPECT_EQ(queryText("PRAGMA integrity_check"), "ok");

    EXPECT_EQ(refresh({}, {QString::fromStdString("SQLITE_TMPDIR=" + roomy)}), 0) << errors.toStdString();
    EXPECT_EQ(queryInteger("SELECT count(*) FROM item"), articles);
    EXPECT_EQ(queryInteger("SELECT count(*) FROM feed_state WHERE error IS NULL AND digest IS NOT NULL"), 1);
    EXPECT_TRUE(temporaryFolderIsEmpty());
}

} // namespace
