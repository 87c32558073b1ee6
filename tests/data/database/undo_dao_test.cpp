/*
 * Checks, against a real store, how UndoDao keeps a separate undo and redo history for each board.
 * Tests write through recordEntry, markUnapplied and markApplied, then read back either the tops
 * or whole rows rendered as id:number:applied, so "B:2:0" is entry B, number 2, undone. Two boards
 * share the table, and the second one shows that work on the first leaves it alone. Calls return
 * futures that await finishes before the next step, since each expectation depends on the order of
 * the writes.
 */
#include "data/database/undo_dao.h"

#include "data/database/board_store_fixture.h"
#include "data/database/watch_query.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace kivoru::test {
namespace {

const QString historyBoard = QStringLiteral("b1");
const QString otherHistoryBoard = QStringLiteral("b2");

// A row to record under the number it is given; the id and action type carry `name`.
UndoEntryBuilder undoRow(const QString &boardId, const QString &name)
{
    // The number isn't known yet when a test names the row: recordEntry picks it and then calls
    // this builder. Both strings are captured by value so the builder doesn't depend on the
    // caller's arguments still being alive.
    return [boardId, name](std::int64_t sequenceNumber) {
        return UndoEntriesCompanion::insert({.id = name,
                                             .boardId = boardId,
                                             .sequenceNumber = sequenceNumber,
                                             .actionType = name,
                                             .actionLabel = QStringLiteral("label"),
                                             .beforeSnapshot = QStringLiteral("{}"),
                                             .afterSnapshot = QStringLiteral("{}"),
                                             .createdAt = atSecond(1'700'000'000)});
    };
}

// Adds an UndoDao and two boards to the base fixture's store.
class UndoDaoTest : public BoardStoreTest {
protected:
    void SetUp() override
    {
        // The base must run first, because the next line dereferences db.
        BoardStoreTest::SetUp();
        undo = std::make_unique<UndoDao>(*db);
        addBoards({{.id = historyBoard}, {.id = otherHistoryBoard}});
    }
    void TearDown() override
    {
        // Goes before the base teardown, since the dao was built on the store held in db.
        undo.reset();
        BoardStoreTest::TearDown();
    }

    // The name becomes the row's id, which must be unique across both boards: a repeated id makes
    // the insert fail, and the mark calls find an entry by id alone.
    void record(const QString &boardId, const QString &name)
    {
        await(undo->recordEntry(boardId, undoRow(boardId, name)));
    }

    // `count` applied entries numbered 1 to count, stored in one transaction.
    void fill(const QString &boardId, int count)
    {
        // The lambda copies this pointer, not the table, so db has to stay open until the
        // transaction has finished; await sees to that.
        const UndoEntriesTable *table = &db->undoEntries();
        await(db->transaction([table, boardId, count](DatabaseSession &session) {
            // Inserting through the statements skips the trimming that recordEntry does, which is
            // how a test can set up a history longer than 200.
            const UndoStatements statements(session, *table);
            for (int i = 1; i <= count; ++i)
                statements.insertEntry(undoRow(boardId, QStringLiteral("%1-%2").arg(boardId).arg(i))(i));
        }));
    }

    std::unique_ptr<UndoDao> undo;
};

// The limit applies after the new entry is in. With 203 stored, the new one gets number 204, four
// rows too many exist, and 1 to 4 go, leaving b1-5 as the oldest.
TEST_F(UndoDaoTest, KeepsTheNewest200EntriesOfTheRecordingBoardOnly)
{
    const struct {
        const char *name;
        int stored;
        std::size_t expectedCount;
        std::string expectedOldest;
    } cases[] = {
        {"below the limit nothing goes", 198, 199, "b1-1:1:1"},
        {"reaching the limit nothing goes", 199, 200, "b1-1:1:1"},
        {"the 201st drops the lowest", 200, 200, "b1-2:2:1"},
        {"an over-full history is cut to the limit", 203, 200, "b1-5:5:1"},
    };
    for (const auto &c : cases) {
        // Each case reuses ids such as b1-1 and new, so rows left from the previous case would
        // make the inserts fail.
        await(db->execute(QStringLiteral("DELETE FROM undo_entries")));
        fill(historyBoard, c.stored);
        fill(otherHistoryBoard, 201);
        record(historyBoard, QStringLiteral("new"));
        const std::vector<std::string> entries = undoEntriesOf(*db, historyBoard, UndoEntryLabel::id);
        ASSERT_EQ(entries.size(), c.expectedCount) << c.name;
        EXPECT_EQ(entries.front(), c.expectedOldest) << c.name;
        EXPECT_EQ(entries.back(), QStringLiteral("new:%1:1").arg(c.stored + 1).toStdString()) << c.name;
        // Another board's history is never trimmed by this board's recording.
        EXPECT_EQ(undoEntriesOf(*db, otherHistoryBoard, UndoEntryLabel::id).size(), 201u) << c.name;
    }
}

// B held number 2 and was undone, so recording C deletes it. The highest number left is A's 1, and
// C takes 2 again.
TEST_F(UndoDaoTest, RecordingDropsTheRedoStackAndNumbersOnFromTheRest)
{
    record(historyBoard, QStringLiteral("A"));
    record(historyBoard, QStringLiteral("B"));
    record(otherHistoryBoard, QStringLiteral("other"));
    await(undo->markUnapplied(QStringLiteral("other")));
    await(undo->markUnapplied(QStringLiteral("B")));
    EXPECT_EQ(await(undo->getRedoTop(historyBoard))->id, QStringLiteral("B"));

    record(historyBoard, QStringLiteral("C"));
    EXPECT_EQ(undoEntriesOf(*db, historyBoard, UndoEntryLabel::id), (std::vector<std::string>{"A:1:1", "C:2:1"}));
    EXPECT_FALSE(await(undo->getRedoTop(historyBoard)));
    EXPECT_EQ(await(undo->getUndoTop(historyBoard))->id, QStringLiteral("C"));
    // The other board's redo entry stays.
    EXPECT_EQ(undoEntriesOf(*db, otherHistoryBoard, UndoEntryLabel::id), (std::vector<std::string>{"other:1:0"}));
}

TEST_F(UndoDaoTest, NumberingStartsAgainAfterEverythingWasUndone)
{
    record(historyBoard, QStringLiteral("A"));
    record(historyBoard, QStringLiteral("B"));
    record(otherHistoryBoard, QStringLiteral("other"));
    await(undo->markUnapplied(QStringLiteral("B")));
    await(undo->markUnapplied(QStringLiteral("A")));
    // An empty result, not an error, stands for a history with nothing to undo.
    EXPECT_FALSE(await(undo->getUndoTop(historyBoard)));

    record(historyBoard, QStringLiteral("C"));
    EXPECT_EQ(undoEntriesOf(*db, historyBoard, UndoEntryLabel::id), (std::vector<std::string>{"C:1:1"}));
    // Numbers are counted per board: this board still holds its entry 1, so 2 comes next although
    // the first board started over.
    EXPECT_EQ(await(undo->nextSequence(otherHistoryBoard)), 2);
}

// Undoing e4 and then e3 leaves e1 and e2 applied. The next undo is the highest applied number,
// e2, and the next redo is the lowest unapplied one, e3, so redo replays entries in their original
// order.
TEST_F(UndoDaoTest, TopsAreTheNewestAppliedAndTheOldestUnapplied)
{
    for (const char *name : {"e1", "e2", "e3", "e4"})
        record(historyBoard, QString::fromLatin1(name));
    record(otherHistoryBoard, QStringLiteral("late"));
    await(undo->markUnapplied(QStringLiteral("e4")));
    await(undo->markUnapplied(QStringLiteral("e3")));
    EXPECT_EQ(await(undo->getUndoTop(historyBoard))->id, QStringLiteral("e2"));
    EXPECT_EQ(await(undo->getRedoTop(historyBoard))->id, QStringLiteral("e3"));

    await(undo->markApplied(QStringLiteral("e3")));
    EXPECT_EQ(await(undo->getUndoTop(historyBoard))->id, QStringLiteral("e3"));
    EXPECT_EQ(await(undo->getRedoTop(historyBoard))->id, QStringLiteral("e4"));
    EXPECT_FALSE(await(undo->getUndoTop(QStringLiteral("none"))));
}

// B coming back as 2:0 shows that clearing the redo stack and inserting share one transaction,
// which rolls back as a whole.
TEST_F(UndoDaoTest, AFailingBuildLeavesTheHistoryAsItWas)
{
    record(historyBoard, QStringLiteral("A"));
    record(historyBoard, QStringLiteral("B"));
    await(undo->markUnapplied(QStringLiteral("B")));
    // A second row with an existing id fails the insert after the redo stack was cleared.
    const std::exception_ptr failure =
        failureOf(undo->recordEntry(historyBoard, undoRow(historyBoard, QStringLiteral("A"))));
    EXPECT_TRUE(failure);
    EXPECT_EQ(undoEntriesOf(*db, historyBoard, UndoEntryLabel::id), (std::vector<std::string>{"A:1:1", "B:2:0"}));
}

TEST_F(UndoDaoTest, TheHistorySurvivesReopeningTheStore)
{
    record(historyBoard, QStringLiteral("A"));
    record(historyBoard, QStringLiteral("B"));
    await(undo->markUnapplied(QStringLiteral("B")));
    // Both daos go before the store they use, and the store is closed before the same path is
    // opened again.
    undo.reset();
    dao.reset();
    db.reset();

    db = std::make_unique<AppDatabase>(DatabaseConnection::atPath(m_dir.filePath(QStringLiteral("kivoru.sqlite"))));
    undo = std::make_unique<UndoDao>(*db);
    EXPECT_EQ(await(undo->getUndoTop(historyBoard))->id, QStringLiteral("A"));
    EXPECT_EQ(await(undo->getRedoTop(historyBoard))->id, QStringLiteral("B"));
    EXPECT_EQ(firstValueOf(undo->watchUndoRedoState(historyBoard)), (UndoRedoState{.canRedo = true, .canUndo = true}));
}

// Waiting after each flag change lets the watch report that state before the next write replaces
// it.
TEST_F(UndoDaoTest, StateStreamEmitsOnlyWhenAFlagChanges)
{
    Recorder<UndoRedoState> state(undo->watchUndoRedoState(historyBoard));
    ASSERT_TRUE(state.waitForValues(1));
    record(historyBoard, QStringLiteral("A"));
    ASSERT_TRUE(state.waitForValues(2));
    // Neither flag changes: no value.
    record(historyBoard, QStringLiteral("B"));
    record(otherHistoryBoard, QStringLiteral("other"));
    await(undo->markUnapplied(QStringLiteral("B")));
    ASSERT_TRUE(state.waitForValues(3));
    await(undo->markUnapplied(QStringLiteral("A")));
    ASSERT_TRUE(state.waitForValues(4));
    // Lets a surplus value still in the event queue arrive, so the exact comparison below would
    // catch it.
    processPendingEvents();

    EXPECT_EQ(state.values, (std::vector<UndoRedoState>{{.canRedo = false, .canUndo = false},
                                                        {.canRedo = false, .canUndo = true},
                                                        {.canRedo = true, .canUndo = true},
                                                        {.canRedo = true, .canUndo = false}}));
    EXPECT_TRUE(state.errors.empty());
}

TEST_F(UndoDaoTest, WritesToOneBoardsHistoryWakeOnlyThatBoardsWatches)
{
    // Counts the runs of a watch over historyBoard's history.
    auto runs = std::make_shared<std::atomic<int>>(0);
    // The query returns its own run count, so two runs never yield equal values. The counter is
    // atomic and shared because the query runs on the read lane while the test thread reads it.
    Recorder<int> watch(watchQuery<int>(*db, WatchScope::keyed(QStringLiteral("undo_entries"), historyBoard),
                                        [runs](DatabaseSession &) { return ++*runs; }));
    ASSERT_TRUE(watch.waitForValues(1));
    // A run that a write wakes is queued on the read lane before the write's future ends, so it
    // has ended once a later read has.
    const auto settle = [this] { await(db->read([](DatabaseSession &) { return 0; })); };

    record(otherHistoryBoard, QStringLiteral("X"));
    record(otherHistoryBoard, QStringLiteral("Y"));
    await(undo->markUnapplied(QStringLiteral("Y")));
    await(undo->markApplied(QStringLiteral("Y")));
    // Numbers 1 and 2 are already taken by X and Y, but the ids differ. The board now holds 203
    // rows, enough for recording Z to trim.
    fill(otherHistoryBoard, 201);
    record(otherHistoryBoard, QStringLiteral("Z")); // trims otherHistoryBoard
    settle();
    EXPECT_EQ(runs->load(), 1);

    // The steps build on each other and must keep this order: A is recorded and undone, then B
    // replaces it. B is already applied when it is marked, and that write still wakes the watch.
    const struct {
        const char *name;
        std::function<void()> write;
    } b1Writes[] = {
        {"record", [this] { record(historyBoard, QStringLiteral("A")); }},
        {"mark unapplied", [this] { await(undo->markUnapplied(QStringLiteral("A"))); }},
        {"record over a redo entry", [this] { record(historyBoard, QStringLiteral("B")); }},
        {"mark applied", [this] { await(undo->markApplied(QStringLiteral("B"))); }},
    };
    int expected = 1;
    for (const auto &c : b1Writes) {
        c.write();
        settle();
        // One more run per step, from 2 up to 5. Recording B both deletes A and inserts a row, yet
        // wakes the watch once.
        EXPECT_EQ(runs->load(), ++expected) << c.name;
    }
}

} // namespace
} // namespace kivoru::test
