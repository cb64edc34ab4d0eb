// Files that are large, special or hostile: read whole or refused with a
// message naming them, never hanging, never leaving a copy behind.
#include "bookmarkimport/bookmarkimporter.h"
#include "bookmarkimport/browserprofiles.h"
#include "bookmarkimport/netscapehtmlreader.h"

#include "importfixture.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using bookmarkimport::ImportResult;

// The answer of `work`, run beside the test. A hang (a FIFO waited on, a
// device read for ever) cannot be stopped from outside, so it ends the
// program as a failure instead of holding CI up. Bounds a hang, not a slow
// run.
template <typename Result>
Result withinBound(const std::string& what, std::function<Result()> work)
{
    // The launch policy is named because a deferred task would not start before get(), and
    // wait_for would return at once with a status other than ready, ending the program although
    // nothing hangs.
    std::future<Result> answer = std::async(std::launch::async, std::move(work));
    if (answer.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        std::fprintf(stderr, "FAILED: %s does not end\n", what.c_str());
        // std::_Exit runs no destructors. Leaving by return or exception would destroy `answer`,
        // and the destructor of a future from std::async waits for its thread, so the hang would
        // go on. The message above still gets out, since stderr is not buffered.
        std::_Exit(1);
    }
    return answer.get();
}

ImportResult importWithinBound(const std::string& path)
{
    // The lambda holds its own copy of the path because it runs on another thread.
    return withinBound<ImportResult>(path,
                                     [path] { return bookmarkimport::importBookmarks(QString::fromStdString(path)); });
}

// Nothing opens the other end of the pipe, so a plain open for reading would wait for ever. A
// failed ASSERT returns from this helper alone, so tests that call it look at HasFatalFailure() to
// stop as well.
void makeFifo(const std::string& path)
{
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
}

// Reading through the link yields zero bytes without end, so a reader that goes on to the end of
// the file does not finish. A link that cannot be made throws, unlike the failure in makeFifo().
void linkToZero(const std::string& path)
{
    std::filesystem::create_symlink("/dev/zero", path);
}

// One folder of `count` bookmarks, every <DT> left open as browsers write
// them.
std::string exportWithOpenEntries(int count, const std::string& head = "")
{
    std::string html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n" + head + "<DL><p>\n<DT><H3>Many</H3>\n<DL><p>\n";
    for (int at = 0; at < count; ++at)
        html += "<DT><A HREF=\"https://" + std::to_string(at) + ".example/\" ADD_DATE=\"1700000000\">Page " +
                std::to_string(at) + "</A>\n";
    return html + "</DL><p>\n</DL><p>\n";
}

TEST(ImportLimitsTest, EveryEntryOfALargeExportIsRead)
{
    TemporaryFolder folder;
    // The open entries must end up side by side. A reader that nested each one in the entry before
    // it would build a chain 100,000 deep instead of one folder with 100,000 children.
    for (const int count : {1000, 100000}) {
        SCOPED_TRACE(count);
        const std::string path = folder / "bookmarks.html";
        writeFile(path, exportWithOpenEntries(count));
        const ImportResult result = importWithinBound(path);
        EXPECT_EQ(result.messages.join('\n').toStdString(), "");
        ASSERT_EQ(result.root.children.size(), 1u);
        const bookmarkimport::BookmarkNode& many = result.root.children[0];
        EXPECT_EQ(many.title.toStdString(), "Many");
        ASSERT_EQ(many.children.size(), static_cast<size_t>(count));
        const std::string last = std::to_string(count - 1);
        EXPECT_EQ(outline(many.children.back()), "Page " + last + "<https://" + last + ".example/>");
        EXPECT_EQ(result.root.bookmarkCount(), count);
    }
}

