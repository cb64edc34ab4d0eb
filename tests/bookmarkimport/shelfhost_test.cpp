// shelfhost given another browser's bookmarks: the real bookmark shelf of
// the build tree shows the exported bar's folder.
#include "support/files.h"
#include "support/temporaryfolder.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <sys/stat.h>

namespace {

// A shelfhost run drawn off screen, in a home of its own: its status and
// what it wrote on standard error.
std::pair<int, QString> runShelfhost(const TemporaryFolder& folder, const QStringList& arguments)
{
    // The first test calls this twice with one folder; create_directories also succeeds when the
    // directory is already there.
    std::filesystem::create_directories(folder.path() / "runtime");
    // Qt expects the runtime directory to have mode 0700 and warns on standard error otherwise,
    // which would mix with the output the tests read.
    std::filesystem::permissions(folder.path() / "runtime", std::filesystem::perms::owner_all);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("SHELFHOST_NO_BROWSER", "1");
    environment.insert("CORVANE_SHELF_PATH", BUILD_SHELVES);
    environment.insert("XDG_DATA_HOME", QString::fromStdString(folder / "data"));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(folder / "config"));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder / "runtime"));
    process.setProcessEnvironment(environment);
    process.start(SHELFHOST, arguments);
    // Bounds a hung program, not a slow one.
    EXPECT_TRUE(process.waitForFinished(60000));
    // The expectation above does not leave the function, so a child that ran out of time is still
    // alive here and must be ended before its results are read.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

// Two runs share one file: the first selects a bookmark that exists, the second a path that does
// not. Contents and time stamp, taken before both, are compared afterwards to show that neither
// run wrote to the file.
TEST(ShelfhostImportTest, TheBarOfAnExportedFileReachesTheBookmarkShelf)
{
    if (!QFileInfo::exists(QStringLiteral(BUILD_SHELVES "/BookmarkShelf.shelf/Info.json")))
        GTEST_SKIP() << "the bookmark shelf is not built";
    TemporaryFolder folder;
    const std::string exported = folder / "bookmarks.html";
    // The nested headings give the path selected below: the folder marked as the toolbar, then
    // News, then the link's text, hence "Favourites bar/News/Morning News".
    writeFile(exported, R"(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks</H1>
<DL><p>
    <DT><H3 PERSONAL_TOOLBAR_FOLDER="true">Favourites bar</H3>
    <DL><p>
        <DT><H3>News</H3>
        <DL><p>
            <DT><A HREF="https://news.example/">Morning News</A>
        </DL><p>
    </DL><p>
</DL><p>
)");
    const auto before = std::filesystem::last_write_time(exported);
    const std::string contents = fileContents(exported);

    const auto shelfhost = [&](const QString& select) {
        return runShelfhost(folder, {"--bookmarks", QString::fromStdString(exported), "--screenshot",
                                     QString::fromStdString(folder / "shelf.png"), "--shelf", "Bookmarks",
                                     "--display-style", "outline", "--select", select});
    };
    const auto [status, errors] = shelfhost("Favourites bar/News/Morning News");
    EXPECT_EQ(status, 0) << errors.toStdString();
    EXPECT_GT(std::filesystem::file_size(folder / "shelf.png"), 0u);
    // A path that is not there is told: the one above was found.
    const auto [missing, said] = shelfhost("Favourites bar/Nothing");
    EXPECT_EQ(missing, 2);
    EXPECT_TRUE(said.contains("no bookmark at")) << said.toStdString();
    EXPECT_EQ(fileContents(exported), contents);
    EXPECT_EQ(std::filesystem::last_write_time(exported), before);
}

// Problems with the file given are told on standard error too, one line
// each naming the file: the box may go unseen.
TEST(ShelfhostImportTest, ProblemsWithTheGivenFileAreToldOnStandardError)
{
    if (!QFileInfo::exists(QStringLiteral(BUILD_SHELVES "/BookmarkShelf.shelf/Info.json")))
        GTEST_SKIP() << "the bookmark shelf is not built";
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        int status;
        // A line of standard error, after the file's name.
        const char* says;
    };
    // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero has no end,
    // so a program that read either without looking at its type first would run into the time
    // limit of runShelfhost.
    const Case cases[] = {
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, 2,
         " is not a regular file"},
        {"a link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }, 2,
         " is not a regular file"},
        {"an export cut off",
         [](const std::string& path) {
             // Two lists are opened and none is closed, which is the 2 in the expected message.
             // The last link also stops inside its address, yet the expected status is 0: the cut
             // is reported and the run still succeeds.
             writeFile(path, "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>Bar</H3>\n<DL><p>\n"
                             "<DT><A HREF=\"https://a.example/\">A</A>\n<DT><A HREF=\"https://b.exa");
         },
         0, "” leaves 2 <DL> unclosed; it may be cut off."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each case needs a fresh folder, since mkfifo and create_symlink both fail if the path
        // already exists.
        TemporaryFolder folder;
        const std::string path = folder / "bookmarks.html";
        row.make(path);
        // An ASSERT inside make returns from that lambda alone, so its failure has to be looked
        // for here to stop the test.
        if (HasFatalFailure())
            return;
        const auto [status, errors] =
            runShelfhost(folder, {"--bookmarks", QString::fromStdString(path), "--screenshot",
                                  QString::fromStdString(folder / "shelf.png"), "--shelf", "Bookmarks"});
        EXPECT_EQ(status, row.status) << errors.toStdString();
        const QStringList lines = errors.split('\n');
        // One matching line among others is enough. The text in says must follow the path
        // directly, so the cut-off export's line has to put a closing quotation mark right after
        // the file's name.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith("shelfhost: ") && line.contains(QString::fromStdString(path + row.says));
        })) << errors.toStdString();
    }
}

} // namespace
