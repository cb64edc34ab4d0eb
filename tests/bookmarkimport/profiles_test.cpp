/*
 * Lays out a home folder with profiles of several browsers and checks which bookmark files the
 * scan finds, under which names, in which order and which of them are marked as default. The test
 * first writes the files, then calls findBrowserBookmarks() with the home and the configuration
 * folder, and turns the entries into lines of text with paths relative to the home. Those lines
 * are compared as one ordered list, so an extra, missing or misplaced entry fails. Names for
 * single paths are checked last, apart from the scan.
 */
#include "bookmarkimport/browserprofiles.h"

#include "importfixture.h"

#include <QDir>

namespace {

using bookmarkimport::BookmarkFormat;
using bookmarkimport::findBrowserBookmarks;

TEST(BrowserProfilesTest, FoundInTheUsualFoldersDefaultProfilesFirst)
{
    TemporaryFolder home;
    // Empty contents are enough for places.sqlite, since the scan is expected to list these files
    // though they hold no tables.
    const auto make = [&home](const std::string& path, const std::string& contents = "") {
        std::filesystem::create_directories(std::filesystem::path(home / path).parent_path());
        writeFile(home / path, contents);
    };
    // Two Firefox profiles, the second the default of its installation; one
    // with no places yet, one outside the browser's folder by a relative path.
    make(".mozilla/firefox/profiles.ini", "[Profile1]\nName=default\nIsRelative=1\nPath=abcd.default\n\n"
                                          "[Profile0]\nName=Work Stuff\nIsRelative=1\nPath=efgh.default-release\n\n"
                                          "[Profile2]\nName=Fresh\nIsRelative=1\nPath=ijkl.fresh\n\n"
                                          "[Profile3]\nName=Escaping\nIsRelative=1\nPath=../../elsewhere\n\n"
                                          "[Install4F96D1932A9F858E]\nDefault=efgh.default-release\nLocked=1\n\n"
                                          "[General]\nStartWithLastProfile=1\nVersion=2\n");
    make(".mozilla/firefox/abcd.default/places.sqlite");
    make(".mozilla/firefox/efgh.default-release/places.sqlite");
    // From .mozilla/firefox, the path ../../elsewhere leads to this folder in the home. The file
    // has to exist, so that the profile is missing from the result because of where it lies and
    // not for want of bookmarks.
    make("elsewhere/places.sqlite");
    std::filesystem::create_directories(home / ".mozilla/firefox/ijkl.fresh");
    // Chromium-family profiles, named in "Local State".
    make("config/chromium/Default/Bookmarks", "{}");
    make("config/google-chrome/Default/Bookmarks", "{}");
    make("config/google-chrome/Profile 10/Bookmarks", "{}");
    // Made after Profile 10 and expected before it, while sorting the folder names as text would
    // put 10 first. Profile 10 is not in "Local State", so its folder name is shown instead.
    make("config/google-chrome/Profile 2/Bookmarks", "{}");
    make("config/google-chrome/Local State",
         R"({"profile": {"info_cache": {"Default": {"name": "Me"}, "Profile 2": {"name": "Work"}}}})");
    make("config/BraveSoftware/Brave-Browser/Default/Bookmarks", "{}");
    make("config/vivaldi/Default/Preferences", "{}");

    const auto entries =
        findBrowserBookmarks(QString::fromStdString(home.path().string()), QString::fromStdString(home / "config"));
    std::vector<std::string> found;
    std::vector<std::string> defaults;
    for (const auto& entry : entries) {
        if (entry.isDefault)
            defaults.push_back(entry.browser.toStdString());
        const std::string path = entry.path.toStdString();
        found.push_back(entry.browser.toStdString() + " " + path.substr(home.path().string().size() + 1) + " " +
                        (entry.format == BookmarkFormat::FirefoxPlaces ? "places" : "json"));
    }
    EXPECT_EQ(found, (std::vector<std::string>{
                         "Firefox (Work Stuff) .mozilla/firefox/efgh.default-release/places.sqlite places",
                         "Firefox (default) .mozilla/firefox/abcd.default/places.sqlite places",
                         "Chromium config/chromium/Default/Bookmarks json",
                         "Google Chrome (Me) config/google-chrome/Default/Bookmarks json",
                         "Google Chrome (Work) config/google-chrome/Profile 2/Bookmarks json",
                         "Google Chrome (Profile 10) config/google-chrome/Profile 10/Bookmarks json",
                         "Brave config/BraveSoftware/Brave-Browser/Default/Bookmarks json",
                     }));
    // One profile of each browser is the one it starts with.
    EXPECT_EQ(defaults, (std::vector<std::string>{"Firefox (Work Stuff)", "Chromium", "Google Chrome (Me)", "Brave"}));

    // No profile folder x was made, so the name has to come from the path alone. A path outside
    // the browsers' folders gives the file's own name.
    EXPECT_EQ(bookmarkimport::browserNameForPath(QString::fromStdString(home / ".mozilla/firefox/x/places.sqlite")),
              "Firefox");
    EXPECT_EQ(bookmarkimport::browserNameForPath(
                  QString::fromStdString(home / "config/BraveSoftware/Brave-Browser/Default/Bookmarks")),
              "Brave");
    EXPECT_EQ(bookmarkimport::browserNameForPath(QString::fromStdString(home / "Downloads/bookmarks.html")),
              "bookmarks.html");
}

} // namespace
