/*
 * Checks where BKApplicationSupportFolder puts an application's folder, with what permissions, and
 * what it reports on failure, by pointing XDG_DATA_HOME or HOME into a temporary folder.
 */
#include "utility/applicationsupport.h"

#include "support/temporaryfolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

unsigned modeOf(const std::string& path)
{
    // The mask drops the file type and keeps the permission bits. A path that cannot be examined
    // gives 0, which fails a comparison with 0700.
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(ApplicationSupportFolder, IsMadePrivateInTheDataFolder)
{
    TemporaryFolder folder;
    // Ends in a slash, which must not be doubled in the resulting path.
    ScopedEnvironment dataHome("XDG_DATA_HOME", folder / "data/share/");
    std::error_code error;
    const std::string path = BKApplicationSupportFolder("Corvane", &error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(path, folder / "data/share/Corvane");
    EXPECT_EQ(modeOf(path), 0700u);
    EXPECT_EQ(modeOf(folder / "data"), 0700u) << "missing parents are private too";
    EXPECT_EQ(BKApplicationSupportFolder("Corvane"), path) << "an existing folder is fine";
}

TEST(ApplicationSupportFolder, FallsBackToHomeWhenTheDataFolderIsUnsetOrRelative)
{
    TemporaryFolder folder;
    ScopedEnvironment home("HOME", folder.path().string());
    for (const char* value : {"", "relative/share"}) {
        ScopedEnvironment dataHome("XDG_DATA_HOME", value);
        EXPECT_EQ(BKApplicationSupportFolder("Corvane"), folder / ".local/share/Corvane") << value;
    }
}

TEST(ApplicationSupportFolder, ReportsWhyTheFolderCannotBeMade)
{
    TemporaryFolder folder;
    // A plain file where a parent folder is needed makes creation fail. The path is returned all
    // the same, so only the error tells.
    std::ofstream(folder / "file") << "";
    ScopedEnvironment dataHome("XDG_DATA_HOME", folder / "file");
    std::error_code error;
    EXPECT_EQ(BKApplicationSupportFolder("Corvane", &error), folder / "file/Corvane");
    EXPECT_TRUE(error);
}

} // namespace
