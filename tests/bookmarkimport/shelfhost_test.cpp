// shelfhost given another browser's bookmarks: the real bookmark shelf of
// the build tree shows the exported bar's folder.
#include "support/files.h"
#include "support/temporaryfolder.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ShelfhostImportTest, TheBarOfAnExportedFileReachesTheBookmarkShelf)
{
    if (!QFileInfo::exists(QStringLiteral(BUILD_SHELVES "/BookmarkShelf.shelf/Info.json")))
        GTEST_SKIP() << "the bookmark shelf is not built";
    TemporaryFolder folder;
    std::filesystem::create_directories(folder.path() / "runtime");
    std::filesystem::permissions(folder.path() / "runtime", std::filesystem::perms::owner_all);
    const std::string exported = folder / "bookmarks.html";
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
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("SHELFHOST_NO_BROWSER", "1");
        environment.insert("CORVANE_SHELF_PATH", BUILD_SHELVES);
        environment.insert("XDG_DATA_HOME", QString::fromStdString(folder / "data"));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(folder / "config"));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder / "runtime"));
        process.setProcessEnvironment(environment);
        process.start(SHELFHOST, {"--bookmarks", QString::fromStdString(exported), "--screenshot",
                                  QString::fromStdString(folder / "shelf.png"), "--shelf", "Bookmarks",
                                  "--display-style", "outline", "--select", select});
        // Bounds a hung program, not a slow one.
        EXPECT_TRUE(process.waitForFinished(60000));
        return std::pair{process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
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

} // namespace
