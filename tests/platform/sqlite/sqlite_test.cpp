/*
 * Runs the SQLite wrapper against real database files, each in a temporary folder of its own. The
 * tests that need a table get it from openFresh, then bind, step and read back through statements
 * made on that database. Between them they cover values that are easily lost, such as NULL, empty
 * text and embedded zero bytes, and the ways in which opening, preparing and executing report
 * failure.
 */
#include "platform/sqlite/sqlite.h"

#include "support/temporaryfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Creates the file as well as the table, because the folder starts without one. The columns may
// all be NULL, so a test can insert just those it is about.
sqlite::Database openFresh(const TemporaryFolder& folder)
{
    std::string error;
    sqlite::Database database = sqlite::Database::open(folder / "test.sqlite", error);
    EXPECT_TRUE(database) << error;
    EXPECT_TRUE(database.execute("CREATE TABLE t (text TEXT, number INTEGER, bytes BLOB)"));
    return database;
}

} // namespace

// Nothing binds NULL: it reads back as nothing and equals nothing.
TEST(SQLite, NullableBindsStoreNullOrTheValue)
{
    TemporaryFolder folder;
    sqlite::Database database = openFresh(folder);
    struct Case {
        std::optional<std::string> text;
        std::optional<std::int64_t> number;
    };
    // An empty string and 0 must come back as values, distinct from NULL. The explicit length 3
    // keeps the text after the zero byte, which a plain literal would lose.
    for (const Case& c : {Case {std::nullopt, std::nullopt}, Case {"", 0}, Case {std::string("a\0b", 3), -7}}) {
        ASSERT_TRUE(database.execute("DELETE FROM t"));
        sqlite::Statement insert(database, "INSERT INTO t (text, number) VALUES (?1, ?2)");
        insert.bind(1, c.text);
        insert.bind(2, c.number);
        ASSERT_TRUE(insert.run()) << database.errorMessage();

        sqlite::Statement read(database, "SELECT text, number FROM t");
        ASSERT_EQ(read.step(), sqlite::Statement::Step::Row);
        EXPECT_EQ(read.optionalText(0), c.text);
        EXPECT_EQ(read.optionalInteger(1), c.number);
        // The SELECT stopped on its row and would stay active; the reset ends that read.
        read.reset();

        sqlite::Statement match(database, "SELECT count(*) FROM t WHERE text = ?1");
        match.bind(1, std::optional<std::string_view>(c.text));
        ASSERT_EQ(match.step(), sqlite::Statement::Step::Row);
        // In SQL, text = NULL is never true, so the count is 0 for the unset case although the row
        // is there. For the other cases it is 1.
        EXPECT_EQ(match.integer(0), c.text ? 1 : 0);
    }
}

TEST(SQLite, BlobsKeepEveryByteAndNullIsEmpty)
{
    TemporaryFolder folder;
    sqlite::Database database = openFresh(folder);
    // Two rows go in by one statement, and the rowid order below returns them in this order.
    ASSERT_TRUE(database.execute("INSERT INTO t (bytes) VALUES (x'00ff00'), (NULL)"));
    sqlite::Statement read(database, "SELECT bytes FROM t ORDER BY rowid", sqlite::Statement::Preparation::Once);
    ASSERT_EQ(read.step(), sqlite::Statement::Step::Row);
    EXPECT_EQ(read.blob(0), std::string("\0\xff\0", 3));
    ASSERT_EQ(read.step(), sqlite::Statement::Step::Row);
    EXPECT_EQ(read.blob(0), "");
    EXPECT_EQ(read.step(), sqlite::Statement::Step::Done);
}

// Someone else's database is never made where none is.
TEST(SQLite, ReadWriteAccessLeavesAMissingFileMissing)
{
    TemporaryFolder folder;
    std::string error;
    // With ReadWrite the open fails, whereas openFresh, which passes no access, gets a new file.
    const sqlite::Database database =
        sqlite::Database::open(folder / "missing.sqlite", error, sqlite::Database::Access::ReadWrite);
    EXPECT_FALSE(database);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.sqlite"));
}

TEST(SQLite, UnpreparedStatementOnlyFails)
{
    TemporaryFolder folder;
    sqlite::Database database = openFresh(folder);
    // The table does not exist, so preparation fails; the statement then tests false and its step
    // answers Error.
    sqlite::Statement statement(database, "SELECT nothing FROM nowhere");
    EXPECT_FALSE(statement);
    EXPECT_EQ(statement.step(), sqlite::Statement::Step::Error);
}

// A file that is no database says so in SQLite's words; the store puts its
// own words on top.
TEST(SQLite, FailureReasonOfAFileThatIsNoDatabase)
{
    TemporaryFolder folder;
    // The stream is a temporary, closed at the end of this statement, so all 4096 bytes are
    // written before the open.
    std::ofstream(folder / "text.sqlite") << std::string(4096, 'x');
    std::string error;
    sqlite::Database database = sqlite::Database::open(folder / "text.sqlite", error);
    // Opening succeeds because SQLite does not read the header until a query needs it; the SELECT
    // is what finds the wrong contents.
    ASSERT_TRUE(database) << error;
    EXPECT_FALSE(database.execute("SELECT count(*) FROM sqlite_master"));
    EXPECT_EQ(database.failureReason(), "file is not a database");
}
