#pragma once

#include "bookmarkimport/bookmarktree.h"
#include "sharedconstants/tnsharedconstants.h"

#include "support/files.h"
#include "support/temporaryfolder.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// A tree as text: "Title<url>" for a bookmark, "Title[…]" for a folder,
// "bar:" and "menu:" before those folders, "js:" and "smart:" before those
// bookmarks, "+icon" after a bookmark with an icon of its own.
inline std::string outline(const bookmarkimport::BookmarkNode& node)
{
    std::string text;
    if (node.type == TNBookmarkTypeBookmarkBar)
        text = "bar:";
    else if (node.type == TNBookmarkTypeBookmarkMenu)
        text = "menu:";
    else if (node.type == TNBookmarkTypeJavaScript)
        text = "js:";
    else if (node.type == TNBookmarkTypeSmart)
        text = "smart:";
    text += node.title.toStdString();
    if (!node.isFolder()) {
        text += "<" + node.url.toStdString() + ">";
        if (!node.iconUrl.isEmpty())
            text += "+icon";
        return text;
    }
    text += "[";
    for (size_t at = 0; at < node.children.size(); ++at)
        text += (at ? ", " : "") + outline(node.children[at]);
    return text + "]";
}

// A file's bytes and modification time, to tell that nothing wrote to it.
struct FileState {
    std::string bytes;
    std::filesystem::file_time_type modified;
    bool operator==(const FileState&) const = default;
};

inline FileState fileState(const std::string& path)
{
    return {fileContents(path), std::filesystem::last_write_time(path)};
}

inline void runSql(const std::string& path, const std::string& sql)
{
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
    char* error = nullptr;
    // Fixtures need no durability: no waiting for the disk.
    sqlite3_exec(database, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    const int status = sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &error);
    const std::string why = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(database);
    ASSERT_EQ(status, SQLITE_OK) << why;
}

// The part of a current Firefox profile's places.sqlite that holds
// bookmarks, with its six top folders.
inline const char* const placesSchema = R"SQL(
CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, guid TEXT);
CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL, parent INTEGER,
                            position INTEGER, title LONGVARCHAR, guid TEXT);
INSERT INTO moz_bookmarks (id, type, parent, position, title, guid) VALUES
  (1, 2, 0, 0, '', 'root________'), (2, 2, 1, 0, 'menu', 'menu________'), (3, 2, 1, 1, 'toolbar', 'toolbar_____'),
  (4, 2, 1, 2, 'tags', 'tags________'), (5, 2, 1, 3, 'unfiled', 'unfiled_____'), (6, 2, 1, 4, 'mobile', 'mobile______');
)SQL";

// A few bookmarks in the toolbar and the menu, for the tests that need some.
inline const char* const placesBookmarks = R"SQL(
INSERT INTO moz_places (id, url) VALUES (1, 'https://a.example/'), (2, 'https://b.example/');
INSERT INTO moz_bookmarks (id, type, fk, parent, position, title) VALUES
  (10, 1, 1, 3, 0, 'A'), (11, 2, NULL, 3, 1, 'Folder'), (12, 1, 2, 11, 0, 'B'), (13, 1, 2, 2, 0, 'B in the menu');
)SQL";
