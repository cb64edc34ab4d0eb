// placeslocker FILE wal|rollback: holds a places.sqlite the way a running
// browser does, says "locked" on standard output, and lets go when its
// standard input closes. With "wal" it also adds a bookmark that stays in
// the write-ahead log; with "rollback" it leaves a change uncommitted.
#include <sqlite3.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    sqlite3* database = nullptr;
    if (sqlite3_open(argv[1], &database) != SQLITE_OK)
        return 1;
    const bool wal = std::strcmp(argv[2], "wal") == 0;
    const char* hold = wal ? "PRAGMA locking_mode = EXCLUSIVE; PRAGMA wal_autocheckpoint = 0;"
                             "INSERT INTO moz_places (id, url) VALUES (900, 'https://while-running.example/');"
                             "INSERT INTO moz_bookmarks (id, type, fk, parent, position, title) "
                             "VALUES (900, 1, 900, 3, 99, 'Added while running');"
                           : "BEGIN EXCLUSIVE; UPDATE moz_bookmarks SET title = 'Uncommitted' WHERE type = 1;";
    if (sqlite3_exec(database, hold, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "placeslocker: %s\n", sqlite3_errmsg(database));
        return 1;
    }
    std::puts("locked");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    if (!wal)
        sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(database);
    return 0;
}
