/*
 * Pins down what callers may rely on from the SQLite wrapper, using a private in-memory database.
 * Values keep their storage class, columns are found by exact name, failures arrive as Error, and
 * copied rows convert numbers and text on reading. Fixture tests each start from a new connection
 * with an empty table t; they prepare a statement on it, bind, step, and read by column index. A
 * statement is reset before it is run again.
 */
#include "data/database/sqlite.h"

#include <gtest/gtest.h>

namespace kivoru::sqlite {
namespace {

class SqliteTest : public ::testing::Test {
protected:
    void SetUp() override { db.executeScript(QStringLiteral("CREATE TABLE t (a INTEGER, b REAL, c TEXT, d BLOB);")); }
    Connection db = Connection::openInMemory();
};

TEST_F(SqliteTest, BoundValuesComeBackWithTheirStorageClass)
{
    // Both quote styles and a character outside the basic plane would break or change if the text
    // were pasted into the SQL or cut to 16-bit characters.
    const QString text = QStringLiteral("שלום 'quoted' \"double\" \U0001F600");
    // The explicit length keeps the leading zero byte; without it the array would end there and be
    // empty.
    const QByteArray blob("\0\x01\xff", 3);
    // The integer is -(2^53 + 1), which no double can hold: a detour through a real would give
    // ...992.
    EXPECT_EQ(db.execute(QStringLiteral("INSERT INTO t (a, b, c, d) VALUES (?, ?, ?, ?)"),
                         {std::int64_t{-9007199254740993}, 0.25, text, blob}),
              1);
    EXPECT_EQ(
        db.execute(QStringLiteral("INSERT INTO t (a, b, c, d) VALUES (?, ?, ?, ?)"), {Null{}, Null{}, Null{}, Null{}}),
        1);

    // The columns come in the reverse of insert order, so a value read by its insert position
    // would be the wrong one.
    Statement select = db.prepare(QStringLiteral("SELECT d, c, b, a FROM t ORDER BY rowid"));
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.columnValue(select.columnIndex(QStringLiteral("a"))), Value(std::int64_t{-9007199254740993}));
    EXPECT_EQ(select.columnValue(select.columnIndex(QStringLiteral("b"))), Value(0.25));
    EXPECT_EQ(select.columnText(select.columnIndex(QStringLiteral("c"))), text);
    EXPECT_EQ(select.columnBlob(select.columnIndex(QStringLiteral("d"))), blob);
    ASSERT_TRUE(select.step());
    for (int i = 0; i < select.columnCount(); ++i)
        EXPECT_TRUE(select.isNull(i)) << i;
    EXPECT_FALSE(select.step());
}

TEST_F(SqliteTest, ColumnsAreFoundByExactNameOnly)
{
    Statement select = db.prepare(QStringLiteral("SELECT a, c AS \"t.c\", a AS a FROM t"));
    EXPECT_EQ(select.columnIndex(QStringLiteral("a")), 0); // the first of two
    EXPECT_EQ(select.columnIndex(QStringLiteral("t.c")), 1);
    // SQL ignores case in column names, but this lookup does not.
    EXPECT_EQ(select.columnIndex(QStringLiteral("A")), -1);
    EXPECT_EQ(select.columnIndex(QStringLiteral("b")), -1);
}

TEST_F(SqliteTest, ErrorsCarrySqliteMessageAndLeaveTheStatementUsable)
{
    db.executeScript(QStringLiteral("CREATE TABLE u (id TEXT PRIMARY KEY NOT NULL);"));
    Statement insert = db.prepare(QStringLiteral("INSERT INTO u (id) VALUES (?)"));
    insert.bindAll({QStringLiteral("x")});
    EXPECT_EQ(insert.run(), 1);
    // Reset keeps the bound value, so the next run inserts "x" again and hits the key.
    insert.reset();
    try {
        insert.run();
        FAIL() << "a second row with the same key was accepted";
    } catch (const Error &error) {
        EXPECT_EQ(error.code(), 19); // SQLITE_CONSTRAINT
        EXPECT_NE(std::string(error.what()).find("UNIQUE constraint failed: u.id"), std::string::npos) << error.what();
    }
    insert.reset();
    insert.bindAll({QStringLiteral("y")});
    EXPECT_EQ(insert.run(), 1);

    EXPECT_THROW(db.prepare(QStringLiteral("SELEC nothing")), Error);
    // One placeholder and two values: a count mismatch throws.
    EXPECT_THROW(insert.bindAll({QStringLiteral("a"), QStringLiteral("b")}), Error);
}

TEST_F(SqliteTest, ResultSetKeepsRowsAndConvertsLikeSqlite)
{
    db.execute(QStringLiteral("INSERT INTO t (a, b, c) VALUES (?, ?, ?)"),
               {std::int64_t{7}, 2.5, QStringLiteral("12")});
    Statement select = db.prepare(QStringLiteral("SELECT a, b, c FROM t"));
    const ResultSet rows = ResultSet::collect(select);
    ASSERT_EQ(rows.size(), 1u);
    const ResultRow row = rows.row(0);
    EXPECT_EQ(row.columnDouble(row.columnIndex(QStringLiteral("a"))), 7.0);
    // A real loses its fraction when read as an integer: 2.5 gives 2.
    EXPECT_EQ(row.columnInt64(row.columnIndex(QStringLiteral("b"))), 2);
    EXPECT_EQ(row.columnInt64(row.columnIndex(QStringLiteral("c"))), 12);
    EXPECT_EQ(row.columnText(row.columnIndex(QStringLiteral("a"))), QStringLiteral("7"));
    EXPECT_EQ(row.columnIndex(QStringLiteral("d")), -1);
}

TEST(SqliteConnection, ClosedConnectionRefusesWork)
{
    Connection db = Connection::openInMemory();
    Connection moved = std::move(db);
    EXPECT_FALSE(db.isOpen());
    EXPECT_TRUE(moved.isOpen());
    moved.close();
    EXPECT_THROW(moved.prepare(QStringLiteral("SELECT 1")), Error);
}

} // namespace
} // namespace kivoru::sqlite
