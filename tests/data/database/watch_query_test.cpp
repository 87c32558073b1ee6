/*
 * Exercises live queries on the boards table: streams that read once when listened to and read
 * again after committed writes to the table they name. Tests seed rows through the fixture, attach
 * a Recorder to a stream and wait for a number of values, which counts from the moment of
 * listening. Results arrive through the event loop, so a check that no further run happens first
 * waits for the expected value, then drains pending events and looks at the count again.
 */
#include "data/database/watch_query.h"

#include "board_store_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace kivoru {
namespace {

using test::await;
using test::BoardSpec;
using test::Recorder;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Rows = std::vector<Board>;

class WatchQueryTest : public test::BoardStoreTest {
protected:
    // The watched table is named apart from the SQL text. ORDER BY id fixes the row order, which
    // the checks on two boards rely on.
    Stream<Rows> liveBoards()
    {
        return watchRows<Board>(*db, {QStringLiteral("boards")},
                                QStringLiteral("SELECT * FROM boards WHERE deleted_at IS NULL ORDER BY id"));
    }
    // Writes through a plain statement so that the tests do not lean on the data access.
    void rename(const QString &id, const QString &name)
    {
        // Waiting for each write keeps two renames in a row as two finished writes, in that order.
        await(db->execute(QStringLiteral("UPDATE boards SET name = ? WHERE id = ?"), {name, id}));
    }
};

std::vector<std::string> names(const Rows &rows)
{
    std::vector<std::string> out;
    for (const Board &row : rows)
        out.push_back(row.name.toStdString());
    return out;
}

TEST_F(WatchQueryTest, RunsOnListenAndAgainAfterEachCommittedWriteToItsTable)
{
    // The board is added before listening, so value 1 comes from the listen itself and value 2
    // from the first rename.
    addBoard({.id = "a"});
    Recorder<Rows> watched(liveBoards());
    EXPECT_TRUE(watched.values.empty()); // listen() never delivers synchronously
    ASSERT_TRUE(watched.waitForValues(1));
    EXPECT_THAT(names(watched.last()), ElementsAre("Board a"));

    rename(QStringLiteral("a"), QStringLiteral("First"));
    ASSERT_TRUE(watched.waitForValues(2));
    EXPECT_THAT(names(watched.last()), ElementsAre("First"));

    // A write that changes no listed row still re-runs the query: the whole result again.
    rename(QStringLiteral("missing"), QStringLiteral("x"));
    ASSERT_TRUE(watched.waitForValues(3));
    EXPECT_THAT(names(watched.last()), ElementsAre("First"));
    EXPECT_THAT(watched.errors, IsEmpty());
}

TEST_F(WatchQueryTest, WritesToOtherTablesDoNotRunIt)
{
    addBoard({.id = "a"});
    Recorder<Rows> watched(liveBoards());
    ASSERT_TRUE(watched.waitForValues(1));

    addTile(QStringLiteral("t1"), QStringLiteral("a"));
    addUndoEntry(QStringLiteral("u1"), QStringLiteral("a"));
    rename(QStringLiteral("a"), QStringLiteral("Renamed"));
    ASSERT_TRUE(watched.waitForValues(2));
    // Draining gives a surplus run the chance to arrive before the exact count is taken.
    test::processPendingEvents();
    // Runs are served in order, so a run for the tile or undo write would have come first.
    ASSERT_EQ(watched.values.size(), 2u);
    EXPECT_THAT(names(watched.last()), ElementsAre("Renamed"));
}

TEST_F(WatchQueryTest, ATransactionWakesItOnceAfterCommitAndARollbackNotAtAll)
{
    addBoards({{.id = "a"}, {.id = "b"}});
    Recorder<Rows> watched(liveBoards());
    ASSERT_TRUE(watched.waitForValues(1));

    // The exception leaves the callback after an update has run, so the transaction is abandoned.
    // A run for it would deliver an extra value, and a lost rollback would show as the name
    // 'lost'.
    const std::exception_ptr failure = test::failureOf(db->transaction([](DatabaseSession &session) {
        session.execute(QStringLiteral("UPDATE boards SET name = 'lost'"));
        throw std::runtime_error("abandon");
    }));
    ASSERT_TRUE(failure);

    await(db->transaction([](DatabaseSession &session) {
        session.execute(QStringLiteral("UPDATE boards SET name = 'one' WHERE id = 'a'"));
        session.execute(QStringLiteral("UPDATE boards SET name = 'two' WHERE id = 'b'"));
    }));
    // Value 1 is from listening, the rollback adds none, and the commit with its two updates adds
    // one, which makes exactly 2.
    ASSERT_TRUE(watched.waitForValues(2));
    test::processPendingEvents();
    ASSERT_EQ(watched.values.size(), 2u);
    EXPECT_THAT(names(watched.last()), ElementsAre("one", "two"));
}

TEST_F(WatchQueryTest, ABurstOfWritesEndsWithTheLastStateAndNeverMoreRunsThanWrites)
{
    addBoard({.id = "a"});
    Recorder<Rows> watched(liveBoards());
    ASSERT_TRUE(watched.waitForValues(1));

    constexpr int writes = 30;
    // Only the last future is kept: the writes are issued without waiting in between, so that they
    // pile up while the watch is running.
    QFuture<int> last;
    for (int i = 1; i <= writes; ++i)
        last = db->execute(QStringLiteral("UPDATE boards SET name = ? WHERE id = 'a'"), {QString::number(i)});
    await(last);
    // Waits for the final name and not for a count, because runs may be merged and their number is
    // not fixed.
    ASSERT_TRUE(test::waitUntil([&] { return names(watched.last()) == std::vector<std::string>{"30"}; }));
    test::processPendingEvents();
    // At most 31 values: one from listening and one for each of the 30 writes. The braces accept
    // the int because writes is constexpr and the sum is known to fit.
    EXPECT_LE(watched.values.size(), std::size_t{writes + 1});
    EXPECT_THAT(names(watched.last()), ElementsAre("30"));
}

TEST_F(WatchQueryTest, ListenersAreServedIndependently)
{
    addBoard({.id = "a"});
    Recorder<Rows> first(liveBoards());
    Recorder<Rows> second(liveBoards());
    ASSERT_TRUE(first.waitForValues(1));
    ASSERT_TRUE(second.waitForValues(1));

    second.subscription().cancel();
    rename(QStringLiteral("a"), QStringLiteral("Renamed"));
    // The listener that stays serves as the marker that the write has been handled; the cancelled
    // one must then still hold its single value. Cancelling is not an end of stream, so done stays
    // false.
    ASSERT_TRUE(first.waitForValues(2));
    test::processPendingEvents();
    EXPECT_EQ(second.values.size(), 1u);
    EXPECT_FALSE(second.done);
}

TEST_F(WatchQueryTest, APausedWatchRunsOnceOnResumeForWhatItMissed)
{
    addBoard({.id = "a"});
    Recorder<Rows> watched(liveBoards());
    ASSERT_TRUE(watched.waitForValues(1));

    watched.subscription().pause();
    // Both writes fall into the pause. Resuming owes one run for the two, and it reads the current
    // state, so "One" is never delivered.
    rename(QStringLiteral("a"), QStringLiteral("One"));
    rename(QStringLiteral("a"), QStringLiteral("Two"));
    test::processPendingEvents();
    EXPECT_EQ(watched.values.size(), 1u);

    watched.subscription().resume();
    ASSERT_TRUE(watched.waitForValues(2));
    test::processPendingEvents();
    ASSERT_EQ(watched.values.size(), 2u);
    EXPECT_THAT(names(watched.last()), ElementsAre("Two"));

    // Resuming without a missed write runs nothing.
    watched.subscription().pause();
    watched.subscription().resume();
    rename(QStringLiteral("a"), QStringLiteral("Three"));
    // The rename accounts for value 3. A run caused by the empty pause would push the count to 4.
    ASSERT_TRUE(watched.waitForValues(3));
    test::processPendingEvents();
    EXPECT_EQ(watched.values.size(), 3u);
}

TEST_F(WatchQueryTest, AFailingReadIsAnErrorEventAndTheWatchGoesOn)
{
    addBoard({.id = "a"});
    // The count is shared by the callback and this scope through the pointer, and is atomic so
    // that it does not depend on which thread performs the read.
    auto calls = std::make_shared<std::atomic<int>>(0);
    Recorder<int> watched(watchQuery<int>(*db, {QStringLiteral("boards")}, [calls](DatabaseSession &session) {
        if (++*calls == 1)
            throw std::runtime_error("first read fails");
        return static_cast<int>(session.select(QStringLiteral("SELECT COUNT(*) FROM boards")).row(0).columnInt64(0));
    }));
    ASSERT_TRUE(watched.waitForErrors(1));
    EXPECT_EQ(watched.errors.front(), "first read fails");
    EXPECT_TRUE(watched.values.empty());

    // This write wakes the watch for its second call, which no longer throws and counts both
    // boards.
    addBoard({.id = "b"});
    ASSERT_TRUE(watched.waitForValues(1));
    EXPECT_EQ(watched.last(), 2);
    EXPECT_FALSE(watched.done);
}

TEST_F(WatchQueryTest, AClosedStoreGivesAnErrorAndAGoneOneEndsTheStream)
{
    Recorder<Rows> beforeClose(liveBoards());
    ASSERT_TRUE(beforeClose.waitForValues(1));

    db->close();
    // Listening to a closed store does not throw here; the failure arrives as an error event.
    Recorder<Rows> afterClose(liveBoards());
    ASSERT_TRUE(afterClose.waitForErrors(1));
    EXPECT_THAT(afterClose.errors.front().toStdString(), ::testing::HasSubstr("closing"));

    // The end of both streams is checked only once the store object itself has been released,
    // including the stream that has seen nothing but an error.
    dao.reset();
    db.reset();
    test::processPendingEvents();
    EXPECT_TRUE(beforeClose.done);
    EXPECT_TRUE(afterClose.done);
}

TEST_F(WatchQueryTest, FirstRowWatchGivesNoneForAnEmptyResult)
{
    Recorder<std::optional<Board>> watched(watchFirstRow<Board>(
        *db, {QStringLiteral("boards")}, QStringLiteral("SELECT * FROM boards WHERE id = ?"), {QStringLiteral("a")}));
    ASSERT_TRUE(watched.waitForValues(1));
    // An empty result is still delivered as a value, an optional without a board, so it counts as
    // value 1 and the insert brings value 2.
    EXPECT_FALSE(watched.last());
    addBoard({.id = "a"});
    ASSERT_TRUE(watched.waitForValues(2));
    ASSERT_TRUE(watched.last());
    EXPECT_EQ(watched.last()->id, "a");
}

} // namespace
} // namespace kivoru