TEST(ImportLimitsTest, TheCharacterSetIsTheDeclaredOneElseUtf8ElseWindows1252)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string titles;
        const char* says;
    };
    // The byte E9 is é in windows-1252 and Latin-1, but in UTF-8 it opens a three-byte sequence
    // and cannot stand before a quote or a tag. It is in both the address and the title, so both
    // show how they were decoded. The numeric reference is a code point and gives € whatever the
    // character set.
    const std::string entry = "<DL><DT><A HREF=\"https://a.example/?q=caf\xE9\">Caf\xE9 &amp; &#8364;</A></DL>";
    std::string utf16("\xFF\xFE", 2);
    // Widens each byte to a little-endian UTF-16 unit, as the mark FF FE announces: E9 becomes E9
    // 00, which is U+00E9. This works because the code points here are below 256 and equal to
    // their bytes. The braces build a two-character string, so the zero byte is kept.
    for (const char c : std::string("<DL><DT><A HREF='https://a.example/'>Caf\xE9</A></DL>"))
        utf16 += std::string{c, '\0'};
    // In the last row the byte that cannot be decoded becomes U+FFFD, while ASCII text and
    // character references come through, so an unknown set costs single letters and not the
    // import.
    const Case cases[] = {
        {"declared", "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">" + entry,
         "Café & €<https://a.example/?q=café>", ""},
        {"declared as Latin-1", "<meta charset='ISO-8859-1'>" + entry, "Café & €<https://a.example/?q=café>", ""},
        {"undeclared and no UTF-8", entry, "Café & €<https://a.example/?q=café>", ""},
        {"undeclared UTF-8", "<DL><DT><A HREF='https://a.example/'>Caf\xC3\xA9</A></DL>", "Café<https://a.example/>",
         ""},
        {"UTF-16 by its mark", utf16, "Café<https://a.example/>", ""},
        {"a set not known here", "<meta charset=\"x-no-such-set\">" + entry,
         "Caf\uFFFD & €<https://a.example/?q=caf\uFFFD>",
         "written in “x-no-such-set”, a character set not known here"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const ImportResult result =
            bookmarkimport::readNetscapeHtml(QByteArray::fromStdString(row.bytes), QStringLiteral("bookmarks.html"));
        EXPECT_EQ(outline(result.root), "[" + row.titles + "]");
        EXPECT_NE(result.messages.join('\n').toStdString().find(row.says), std::string::npos)
            << result.messages.join('\n').toStdString();
    }
}

TEST(ImportLimitsTest, SpecialFilesAreRefusedByNameAndNoCopyIsLeft)
{
    struct Case {
        const char* name;
        const char* fileName;
        // Makes the file, or the files beside it, in the folder.
        std::function<void(const std::string& folder, const std::string& path)> make;
        // Names this file…
        const char* names;
        // …in the message that says this.
        const char* says;
        std::string outline;
    };
    // runSql() closes the database again before a special file is put beside it. In the other
    // order SQLite itself would come upon the log or journal of that name when it opens the
    // database.
    const auto places = [](const std::string& path) { runSql(path, std::string(placesSchema) + placesBookmarks); };
    // The toolbar comes first though its position is 1 and the menu's is 0. The unfiled and mobile
    // folders are empty and do not appear.
    const std::string placesOutline = "[bar:Bookmarks Toolbar[A<https://a.example/>, Folder[B<https://b.example/>]], "
                                      "menu:Bookmarks Menu[B in the menu<https://b.example/>]]";
    const Case cases[] = {
        {"a FIFO", "bookmarks.html", [](auto&, auto& path) { makeFifo(path); }, "bookmarks.html",
         "cannot be opened: it is a FIFO, not a regular file", "[]"},
        {"a link to /dev/zero", "bookmarks.html", [](auto&, auto& path) { linkToZero(path); }, "bookmarks.html",
         "cannot be opened: it is a device, not a regular file", "[]"},
        {"a log linked to /dev/zero", "places.sqlite",
         [&](auto&, auto& path) {
             places(path);
             linkToZero(path + "-wal");
         },
         "places.sqlite-wal", "is not copied: it is a device, not a regular file", "[]"},
        {"a log that is a FIFO", "places.sqlite",
         [&](auto&, auto& path) {
             places(path);
             makeFifo(path + "-wal");
         },
         "places.sqlite-wal", "is not copied: it is a FIFO, not a regular file", "[]"},
        {"a journal that is a FIFO", "places.sqlite",
         [&](auto&, auto& path) {
             places(path);
             makeFifo(path + "-journal");
         },
         "places.sqlite-journal", "is not copied: it is a FIFO", "[]"},
        // Sparse: it takes no room in the test's folder.
        {"a log larger than any browser's", "places.sqlite",
         [&](auto&, auto& path) {
             places(path);
             // resize_file() needs a file that exists, hence the empty one. The new size is
             // 1,073,741,825 bytes, one more than 1024 MiB, so the log passes the limit by itself,
             // however small the database is.
             writeFile(path + "-wal", "");
             std::filesystem::resize_file(path + "-wal", (std::uintmax_t(1) << 30) + 1);
         },
         "places.sqlite-wal", "the database and its log are larger than 1024 MiB", "[]"},
        {"icons that are a FIFO", "places.sqlite",
         [&](auto& folder, auto& path) {
             places(path);
             makeFifo(folder + "/favicons.sqlite");
         },
         "favicons.sqlite", "are left out: it is a FIFO", placesOutline},
    };
    TemporaryFolder files;
    TemporaryFolder temporary;
    // TMPDIR points to a folder that holds nothing else, so a copy left there shows as an entry.
    // The fixtures go into `files` instead, or the check for an empty folder would find them.
    const ScopedEnvironment temporaryFolder("TMPDIR", temporary.path().string());
    int number = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A folder for each row keeps a log or journal made for one row away from the next row's
        // database, which has the same name.
        const std::string folder = files / std::to_string(++number);
        std::filesystem::create_directory(folder);
        const std::string path = folder + "/" + row.fileName;
        row.make(folder, path);
        // An ASSERT that failed in makeFifo() or runSql() has left that helper only. Without this
        // the import would run on a half-made fixture.
        if (HasFatalFailure())
            return;
        const ImportResult result = importWithinBound(path);
        ASSERT_EQ(result.messages.size(), 1) << result.messages.join('\n').toStdString();
        const std::string message = result.messages[0].toStdString();
        // The full path is looked for with its quotation marks, so a message that names
        // places.sqlite when its log is at fault does not pass.
        EXPECT_NE(message.find("“" + folder + "/" + row.names + "”"), std::string::npos) << message;
        EXPECT_NE(message.find(row.says), std::string::npos) << message;
        EXPECT_EQ(outline(result.root), row.outline);
        EXPECT_TRUE(std::filesystem::is_empty(temporary.path())) << "a copy is left in the temporary folder";
    }
}

