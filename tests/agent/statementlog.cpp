// Preloaded into rssd by a test: every SQL statement the program runs is
// appended to the file CORVANE_STATEMENT_LOG names, one line each, as
// written in the program (bound values are not shown).
#include <sqlite3.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

int logStatement(unsigned, void*, void* statement, void*)
{
    const char* path = std::getenv("CORVANE_STATEMENT_LOG");
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (!path || !sql)
        return 0;
    std::string line(sql);
    for (char& c : line) {
        if (c == '\n')
            c = ' ';
    }
    line += '\n';
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = write(fd, line.data(), line.size());
        close(fd);
    }
    return 0;
}

} // namespace

extern "C" int sqlite3_open_v2(const char* filename, sqlite3** database, int flags, const char* vfs)
{
    using Open = int (*)(const char*, sqlite3**, int, const char*);
    const auto open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "sqlite3_open_v2"));
    const int status = open(filename, database, flags, vfs);
    if (status == SQLITE_OK && *database)
        sqlite3_trace_v2(*database, SQLITE_TRACE_STMT, logStatement, nullptr);
    return status;
}