// Rows that repeat an id, so folders sit inside themselves or under several
// parents: each folder is built once, where it is first met.
TEST(ImportLimitsTest, FoldersListedAgainOrInsideThemselvesAreBuiltOnce)
{
    TemporaryFolder folder;
    // The first rows repeat folders in three ways: Loop lists itself and the toolbar above it,
    // Shared is in both the toolbar and the menu, and A sits inside its own child B.
    const std::string path = folder / "places.sqlite";
    // No primary keys: nothing stops a file from repeating an id.
    runSql(path, R"SQL(
CREATE TABLE moz_places (id INTEGER, url TEXT);
CREATE TABLE moz_bookmarks (id INTEGER, type INTEGER, fk INTEGER, parent INTEGER, position INTEGER, title TEXT,
                            guid TEXT);
INSERT INTO moz_places VALUES (1, 'https://p.example/');
INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, '', 'root________'), (2, 2, NULL, 1, 0, 'menu', 'menu________'),
  (3, 2, NULL, 1, 1, 'toolbar', 'toolbar_____'),
  (10, 2, NULL, 3, 0, 'Loop', NULL), (10, 2, NULL, 10, 0, 'Loop', NULL), (10, 2, NULL, 10, 1, 'Loop', NULL),
  (3, 2, NULL, 10, 2, 'The toolbar again', NULL),
  (30, 2, NULL, 3, 1, 'Shared', NULL), (31, 1, 1, 30, 0, 'Page', NULL), (30, 2, NULL, 2, 1, 'Shared', NULL),
  (20, 2, NULL, 2, 0, 'A', NULL), (21, 2, NULL, 20, 0, 'B', NULL), (20, 2, NULL, 21, 0, 'A again', NULL);
)SQL");
    // Two children of each folder, 200 deep, would be 2^200 folders.
    std::string doubled = "INSERT INTO moz_bookmarks VALUES ";
    // Level 0 puts folder 100 twice into folder 5, level 1 puts 101 twice into 100, and so on up
    // to 299. The two rows of a pair share their id, so both lead to the same children, which
    // doubles the ways down at each level.
    for (int level = 0; level < 200; ++level) {
        const std::string id = std::to_string(100 + level);
        const std::string parent = level ? std::to_string(99 + level) : "5";
        doubled += (level ? ", (" : "(") + id + ", 2, NULL, " + parent + ", 0, 'D', NULL), (" + id + ", 2, NULL, " +
                   parent + ", 1, 'D', NULL)";
    }
    runSql(path, doubled + ", (5, 2, NULL, 1, 2, 'unfiled', 'unfiled_____')");

    const ImportResult result = importWithinBound(path);
    // Five above, and the second of each pair down the chain until the cut.
    ASSERT_EQ(result.messages.size(), 2) << result.messages.join('\n').toStdString();
    // The five are Loop twice in itself, the toolbar in Loop, Shared in the menu and A in B. The
    // chain adds 199 before the depth limit stops it, which makes 204.
    const std::string repeated = result.messages[0].toStdString();
    EXPECT_TRUE(repeated.starts_with("The bookmarks file “" + path +
                                     "” lists folders more than once or inside themselves (204 times)"))
        << repeated;
    EXPECT_TRUE(result.messages[1].contains("nested deeper than 200 levels")) << result.messages[1].toStdString();
    // Compared up to the third folder, so the long chain of D folders need not be spelled out.
    // Loop and B are empty because what they list was already built, and Shared stays in the
    // toolbar, which is built before the menu.
    const std::string tree = outline(result.root);
    EXPECT_EQ(tree.substr(0, tree.find(", Other Bookmarks[")),
              "[bar:Bookmarks Toolbar[Loop[], Shared[Page<https://p.example/>]], menu:Bookmarks Menu[A[B[]]]");
    EXPECT_EQ(result.root.children.size(), 3u);
    EXPECT_EQ(result.root.bookmarkCount(), 1);
}

// The first start's scan: each bookmarks file offered once however many
// profiles lead to it, and profile lists that are special files not read.
TEST(ImportLimitsTest, EachBrowserFileIsOfferedOnceAndSpecialProfileListsAreNotRead)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& home)> make;
        std::vector<std::string> found;
    };
    const auto file = [](const std::filesystem::path& path, const std::string& contents = "") {
        std::filesystem::create_directories(path.parent_path());
        writeFile(path, contents);
    };
    // Makes the profile's database but returns the path of profiles.ini unwritten, so that a row
    // can put text, a FIFO or a link there. `chromium` does the same with "Local State".
    const auto firefox = [&](const std::filesystem::path& home) {
        file(home / ".mozilla/firefox/abcd.default/places.sqlite");
        return home / ".mozilla/firefox/profiles.ini";
    };
    const auto chromium = [&](const std::filesystem::path& home) {
        file(home / "config/chromium/Default/Bookmarks", "{}");
        return home / "config/chromium/Local State";
    };
    const Case cases[] = {
        {"one profile listed 10,000 times",
         [&](const auto& home) {
             // The sections differ in name and every second one claims to be the default, yet all
             // lead to one file. One profile is left, so the expected name has none in
             // parentheses.
             std::string ini;
             for (int at = 0; at < 10000; ++at)
                 ini += "[Profile" + std::to_string(at) + "]\nName=P" + std::to_string(at) +
                        "\nIsRelative=1\nPath=abcd.default\n" + (at % 2 ? "Default=1\n" : "") + "\n";
             writeFile(firefox(home), ini);
         },
         {"Firefox .mozilla/firefox/abcd.default/places.sqlite"}},
        {"profiles reached by links",
         [&](const auto& home) {
             const std::string absolute = (home / ".mozilla/firefox/abcd.default").string();
             writeFile(firefox(home), "[Profile0]\nPath=abcd.default\n\n[Profile1]\nPath=linked\n\n"
                                      "[Profile2]\nIsRelative=0\nPath=" + absolute + "\n");
             std::filesystem::create_directory_symlink("abcd.default", home / ".mozilla/firefox/linked");
             chromium(home);
             std::filesystem::create_directory_symlink("Default", home / "config/chromium/Profile 1");
             // Makes the second browser's folder the same as Chromium's, and the file is expected
             // for Chromium alone.
             std::filesystem::create_directory_symlink("chromium", home / "config/google-chrome");
         },
         {"Firefox .mozilla/firefox/abcd.default/places.sqlite", "Chromium config/chromium/Default/Bookmarks"}},
        {"profile lists that are FIFOs",
         [&](const auto& home) {
             // Firefox profiles are expected through the list alone, so none is found here
             // although places.sqlite exists. Chromium's Default folder is found without its list.
             makeFifo(firefox(home));
             makeFifo(chromium(home));
         },
         {"Chromium config/chromium/Default/Bookmarks"}},
        {"profile lists linked to /dev/zero",
         [&](const auto& home) {
             linkToZero(firefox(home));
             linkToZero(chromium(home));
         },
         {"Chromium config/chromium/Default/Bookmarks"}},
        {"bookmark files that are special",
         [&](const auto& home) {
             writeFile(firefox(home), "[Profile0]\nPath=abcd.default\n");
             // mkfifo() fails on a name that is taken, so the file made by `firefox` has to go
             // first.
             std::filesystem::remove(home / ".mozilla/firefox/abcd.default/places.sqlite");
             makeFifo(home / ".mozilla/firefox/abcd.default/places.sqlite");
             // `chromium` is not called here, because it would write a regular Bookmarks file
             // where the link has to go.
             std::filesystem::create_directories(home / "config/chromium/Default");
             linkToZero(home / "config/chromium/Default/Bookmarks");
         },
         {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TemporaryFolder home;
        row.make(home.path());
        if (HasFatalFailure())
            return;
        const std::string root = home.path().string();
        const auto entries = withinBound<std::vector<bookmarkimport::BrowserBookmarks>>(row.name, [root] {
            return bookmarkimport::findBrowserBookmarks(QString::fromStdString(root),
                                                        QString::fromStdString(root + "/config"));
        });
        std::vector<std::string> found;
        for (const auto& entry : entries)
            found.push_back(entry.browser.toStdString() + " " + entry.path.toStdString().substr(root.size() + 1));
        EXPECT_EQ(found, row.found);
    }
}

} // namespace
