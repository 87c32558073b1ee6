/*
 * Drives the undo and redo service against an SQLite database and checks the rows it leaves in the
 * boards, tiles and undo_entries tables. The record calls log an edit that the test has stored by
 * itself, while the store calls write the edit and its entry together; undo and redo then step
 * through the entries of one board. A base fixture builds the DAOs and the service over one
 * database, and the later fixtures derive from it to add a ready-made edit or a log of written
 * columns. Failures are injected with short-lived SQL triggers that abort a chosen write, after
 * which the rows and the history must be as they were.
 */
#include "data/services/undo_redo_service_impl.h"

#include "data/database/board_store_fixture.h"
#include "data/database/watch_query.h"
#include "data/models/board_mapper.h"
#include "data/models/tile_mapper.h"
#include "support/bounded_task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kivoru::test {
namespace {

// A snapshot's shape: "tiles=<count>", "board", "created=<count>" for the fields it has.
std::string snapshotShape(const QString &text)
{
    // An absent field adds nothing, while an empty list still counts as present: a snapshot with
    // an empty tile list gives "tiles=0" and one without fields gives an empty string. The order
    // of the parts is fixed, so one tile, a board and one created id give
    // "tiles=1,board,created=1".
    const UndoSnapshot snapshot = UndoSnapshot::fromJsonString(text);
    QStringList parts;
    if (snapshot.tiles)
        parts << QStringLiteral("tiles=%1").arg(snapshot.tiles->size());
    if (snapshot.board)
        parts << QStringLiteral("board");
    if (snapshot.createdBoardIds)
        parts << QStringLiteral("created=%1").arg(snapshot.createdBoardIds->size());
    return parts.join(QLatin1Char(',')).toStdString();
}

// Shares one TileDao between the service and the tests, so the tile writes of both go through the
// same object. The helpers wait for their task to end, which lets most tests read as a plain
// sequence; a test that needs overlapping steps calls the service directly and holds on to the
// tasks.
class UndoRedoServiceTest : public BoardStoreTest {
protected:
    void SetUp() override
    {
        BoardStoreTest::SetUp();
        tiles = std::make_shared<TileDao>(*db);
        service = std::make_unique<UndoRedoServiceImpl>(std::make_shared<UndoDao>(*db), tiles,
                                                        std::make_shared<BoardDao>(*db));
    }
    void TearDown() override
    {
        // The service and the DAO were built on *db, so they are released before the base
        // tear-down and cannot outlive the database.
        service.reset();
        tiles.reset();
        BoardStoreTest::TearDown();
    }

    // Writes the row through the DAO alone and adds no undo entry, so a test that wants the change
    // in the history has to call a record function as well.
    void storeTile(const TileEntity &tile) { await(tiles->insertTile(TileEntityMapper::toCompanion(tile))); }
    void rewriteTile(const TileEntity &tile) { await(tiles->updateTile(TileEntityMapper::toCompanion(tile))); }
    // The tile row, deleted or not.
    std::optional<TileEntity> tileRow(const QString &id)
    {
        // The query has no condition on deleted_at, so a soft-deleted tile is found too and its
        // deletion stamp can be checked. The result is empty only when there is no row with this
        // id.
        const std::optional<Tile> found = await(db->read([id](DatabaseSession &session) {
            const std::vector<sqlite::Value> arguments{id};
            return selectFirstRow<Tile>(session, QStringLiteral("SELECT * FROM tiles WHERE id = ?"), arguments);
        }));
        if (!found)
            return std::nullopt;
        return TileMapper::toEntity(*found);
    }
    // False for a soft-deleted tile and also for an id without a row; a test that must tell the
    // two apart has to look at tileRow itself.
    bool tileLive(const QString &id) { return tileRow(id) && !tileRow(id)->deletedAt; }
    BoardEntity boardRow(const QString &id) { return BoardMapper::toEntity(row(id)); }
    QString storedText(const QString &sql, const QString &id)
    {
        return await(db->select(sql, {id})).row(0).columnText(0);
    }
    bool undo(const QString &boardId) { return valueWithin(service->undo(boardId)); }
    bool redo(const QString &boardId) { return valueWithin(service->redo(boardId)); }

    std::shared_ptr<TileDao> tiles;
    std::unique_ptr<UndoRedoServiceImpl> service;
};

// Each case stores and records a change on a board of its own, then goes through one undo and one
// redo, so no case can step the entry of another. The expectations are functions because they have
// to read the rows after the step, not when the table is built.
TEST_F(UndoRedoServiceTest, UndoAndRedoRestoreEachSide)
{
    const struct {
        const char *name;
        QString board;
        std::function<void()> change; // stores a change and records it
        std::function<void()> expectUndone;
        std::function<void()> expectRedone;
    } cases[] = {
        {"createTile", QStringLiteral("c1"),
         [this] {
             TileEntity tile = tileOf(QStringLiteral("new"), QStringLiteral("c1"), QStringLiteral("cup"));
             tile.gridColumn = 2;
             storeTile(tile);
             runWithin(service->recordCreateTile(QStringLiteral("c1"), tile));
         },
         [this] {
             // Undoing a creation soft-deletes the row and does not remove it. This check also
             // guards the dereference on the next line; when it fails, it leaves only this lambda
             // and the test goes on.
             ASSERT_TRUE(tileRow(QStringLiteral("new")));
             EXPECT_TRUE(tileRow(QStringLiteral("new"))->deletedAt);
         },
         [this] {
             TileEntity expected = tileOf(QStringLiteral("new"), QStringLiteral("c1"), QStringLiteral("cup"));
             expected.gridColumn = 2;
             // Live again with the values and stamps of the recorded tile.
             EXPECT_EQ(tileRow(QStringLiteral("new")), expected);
         }},
        {"updateBoard keeps the sync mode", QStringLiteral("c2"),
         [this] {
             // Set before the board is read, so the before side of the entry holds localOnly.
             await(db->execute(QStringLiteral("UPDATE boards SET sync_mode = 'localOnly' WHERE id = 'c2'")));
             const BoardEntity before = boardRow(QStringLiteral("c2"));
             // The after side claims synced while the row is localOnly. A redo that wrote this
             // board in full would switch the row to synced, so the localOnly check after the redo
             // shows that a step leaves the mode out of its write.
             const BoardEntity after = before.copyWith(
                 {.name = QStringLiteral("Renamed"), .gridColumns = 6, .syncMode = BoardSyncMode::synced});
             // With the mode set to absent, this hand-made store leaves that column alone too, and
             // the recorded after board is the only place that says synced.
             await(
                 dao->updateBoard(BoardEntityMapper::toCompanion(after).copyWith(&BoardsCompanion::syncMode, absent)));
             runWithin(service->recordBoardUpdate(QStringLiteral("c2"), before, after));
         },
         [this] {
             const BoardEntity board = boardRow(QStringLiteral("c2"));
             EXPECT_EQ(board.name, QStringLiteral("Board c2"));
             EXPECT_EQ(board.gridColumns, 4);
             EXPECT_EQ(board.syncMode, BoardSyncMode::localOnly);
         },
         [this] {
             const BoardEntity board = boardRow(QStringLiteral("c2"));
             EXPECT_EQ(board.name, QStringLiteral("Renamed"));
             EXPECT_EQ(board.gridColumns, 6);
             EXPECT_EQ(board.syncMode, BoardSyncMode::localOnly);
         }},
        {"aiBulkEdit with a created board", QStringLiteral("c3"),
         [this] {
             const TileEntity old = tileOf(QStringLiteral("kept"), QStringLiteral("c3"), QStringLiteral("old"));
             storeTile(old);
             TileEntity changed = old;
             changed.wordHebrew = QStringLiteral("changed");
             const TileEntity added = tileOf(QStringLiteral("added"), QStringLiteral("c3"));
             rewriteTile(changed);
             storeTile(added);
             addBoard({.id = QStringLiteral("made")});
             storeTile(tileOf(QStringLiteral("made-1"), QStringLiteral("made")));
             storeTile(tileOf(QStringLiteral("made-2"), QStringLiteral("made")));
             // The entry mixes three kinds of change. "kept" is on both sides, so a step rewrites
             // it; "added" is on the after side only, so the undo deletes it and the redo brings
             // it back; "made" is a created board, which is deleted and brought back together with
             // its tiles although they are in neither list.
             runWithin(service->recordAiBulkEdit(QStringLiteral("c3"), {old}, {changed, added}, std::nullopt,
                                                 std::nullopt, {QStringLiteral("made")}));
             // The user deletes a tile of the created board before the undo.
             await(tiles->softDeleteTile(QStringLiteral("made-2")));
         },
         [this] {
             EXPECT_EQ(tileRow(QStringLiteral("kept"))->wordHebrew, QStringLiteral("old"));
             EXPECT_TRUE(tileLive(QStringLiteral("kept")));
             EXPECT_FALSE(tileLive(QStringLiteral("added")));
             EXPECT_TRUE(row(QStringLiteral("made")).deletedAt);
             EXPECT_FALSE(tileLive(QStringLiteral("made-1")));
             EXPECT_FALSE(tileLive(QStringLiteral("made-2")));
         },
         [this] {
             EXPECT_EQ(tileRow(QStringLiteral("kept"))->wordHebrew, QStringLiteral("changed"));
             EXPECT_TRUE(tileLive(QStringLiteral("added")));
             EXPECT_FALSE(row(QStringLiteral("made")).deletedAt);
             EXPECT_TRUE(tileLive(QStringLiteral("made-1")));
             // "made-2" was deleted by the user and not by the undo, yet it comes back with its
             // board: the redo does not tell the two deletions apart.
             EXPECT_TRUE(tileLive(QStringLiteral("made-2")));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        addBoard({.id = c.board});
        c.change();
        ASSERT_TRUE(undo(c.board));
        c.expectUndone();
        // The text of an entry ends in its applied flag, as in "createTile:1:1", so its last
        // character is '0' after an undo and '1' after a redo.
        EXPECT_EQ(undoEntriesOf(*db, c.board, UndoEntryLabel::actionType).back().back(), '0');
        ASSERT_TRUE(redo(c.board));
        c.expectRedone();
        // Nothing is left to redo, so the answer is false. The size of one below shows that
        // stepping flips the flag of the existing entry and adds no new one.
        EXPECT_FALSE(redo(c.board));
        EXPECT_EQ(undoEntriesOf(*db, c.board, UndoEntryLabel::actionType).size(), 1u);
        EXPECT_EQ(undoEntriesOf(*db, c.board, UndoEntryLabel::actionType).back().back(), '1');
    }
}

// The record calls only log what they are given, so these tiles need no rows in the tiles table;
// each case looks at nothing but the entry.
TEST_F(UndoRedoServiceTest, EachOperationRecordsItsTypeLabelAndSnapshots)
{
    const QString board = QStringLiteral("r1");
    addBoard({.id = board});
    const TileEntity cup = tileOf(QStringLiteral("t1"), board, QStringLiteral("cup"));
    const TileEntity mug = tileOf(QStringLiteral("t1"), board, QStringLiteral("mug"));
    const TileEntity other = tileOf(QStringLiteral("t2"), board, QStringLiteral("tea"));
    const BoardEntity before = boardRow(board);
    const BoardEntity after = before.copyWith({.name = QStringLiteral("After")});
    // The shapes are written as snapshotShape gives them. For a created or deleted tile the side
    // without it holds an empty list, "tiles=0", and not an absent one.
    const struct {
        const char *name;
        std::function<QCoro::Task<>()> record;
        QString type; // empty: nothing is recorded
        QString label;
        std::string beforeShape;
        std::string afterShape;
    } cases[] = {
        {"create", [&] { return service->recordCreateTile(board, cup); }, QStringLiteral("createTile"),
         QStringLiteral("הוספת \"cup\""), "tiles=0", "tiles=1"},
        {"update names the old word", [&] { return service->recordUpdateTile(board, cup, mug); },
         QStringLiteral("updateTile"), QStringLiteral("עריכת \"cup\""), "tiles=1", "tiles=1"},
        {"delete one", [&] { return service->recordDeleteTile(board, mug); }, QStringLiteral("deleteTile"),
         QStringLiteral("מחיקת \"mug\""), "tiles=1", "tiles=0"},
        {"delete several",
         [&] {
             // Two tiles give a label with the count 2, where a single deletion names the word. An
             // empty list records nothing, as the next case shows.
             return service->recordDeleteTiles(board, {cup, other});
         },
         QStringLiteral("deleteTiles"), QStringLiteral("מחיקת 2 אריחים"), "tiles=2", "tiles=0"},
        {"delete none records nothing", [&] { return service->recordDeleteTiles(board, {}); }, QString(), QString(), "",
         ""},
        {"move",
         [&] {
             // The two lists hold the same tiles before and after the move, so both sides count 2.
             // Unlike an empty deletion, an empty move is still recorded, with "tiles=0" on both
             // sides.
             return service->recordMoveTiles(board, {cup, other}, {mug, other});
         },
         QStringLiteral("moveTiles"), QStringLiteral("הזזת אריחים"), "tiles=2", "tiles=2"},
        {"move of nothing is recorded", [&] { return service->recordMoveTiles(board, {}, {}); },
         QStringLiteral("moveTiles"), QStringLiteral("הזזת אריחים"), "tiles=0", "tiles=0"},
        {"board settings", [&] { return service->recordBoardUpdate(board, before, after); },
         QStringLiteral("updateBoard"), QStringLiteral("שינוי הגדרות"), "board", "board"},
        {"multi-add counts the added tiles",
         [&] {
             // The lists are split over the two sides: the one deleted tile goes to the before
             // side and the two added ones to the after side, and the label counts only the added.
             // One deletion with nothing added is therefore recorded with the count 0, but when
             // both lists are empty nothing is recorded, even if boards are given.
             return service->recordMultiAdd(board, after, before, {cup, other}, {mug});
         },
         QStringLiteral("multiAdd"), QStringLiteral("הוספת 2 אריחים"), "tiles=1,board", "tiles=2,board"},
        {"multi-add without boards",
         [&] { return service->recordMultiAdd(board, std::nullopt, std::nullopt, {}, {mug}); },
         QStringLiteral("multiAdd"), QStringLiteral("הוספת 0 אריחים"), "tiles=1", "tiles=0"},
        {"multi-add of nothing records nothing", [&] { return service->recordMultiAdd(board, after, before, {}, {}); },
         QString(), QString(), "", ""},
        {"AI edit with created boards",
         [&] { return service->recordAiBulkEdit(board, {cup}, {mug}, after, before, {QStringLiteral("x")}); },
         QStringLiteral("aiBulkEdit"), QStringLiteral("עריכת AI"), "tiles=1,board", "tiles=1,board,created=1"},
        {"AI edit without boards",
         [&] { return service->recordAiBulkEdit(board, {}, {}, std::nullopt, std::nullopt, {}); },
         QStringLiteral("aiBulkEdit"), QStringLiteral("עריכת AI"), "tiles=0", "tiles=0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one board, so the history is emptied to make the single row found below
        // the one this case recorded.
        await(db->execute(QStringLiteral("DELETE FROM undo_entries")));
        runWithin(c.record());
        const sqlite::ResultSet rows = await(db->select(QStringLiteral(
            "SELECT action_type, action_label, before_snapshot, after_snapshot, is_applied, id FROM undo_entries")));
        if (c.type.isEmpty()) {
            EXPECT_EQ(rows.size(), 0u);
            continue;
        }
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.row(0).columnText(0), c.type);
        EXPECT_EQ(rows.row(0).columnText(1), c.label);
        EXPECT_EQ(snapshotShape(rows.row(0).columnText(2)), c.beforeShape);
        EXPECT_EQ(snapshotShape(rows.row(0).columnText(3)), c.afterShape);
        // A new entry starts out as applied, which makes it the next one to undo.
        EXPECT_EQ(rows.row(0).columnInt64(4), 1);
        // The id is text as long as a UUID written with its hyphens; only the length is checked.
        EXPECT_EQ(rows.row(0).columnText(5).size(), 36);
    }
}

TEST_F(UndoRedoServiceTest, NothingToStepAnswersFalseAndWritesNothing)
{
    // The tile is stored through the DAO, so the board has content but no history, and both steps
    // find nothing to do.
    addBoard({.id = QStringLiteral("e1")});
    storeTile(tileOf(QStringLiteral("t"), QStringLiteral("e1")));
    // The stored stamp lies well in the past, so a step that wrote the current time before
    // answering false would show up here.
    const DateTime stamp = row(QStringLiteral("e1")).updatedAt;
    EXPECT_FALSE(undo(QStringLiteral("e1")));
    EXPECT_FALSE(redo(QStringLiteral("e1")));
    EXPECT_EQ(row(QStringLiteral("e1")).updatedAt, stamp);
    EXPECT_TRUE(tileLive(QStringLiteral("t")));
}

TEST_F(UndoRedoServiceTest, AStepWhileAnotherRunsAnswersFalse)
{
    const QString board = QStringLiteral("busy");
    addBoard({.id = board});
    addBoard({.id = QStringLiteral("elsewhere")});
    const TileEntity tile = tileOf(QStringLiteral("t"), board);
    storeTile(tile);
    runWithin(service->recordCreateTile(board, tile));
    // This board gets an entry of its own, so the false it answers below comes from the running
    // step and not from an empty history.
    runWithin(service->recordCreateTile(QStringLiteral("elsewhere"), tileOf(QStringLiteral("u"), board)));

    // A QCoro task runs at once up to its first suspension, so this undo already holds the busy
    // flag when the next calls are made. Those calls are refused with false and do not queue up
    // behind it.
    QCoro::Task<bool> running = service->undo(board);
    EXPECT_FALSE(undo(board));
    EXPECT_FALSE(redo(board));
    // The flag is one for all boards.
    EXPECT_FALSE(undo(QStringLiteral("elsewhere")));
    EXPECT_TRUE(valueWithin(std::move(running)));
    // Free again once the step has ended.
    EXPECT_TRUE(redo(board));
}

TEST_F(UndoRedoServiceTest, AFailureMidwayChangesNoRowAndNotTheEntry)
{
    const QString board = QStringLiteral("f1");
    addBoard({.id = board});
    TileEntity first = tileOf(QStringLiteral("first"), board, QStringLiteral("a"));
    TileEntity second = tileOf(QStringLiteral("second"), board, QStringLiteral("a"));
    const BoardEntity boardBefore = boardRow(board).copyWith({.name = QStringLiteral("Before")});
    const BoardEntity boardAfter = boardRow(board).copyWith({.name = QStringLiteral("After")});
    TileEntity firstAfter = first;
    firstAfter.wordHebrew = QStringLiteral("b");
    TileEntity secondAfter = second;
    secondAfter.wordHebrew = QStringLiteral("b");
    // The rows are stored directly in their after state, since the undo takes the before state
    // from the entry and not from an earlier version of the row.
    storeTile(firstAfter);
    storeTile(secondAfter);
    await(dao->updateBoard(BoardEntityMapper::toCompanion(boardAfter)));
    // This call takes the board after the edit ahead of the one before it. The last check of the
    // test, which expects the name "Before" once the undo succeeds, holds only with that order.
    runWithin(
        service->recordAiBulkEdit(board, {first, second}, {firstAfter, secondAfter}, boardAfter, boardBefore, {}));
    const DateTime stamp = row(board).updatedAt;

    // Each trigger aborts a different write of the same undo, so whatever was written ahead of it
    // has to be taken back. The condition on the board matches only the name that the undo writes;
    // an update that leaves the name at "After" passes.
    const struct {
        const char *name;
        const char *trigger;
    } cases[] = {
        {"at the second tile", "BEFORE UPDATE ON tiles WHEN NEW.id = 'second'"},
        {"at the board", "BEFORE UPDATE ON boards WHEN NEW.name = 'Before'"},
        {"at marking the entry", "BEFORE UPDATE ON undo_entries"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // RAISE(ABORT) fails the statement that set off the trigger, and the failure comes back as
        // an exception. SQLite takes back only that one statement by itself, so the rows stay
        // unchanged only if all the writes of the step share a transaction that is rolled back.
        await(db->execute(QStringLiteral("CREATE TRIGGER injected ") + QString::fromLatin1(c.trigger) +
                          QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'injected'); END")));
        EXPECT_THROW(undo(board), std::exception);
        // Dropped ahead of the checks, so that the next case can use the same trigger name and the
        // undo after the loop can succeed.
        await(db->execute(QStringLiteral("DROP TRIGGER injected")));
        EXPECT_EQ(tileRow(QStringLiteral("first")), firstAfter);
        EXPECT_EQ(tileRow(QStringLiteral("second")), secondAfter);
        EXPECT_EQ(row(board).name, QStringLiteral("After"));
        EXPECT_EQ(row(board).updatedAt, stamp);
        // The last 1 is the applied flag: the failed undo left the entry applied, so it can be
        // tried again.
        EXPECT_EQ(undoEntriesOf(*db, board, UndoEntryLabel::actionType), std::vector<std::string>{"aiBulkEdit:1:1"});
    }
    // The busy flag was cleared: the step goes through once nothing fails.
    ASSERT_TRUE(undo(board));
    EXPECT_EQ(tileRow(QStringLiteral("first")), first);
    EXPECT_EQ(row(board).name, QStringLiteral("Before"));
}

TEST_F(UndoRedoServiceTest, AStepAfterASyncLeavesTheBoardDueForPush)
{
    const struct {
        const char *name;
        QString board;
        std::function<void()> record;
    } cases[] = {
        {"tile entry", QStringLiteral("s1"),
         [this] {
             // These functions run inside the loop, after addBoard, because the board they work on
             // does not exist yet when the table is built.
             const TileEntity tile = tileOf(QStringLiteral("s1-t"), QStringLiteral("s1"));
             storeTile(tile);
             runWithin(service->recordCreateTile(QStringLiteral("s1"), tile));
         }},
        {"board entry with an old stamp", QStringLiteral("s2"),
         [this] {
             // Both recorded boards carry the old stamp, second 1 700 000 000, which is earlier
             // than the sync at 1 700 000 100. An undo that wrote it back would leave the board
             // looking unchanged since the sync, so the step has to set the current time instead.
             const BoardEntity before = boardRow(QStringLiteral("s2"));
             runWithin(service->recordBoardUpdate(QStringLiteral("s2"), before,
                                                  before.copyWith({.name = QStringLiteral("Later")})));
         }},
    };
    const auto dirtyIds = [this] { return sortedIds(await(dao->getDirtySyncableBoards())); };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Stored at second 1 700 000 000 and synced after.
        addBoard({.id = c.board, .lastSyncedAt = atSecond(1'700'000'100)});
        c.record();
        const std::vector<std::string> before = dirtyIds();
        // The list covers the whole database, and the board of an earlier case may still be in it,
        // so only this board's id is counted. The 0 also shows that recording alone does not make
        // a board due.
        EXPECT_EQ(std::count(before.begin(), before.end(), c.board.toStdString()), 0);
        // Taken in whole seconds before the undo and compared with "at least", so an undo within
        // the same second passes.
        const std::int64_t startedAt = DateTime::now().secondsSinceEpoch();
        ASSERT_TRUE(undo(c.board));
        EXPECT_GE(row(c.board).updatedAt.secondsSinceEpoch(), startedAt);
        const std::vector<std::string> after = dirtyIds();
        EXPECT_EQ(std::count(after.begin(), after.end(), c.board.toStdString()), 1);
    }
}

TEST_F(UndoRedoServiceTest, ARecordingWaitsForARunningRedo)
{
    const QString board = QStringLiteral("q1");
    addBoard({.id = board});
    const TileEntity a = tileOf(QStringLiteral("a"), board);
    const TileEntity b = tileOf(QStringLiteral("b"), board);
    const TileEntity c = tileOf(QStringLiteral("c"), board);
    for (const TileEntity &tile : {a, b}) {
        storeTile(tile);
        runWithin(service->recordCreateTile(board, tile));
    }
    // The history now holds the creation of a as applied and that of b as undone, which gives the
    // redo below something to do.
    ASSERT_TRUE(undo(board));
    storeTile(c);

    // Neither call is waited for, so the recording is asked for while the redo is still running.
    // Unlike a second step, it is not refused but has to wait its turn.
    QCoro::Task<bool> redoing = service->redo(board);
    QCoro::Task<> recording = service->recordCreateTile(board, c);
    // The later task is waited for first; the outcome follows the order of the two calls above,
    // not the order in which the test collects them.
    runWithin(std::move(recording));
    EXPECT_TRUE(valueWithin(std::move(redoing)));
    // Entry 2 belongs to b and is applied again, and the entry of c follows it as number 3. A
    // recording that ran ahead of the redo would have met entry 2 while it was still undone.
    EXPECT_EQ(undoEntriesOf(*db, board, UndoEntryLabel::actionType),
              (std::vector<std::string>{"createTile:1:1", "createTile:2:1", "createTile:3:1"}));
    EXPECT_TRUE(tileLive(QStringLiteral("b")));
}

TEST_F(UndoRedoServiceTest, AStepWakesTheBoardsStateAndTileWatches)
{
    const QString board = QStringLiteral("w1");
    addBoard({.id = board});
    const TileEntity tile = tileOf(QStringLiteral("w"), board);
    storeTile(tile);
    runWithin(service->recordCreateTile(board, tile));
    // Both watches are opened before the step and first give the current state. Waiting for that
    // value keeps it from being taken for the one the undo causes.
    Recorder<UndoRedoState> state(service->watchUndoRedoState(board));
    Recorder<std::vector<Tile>> boardTiles(tiles->watchTilesForBoard(board));
    ASSERT_TRUE(state.waitForValues(1));
    ASSERT_TRUE(boardTiles.waitForValues(1));
    EXPECT_EQ(state.last(), (UndoRedoState{.canRedo = false, .canUndo = true}));
    EXPECT_EQ(boardTiles.last().size(), 1u);

    ASSERT_TRUE(undo(board));
    // The number counts all values since the watch began, so 2 means the first value plus one that
    // the undo brought about.
    ASSERT_TRUE(state.waitForValues(2));
    ASSERT_TRUE(boardTiles.waitForValues(2));
    EXPECT_EQ(state.last(), (UndoRedoState{.canRedo = true, .canUndo = false}));
    // The undo only soft-deletes the tile, so the empty list also shows that this watch leaves
    // deleted tiles out.
    EXPECT_TRUE(boardTiles.last().empty());
}

} // namespace
} // namespace kivoru::test

namespace kivoru::test {
namespace {

// The cases form one sequence on one board: each starts from the rows and the history that the
// case before it left, so they cannot be reordered or run alone. The expected history grows by one
// entry for each operation that stores something.
TEST_F(UndoRedoServiceTest, AStoreOperationWritesTheChangeWithItsOneEntry)
{
    const QString board = QStringLiteral("s1");
    addBoard({.id = board});
    TileEntity first = tileOf(QStringLiteral("first"), board, QStringLiteral("a"));
    TileEntity second = tileOf(QStringLiteral("second"), board, QStringLiteral("b"));
    second.gridColumn = 1;
    storeTile(first);
    storeTile(second);
    TileEntity firstMoved = first;
    firstMoved.gridRow = 2;
    TileEntity secondMoved = second;
    secondMoved.gridColumn = 3;
    secondMoved.gridColumnSpan = 2;
    TileEntity added = tileOf(QStringLiteral("added"), board, QStringLiteral("c"));
    // A copy of the tile before the move, so its gridRow is 0. The update case passes firstMoved,
    // with gridRow 2, as the old tile because that is what the row holds by then, and its undo has
    // to give that back.
    TileEntity renamed = first;
    renamed.wordHebrew = QStringLiteral("renamed");

    const struct {
        const char *name;
        std::function<QCoro::Task<>()> store;
        std::vector<std::string> history; // "type:number:applied"
        std::function<void()> expectStored;
    } cases[] = {
        {"moveTiles writes every tile after",
         [&] {
             return service->storeMoveTiles(board, {first, second}, {firstMoved, secondMoved});
         },
         {"moveTiles:1:1"},
         [&] {
             EXPECT_EQ(tileRow(QStringLiteral("first"))->gridRow, 2);
             EXPECT_EQ(tileRow(QStringLiteral("second"))->gridColumn, 3);
             EXPECT_EQ(tileRow(QStringLiteral("second"))->gridColumnSpan, 2);
         }},
        {"createTile inserts",
         [&] { return service->storeCreateTile(board, added); },
         {"moveTiles:1:1", "createTile:2:1"},
         [&] { EXPECT_TRUE(tileLive(QStringLiteral("added"))); }},
        {"updateTile writes the new tile",
         [&] { return service->storeUpdateTile(board, firstMoved, renamed); },
         {"moveTiles:1:1", "createTile:2:1", "updateTile:3:1"},
         [&] { EXPECT_EQ(tileRow(QStringLiteral("first"))->wordHebrew, QStringLiteral("renamed")); }},
        {"an empty deleteTiles stores nothing",
         [&] { return service->storeDeleteTiles(board, {}); },
         {"moveTiles:1:1", "createTile:2:1", "updateTile:3:1"},
         [&] { EXPECT_TRUE(tileLive(QStringLiteral("added"))); }},
        {"deleteTiles soft-deletes them all",
         [&] {
             // The tile is passed as the move left it, in column 3, since these tiles become the
             // before side of the entry and are what an undo brings back.
             return service->storeDeleteTiles(board, {secondMoved, added});
         },
         {"moveTiles:1:1", "createTile:2:1", "updateTile:3:1", "deleteTiles:4:1"},
         [&] {
             EXPECT_FALSE(tileLive(QStringLiteral("second")));
             EXPECT_FALSE(tileLive(QStringLiteral("added")));
             EXPECT_TRUE(tileLive(QStringLiteral("first")));
         }},
        {"deleteTile soft-deletes it",
         [&] { return service->storeDeleteTile(board, renamed); },
         {"moveTiles:1:1", "createTile:2:1", "updateTile:3:1", "deleteTiles:4:1", "deleteTile:5:1"},
         [&] { EXPECT_FALSE(tileLive(QStringLiteral("first"))); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        runWithin(c.store());
        EXPECT_EQ(undoEntriesOf(*db, board, UndoEntryLabel::actionType), c.history);
        c.expectStored();
    }

    // The entries hold what was stored: undoing all of them gives back the first state.
    while (undo(board)) {
    }
    // The loop above takes five steps, one for each entry, and ends at the first false. Going back
    // newest first, the undo of the rename gives gridRow 2 again and the undo of the move then
    // gives 0.
    EXPECT_EQ(tileRow(QStringLiteral("first"))->wordHebrew, QStringLiteral("a"));
    EXPECT_EQ(tileRow(QStringLiteral("first"))->gridRow, 0);
    EXPECT_EQ(tileRow(QStringLiteral("second"))->gridColumn, 1);
    EXPECT_TRUE(tileLive(QStringLiteral("second")));
    // The undo of deleteTiles makes this tile live for a moment, and the undo of its creation then
    // deletes it again.
    EXPECT_FALSE(tileLive(QStringLiteral("added")));
}

TEST_F(UndoRedoServiceTest, AFailedStoreKeepsEveryTileAndRecordsNothing)
{
    const QString board = QStringLiteral("s2");
    addBoard({.id = board});
    const TileEntity first = tileOf(QStringLiteral("first"), board);
    const TileEntity second = tileOf(QStringLiteral("second"), board);
    storeTile(first);
    storeTile(second);
    TileEntity firstMoved = first;
    firstMoved.gridColumn = 4;
    TileEntity secondMoved = second;
    secondMoved.gridColumn = 5;

    // Storing inserts an entry while stepping only marks one, so the second trigger waits for an
    // INSERT here. With the entry refused, the tiles written in the same store have to go back as
    // well.
    const struct {
        const char *name;
        const char *trigger;
    } cases[] = {
        {"at the second tile", "BEFORE UPDATE ON tiles WHEN NEW.id = 'second'"},
        {"at the entry", "BEFORE INSERT ON undo_entries"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        await(db->execute(QStringLiteral("CREATE TRIGGER injected ") + QString::fromLatin1(c.trigger) +
                          QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'injected'); END")));
        EXPECT_THROW(runWithin(service->storeMoveTiles(board, {first, second}, {firstMoved, secondMoved})),
                     std::exception);
        await(db->execute(QStringLiteral("DROP TRIGGER injected")));
        // The whole tile is compared, so a value other than the moved column that slipped through
        // would fail the check too.
        EXPECT_EQ(tileRow(QStringLiteral("first")), first);
        EXPECT_EQ(tileRow(QStringLiteral("second")), second);
        EXPECT_TRUE(undoEntriesOf(*db, board, UndoEntryLabel::actionType).empty());
    }
}

// A translation as the editor stores it: two tiles' words and vowel marks and the board's name.
class StoreAiBulkEditTest : public UndoRedoServiceTest {
protected:
    const QString board = QStringLiteral("t1");

    void SetUp() override
    {
        UndoRedoServiceTest::SetUp();
        addBoard({.id = board});
        first = tileOf(QStringLiteral("first"), board, QStringLiteral("כלב"));
        first.nikudText = QStringLiteral("כֶּלֶב");
        second = tileOf(QStringLiteral("second"), board, QStringLiteral("בית"));
        storeTile(first);
        storeTile(second);
        // Read back from the database, so that the boards of the edit carry the values and stamps
        // of the stored row.
        boardBefore = boardRow(board);
        firstAfter = first;
        firstAfter.wordHebrew = QStringLiteral("dog");
        // The first tile loses its marks and the second gains some, so the store and the undo have
        // to write an optional field both from a value to none and from none to a value.
        firstAfter.nikudText = std::nullopt;
        secondAfter = second;
        secondAfter.wordHebrew = QStringLiteral("house");
        secondAfter.nikudText = QStringLiteral("house-marked");
        boardAfter = boardBefore.copyWith({.name = QStringLiteral("Translated")});
    }
    QCoro::Task<> storeTranslation()
    {
        // The boards go in with the one before first and the one after second. recordAiBulkEdit
        // takes them the other way round, and as both have the same type, a swapped pair would
        // still compile.
        return service->storeAiBulkEdit(board, {first, second}, {firstAfter, secondAfter}, boardBefore, boardAfter);
    }
    // Compares words, marks and the name but no stamps, because an undo gives the board a new one.
    // That makes the check fit both after an undo and after a failed store.
    void expectUntranslated()
    {
        EXPECT_EQ(tileRow(QStringLiteral("first"))->wordHebrew, QStringLiteral("כלב"));
        EXPECT_EQ(tileRow(QStringLiteral("first"))->nikudText, QStringLiteral("כֶּלֶב"));
        EXPECT_EQ(tileRow(QStringLiteral("second"))->wordHebrew, QStringLiteral("בית"));
        EXPECT_EQ(tileRow(QStringLiteral("second"))->nikudText, std::nullopt);
        EXPECT_EQ(boardRow(board).name, boardBefore.name);
    }

    TileEntity first, second, firstAfter, secondAfter;
    BoardEntity boardBefore, boardAfter;
};

TEST_F(StoreAiBulkEditTest, WordsMarksAndNameAreStoredWithOneEntryAndOneUndoRestoresThem)
{
    // SetUp read boardBefore ahead of this update, and boardAfter is set to synced below. The row
    // has to keep localOnly all the same, so the store must not take the mode from the boards it
    // is given.
    await(db->execute(QStringLiteral("UPDATE boards SET sync_mode = 'localOnly' WHERE id = 't1'")));
    boardAfter.syncMode = BoardSyncMode::synced;
    runWithin(storeTranslation());
    EXPECT_EQ(undoEntriesOf(*db, board, UndoEntryLabel::actionType), std::vector<std::string>{"aiBulkEdit:1:1"});
    EXPECT_EQ(tileRow(QStringLiteral("first"))->wordHebrew, QStringLiteral("dog"));
    EXPECT_EQ(tileRow(QStringLiteral("first"))->nikudText, std::nullopt);
    EXPECT_EQ(tileRow(QStringLiteral("second"))->wordHebrew, QStringLiteral("house"));
    EXPECT_EQ(tileRow(QStringLiteral("second"))->nikudText, QStringLiteral("house-marked"));
    EXPECT_EQ(boardRow(board).name, QStringLiteral("Translated"));
    EXPECT_EQ(boardRow(board).syncMode, BoardSyncMode::localOnly) << "the sync mode is not the edit's";

    ASSERT_TRUE(undo(board));
    expectUntranslated();
    // Had the tiles and the board been recorded in separate entries, a second undo would find one
    // here.
    EXPECT_FALSE(undo(board)) << "one entry";
    ASSERT_TRUE(redo(board));
    EXPECT_EQ(tileRow(QStringLiteral("first"))->wordHebrew, QStringLiteral("dog"));
    EXPECT_EQ(tileRow(QStringLiteral("second"))->nikudText, QStringLiteral("house-marked"));
    EXPECT_EQ(boardRow(board).name, QStringLiteral("Translated"));
}

TEST_F(StoreAiBulkEditTest, AFailureAnywhereStoresNothing)
{
    // UPDATE OF name fires only for an update that has the name in its SET list, so one that sets
    // just the stamp passes and the failure falls on the renaming itself.
    const struct {
        const char *name;
        const char *trigger;
    } cases[] = {
        {"at the entry", "BEFORE INSERT ON undo_entries"},
        {"at the board", "BEFORE UPDATE OF name ON boards"},
        {"at the second tile", "BEFORE UPDATE ON tiles WHEN NEW.id = 'second'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        await(db->execute(QStringLiteral("CREATE TRIGGER injected ") + QString::fromLatin1(c.trigger) +
                          QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'injected'); END")));
        EXPECT_THROW(runWithin(storeTranslation()), std::exception);
        await(db->execute(QStringLiteral("DROP TRIGGER injected")));
        expectUntranslated();
        EXPECT_TRUE(undoEntriesOf(*db, board, UndoEntryLabel::actionType).empty());
    }
}

TEST_F(StoreAiBulkEditTest, WithoutABoardOnlyTheTilesAreWrittenAndRestored)
{
    // One tile and no boards: the entry then has no board side and the undo has no name to write.
    // The final check also covers the second tile, which was not part of this edit.
    runWithin(service->storeAiBulkEdit(board, {first}, {firstAfter}, std::nullopt, std::nullopt));
    EXPECT_EQ(tileRow(QStringLiteral("first"))->wordHebrew, QStringLiteral("dog"));
    EXPECT_EQ(boardRow(board).name, boardBefore.name);
    ASSERT_TRUE(undo(board));
    expectUntranslated();
}

} // namespace
} // namespace kivoru::test

namespace kivoru::test {
namespace {

// A board setting change as the settings form makes it: computed from the stored board.
using BoardChangeOf = std::function<BoardEntityChanges(const BoardEntity &)>;

// Adds the store call for board settings and a log, kept by triggers, of the columns that an
// update names. The log is needed because reading the row back cannot tell a column written with
// its old value from one that was not written at all.
class StoreBoardUpdateTest : public UndoRedoServiceTest {
protected:
    // Passes on the service's answer, which is false for a board that is missing or soft-deleted.
    // An exception from the change function or from the database comes out of this call.
    bool storeChange(const QString &board, BoardChangeOf change)
    {
        return valueWithin(service->storeBoardUpdate(board, std::move(change)));
    }
    // Notes, in written_columns, every board column but the id that an UPDATE names in its SET
    // list, whether or not its value changes.
    void noteWrittenBoardColumns()
    {
        await(db->execute(QStringLiteral("CREATE TABLE written_columns (name TEXT)")));
        // The names come from the table definition itself, so a column added to boards later is
        // logged without a change here.
        const sqlite::ResultSet columns =
            await(db->select(QStringLiteral("SELECT name FROM pragma_table_info('boards')")));
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const QString name = columns.row(i).columnText(0);
            if (name == QLatin1String("id"))
                continue;
            // Each column gets a trigger of its own, because a trigger body cannot ask which
            // column set it off. For "name" this makes written_name, which fires on UPDATE OF name
            // and logs 'name'. The name is put into the text since SQLite accepts no bound
            // parameters inside a trigger.
            await(db->execute(QStringLiteral("CREATE TRIGGER written_%1 AFTER UPDATE OF %1 ON boards BEGIN "
                                             "INSERT INTO written_columns VALUES ('%1'); END")
                                  .arg(name)));
        }
    }
    // Reads the log and empties it, so each call covers only the updates since the last one.
    // Repeats are kept: a column written by two updates within one store would be listed twice and
    // fail the comparison.
    std::vector<std::string> takeWrittenColumns()
    {
        std::vector<std::string> names = column(QStringLiteral("written_columns"), QStringLiteral("name"));
        await(db->execute(QStringLiteral("DELETE FROM written_columns")));
        return names;
    }
};

TEST_F(StoreBoardUpdateTest, ChangesFiredWithoutWaitingAreStoredInCallOrderAndUndoneNewestFirst)
{
    const QString board = QStringLiteral("o1");
    addBoard({.id = board});
    // The task is kept without waiting for it, so the second change is handed in before this one
    // is known to be stored.
    QCoro::Task<bool> first = service->storeBoardUpdate(
        board, [](const BoardEntity &) { return BoardEntityChanges{.name = QStringLiteral("First")}; });
    // Computed from the board as the first change left it.
    QCoro::Task<bool> second = service->storeBoardUpdate(board, [](const BoardEntity &stored) {
        // The name becomes "First wide" only if this function runs on the row that the first
        // change left; run on the board as it was added, it would give "Board o1 wide".
        return BoardEntityChanges{.name = stored.name + QStringLiteral(" wide"), .gridColumns = 8};
    });
    EXPECT_TRUE(valueWithin(std::move(first)));
    EXPECT_TRUE(valueWithin(std::move(second)));
    EXPECT_EQ(boardRow(board).name, QStringLiteral("First wide"));
    EXPECT_EQ(boardRow(board).gridColumns, 8);
    EXPECT_EQ(undoEntriesOf(*db, board, UndoEntryLabel::actionType),
              (std::vector<std::string>{"updateBoard:1:1", "updateBoard:2:1"}));
    const sqlite::ResultSet labels =
        await(db->select(QStringLiteral("SELECT DISTINCT action_label FROM undo_entries")));
    // Two entries share one distinct label, so the label of a settings change does not depend on
    // which fields it touches.
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels.row(0).columnText(0), QStringLiteral("שינוי הגדרות"));

    // Undo goes from the newest entry back and redo from the oldest undone entry forward. Only the
    // second change touched the columns, so they fall from 8 to 4 in the first step and rise to 8
    // in the last, while the steps between change just the name.
    const struct {
        const char *step;
        bool undoing;
        QString name;
        int gridColumns;
    } steps[] = {
        {"undo of the second", true, QStringLiteral("First"), 4},
        {"undo of the first", true, QStringLiteral("Board o1"), 4},
        {"redo of the first", false, QStringLiteral("First"), 4},
        {"redo of the second", false, QStringLiteral("First wide"), 8},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        ASSERT_TRUE(s.undoing ? undo(board) : redo(board));
        EXPECT_EQ(boardRow(board).name, s.name);
        EXPECT_EQ(boardRow(board).gridColumns, s.gridColumns);
    }
}

// A changed field is found by comparing with the stored row: a value equal to the stored one is
// left out of the update. The stamp is written in each case, and each case adds one entry, even
// the one that asks for the colour already there.
TEST_F(StoreBoardUpdateTest, WritesOnlyTheChangedFieldsAndTheStampOverTheStoredBoard)
{
    const QString board = QStringLiteral("f1");
    addBoard({.id = board});
    await(db->execute(QStringLiteral("UPDATE boards SET sync_mode = 'localOnly' WHERE id = ?"), {board}));
    noteWrittenBoardColumns();

    const struct {
        const char *name;
        BoardChangeOf change;
        std::vector<std::string> written; // sorted
    } cases[] = {
        {"name",
         [](const BoardEntity &) { return BoardEntityChanges{.name = QStringLiteral("Renamed")}; },
         {"name", "updated_at"}},
        {"columns with the visible columns",
         [](const BoardEntity &) { return BoardEntityChanges{.gridColumns = 3, .visibleColumns = 3}; },
         {"grid_columns", "updated_at", "visible_columns"}},
        {"text scale",
         [](const BoardEntity &) { return BoardEntityChanges{.defaultTextScale = 2.5}; },
         {"default_text_scale", "updated_at"}},
        {"reading line position",
         [](const BoardEntity &) { return BoardEntityChanges{.readingLinePosition = ReadingLinePosition::bottom}; },
         {"reading_line_position", "updated_at"}},
        {"the colour already stored: only the stamp",
         [](const BoardEntity &stored) { return BoardEntityChanges{.backgroundColor = stored.backgroundColor}; },
         {"updated_at"}},
        {"a sync mode in the change is not written",
         [](const BoardEntity &) {
             // The mode is missing from the expected columns although the change names it, while
             // the reading line given with it is still stored.
             return BoardEntityChanges{.showReadingLine = false, .syncMode = BoardSyncMode::synced};
         },
         {"show_reading_line", "updated_at"}},
    };
    std::size_t entries = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Another field is written elsewhere after the view last read the board.
        await(db->execute(QStringLiteral("UPDATE boards SET background_color = ?, updated_at = 1 WHERE id = ?"),
                          {QStringLiteral("#E8F5E9"), board}));
        // The update just above has set off the triggers itself, so what it logged is thrown away
        // before the store under test.
        takeWrittenColumns();
        const std::int64_t startedAt = DateTime::now().secondsSinceEpoch();

        ASSERT_TRUE(storeChange(board, c.change));
        EXPECT_EQ(takeWrittenColumns(), c.written);
        const BoardEntity stored = boardRow(board);
        // The colour written behind the service's back survives, so the store writes over the
        // current row and does not put back an older copy of the board.
        EXPECT_EQ(stored.backgroundColor, QStringLiteral("#E8F5E9"));
        EXPECT_EQ(stored.syncMode, BoardSyncMode::localOnly);
        EXPECT_GE(stored.updatedAt.secondsSinceEpoch(), startedAt);
        EXPECT_EQ(undoEntriesOf(*db, board, UndoEntryLabel::actionType).size(), ++entries);
        // Reset for the next case.
        await(db->execute(QStringLiteral("UPDATE boards SET background_color = '#FAF8F5' WHERE id = ?"), {board}));
    }
}

TEST_F(StoreBoardUpdateTest, TheEntryHoldsTheBoardAsStoredSoUndoKeepsAFieldWrittenElsewhere)
{
    const QString board = QStringLiteral("h1");
    addBoard({.id = board});
    // Written past the service, so no entry tells of it. The before side of the next entry is
    // taken from the stored row, which is why the undo keeps this colour and mode and does not
    // return to the ones the board was added with.
    await(db->execute(QStringLiteral("UPDATE boards SET sync_mode = 'localOnly', background_color = '#E8F5E9' "
                                     "WHERE id = ?"),
                      {board}));
    ASSERT_TRUE(storeChange(board, [](const BoardEntity &) { return BoardEntityChanges{.showReadingLine = false}; }));
    ASSERT_TRUE(undo(board));
    const BoardEntity undone = boardRow(board);
    EXPECT_TRUE(undone.showReadingLine);
    EXPECT_EQ(undone.backgroundColor, QStringLiteral("#E8F5E9"));
    EXPECT_EQ(undone.syncMode, BoardSyncMode::localOnly);
    ASSERT_TRUE(redo(board));
    EXPECT_FALSE(boardRow(board).showReadingLine);
    EXPECT_EQ(boardRow(board).backgroundColor, QStringLiteral("#E8F5E9"));
}

TEST_F(StoreBoardUpdateTest, AFailedStoreKeepsTheBoardAndTheHistory)
{
    const QString board = QStringLiteral("x1");
    addBoard({.id = board});
    // One change goes through first, so the failures below have an edited row and an existing
    // entry that they could damage.
    ASSERT_TRUE(storeChange(board, [](const BoardEntity &) { return BoardEntityChanges{.gridRows = 6}; }));
    const Board stored = row(board);
    // Ids are compared rather than types and numbers, so an entry replaced by another one of the
    // same type would be noticed as well.
    const std::vector<std::string> history = undoEntriesOf(*db, board, UndoEntryLabel::id);

    const struct {
        const char *name;
        const char *trigger;
    } cases[] = {
        {"at the board", "BEFORE UPDATE ON boards"},
        {"at the entry", "BEFORE INSERT ON undo_entries"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        await(db->execute(QStringLiteral("CREATE TRIGGER injected ") + QString::fromLatin1(c.trigger) +
                          QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'injected'); END")));
        EXPECT_THROW(
            storeChange(board, [](const BoardEntity &) { return BoardEntityChanges{.name = QStringLiteral("Lost")}; }),
            std::exception);
        await(db->execute(QStringLiteral("DROP TRIGGER injected")));
        EXPECT_EQ(row(board), stored);
        EXPECT_EQ(undoEntriesOf(*db, board, UndoEntryLabel::id), history);
    }
    // A change that fails while it is computed stores nothing either.
    EXPECT_THROW(
        storeChange(board, [](const BoardEntity &) -> BoardEntityChanges { throw std::runtime_error("no change"); }),
        std::exception);
    EXPECT_EQ(row(board), stored);
    EXPECT_EQ(undoEntriesOf(*db, board, UndoEntryLabel::id), history);
}

TEST_F(StoreBoardUpdateTest, AMissingOrDeletedBoardAnswersFalseAndStoresNothing)
{
    addBoard({.id = QStringLiteral("gone"), .deletedAt = atSecond(1'700'000'500)});
    // The deleted row is kept in full, so that the comparison at the end also catches a change of
    // its name or of its stamps.
    const Board deleted = row(QStringLiteral("gone"));
    const struct {
        const char *name;
        QString board;
    } cases[] = {
        {"missing", QStringLiteral("nowhere")},
        {"soft-deleted", QStringLiteral("gone")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(storeChange(
            c.board, [](const BoardEntity &) { return BoardEntityChanges{.name = QStringLiteral("New")}; }));
        EXPECT_TRUE(undoEntriesOf(*db, c.board, UndoEntryLabel::id).empty());
    }
    EXPECT_EQ(row(QStringLiteral("gone")), deleted);
    // "gone" is still the only board, so the store made no row for the id it did not find.
    EXPECT_EQ(column(QStringLiteral("boards")), std::vector<std::string>{"gone"});
}

TEST_F(StoreBoardUpdateTest, OneNoticeAfterTheCommitWakesTheBoardsWatchAndTheHistoryState)
{
    const QString board = QStringLiteral("n1");
    addBoard({.id = board});
    Recorder<std::optional<Board>> watched(dao->watchBoardById(board));
    Recorder<UndoRedoState> state(service->watchUndoRedoState(board));
    ASSERT_TRUE(watched.waitForValues(1));
    ASSERT_TRUE(state.waitForValues(1));
    std::vector<QSet<QString>> notices;
    // Connected after both watches have given their first value, so the list holds the notices of
    // the store and not those of the set-up.
    QObject::connect(db.get(), &AppDatabase::tablesUpdated,
                     [&](const QSet<QString> &tables) { notices.push_back(tables); });

    ASSERT_TRUE(storeChange(board, [](const BoardEntity &) { return BoardEntityChanges{.gridRows = 7}; }));
    ASSERT_TRUE(watched.waitForValues(2));
    ASSERT_TRUE(state.waitForValues(2));
    // The waits above end as soon as the second value arrives. Running the pending events gives a
    // further notice or value the chance to turn up before they are counted.
    processPendingEvents();
    // A single set names both tables, so the board and its entry are reported together; a separate
    // notice for each table would make the list two long and fail.
    EXPECT_EQ(notices, (std::vector<QSet<QString>>{{QStringLiteral("boards"), QStringLiteral("undo_entries")}}));
    EXPECT_EQ(watched.values.size(), 2u);
    ASSERT_TRUE(watched.last());
    EXPECT_EQ(watched.last()->gridRows, 7);
    EXPECT_EQ(state.last(), (UndoRedoState{.canRedo = false, .canUndo = true}));
}

} // namespace
} // namespace kivoru::test

namespace kivoru::test {
namespace {

// Tiles added many at once as the editor stores them: a 4-column board with "keep" and "gone"
// live and "old" deleted earlier; two new tiles; "gone", "old" and an id without a row deleted.
class StoreMultiAddTest : public UndoRedoServiceTest {
protected:
    const QString board = QStringLiteral("m1");

    void SetUp() override
    {
        UndoRedoServiceTest::SetUp();
        addBoard({.id = board});
        storeTile(tileOf(QStringLiteral("keep"), board));
        storeTile(tileOf(QStringLiteral("gone"), board));
        TileEntity old = tileOf(QStringLiteral("old"), board);
        // This tile is in the list to delete although it is deleted already. An entry that took in
        // every id it was given would make the undo bring it back.
        old.deletedAt = atSecond(1'650'000'000);
        storeTile(old);
        boardBefore = boardRow(board);
        TileEntity first = tileOf(QStringLiteral("new1"), board, QStringLiteral("cup"));
        first.gridColumn = 2;
        TileEntity second = tileOf(QStringLiteral("new2"), board, QString());
        second.gridColumn = 3;
        added = {first, second};
    }
    QCoro::Task<int> storeAdd(std::optional<BoardEntity> after)
    {
        // Without a new size both boards are left out, so the service gets either the two of them
        // or neither.
        return service->storeMultiAdd(board, after ? std::optional<BoardEntity>(boardBefore) : std::nullopt, after,
                                      added,
                                      {QStringLiteral("gone"), QStringLiteral("nowhere"), QStringLiteral("old")});
    }
    // The state before the multi-add.
    void expectAsBefore()
    {
        EXPECT_EQ(boardRow(board).gridColumns, boardBefore.gridColumns);
        EXPECT_TRUE(tileLive(QStringLiteral("keep")));
        EXPECT_TRUE(tileLive(QStringLiteral("gone")));
        EXPECT_FALSE(tileLive(QStringLiteral("old"))) << "deleted before, so not brought back";
        // A tile without a row and a soft-deleted one both count as not live, so this helper fits
        // after a failed store, where the new tiles have no rows, as well as after an undo, where
        // their rows are marked deleted.
        EXPECT_FALSE(tileLive(QStringLiteral("new1")));
        EXPECT_FALSE(tileLive(QStringLiteral("new2")));
    }
    void expectAdded(int columns)
    {
        EXPECT_EQ(boardRow(board).gridColumns, columns);
        // A new size changes the columns only, so the row count has to stay as it was before.
        EXPECT_EQ(boardRow(board).gridRows, boardBefore.gridRows);
        EXPECT_TRUE(tileLive(QStringLiteral("keep")));
        EXPECT_FALSE(tileLive(QStringLiteral("gone")));
        EXPECT_FALSE(tileLive(QStringLiteral("old")));
        EXPECT_TRUE(tileLive(QStringLiteral("new1")));
        EXPECT_TRUE(tileLive(QStringLiteral("new2")));
    }

    BoardEntity boardBefore;
    std::vector<TileEntity> added;
};

TEST_F(StoreMultiAddTest, EverythingIsStoredWithOneEntryThatOneUndoTakesBack)
{
    const struct {
        const char *name;
        std::optional<int> columns; // the new column count; none: no new size
        // The one tile on the before side is "gone", the only one really deleted; "old" and the id
        // without a row are left out. The two on the after side are the new tiles.
        std::string beforeShape;
        std::string afterShape;
    } cases[] = {
        {"a new column count", 6, "tiles=1,board", "tiles=2,board"},
        {"no new size", std::nullopt, "tiles=1", "tiles=2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        await(db->execute(QStringLiteral("DELETE FROM undo_entries")));
        // The undo that ended the last round leaves the new tiles as soft-deleted rows. They are
        // removed for good so that this round inserts them anew; the underscore stands for exactly
        // one character and so matches "new1" and "new2".
        await(db->execute(QStringLiteral("DELETE FROM tiles WHERE id LIKE 'new_'")));
        std::optional<BoardEntity> after;
        if (c.columns)
            after = boardBefore.copyWith({.gridColumns = *c.columns});
        EXPECT_EQ(valueWithin(storeAdd(after)), 1) << "only \"gone\" was live";
        expectAdded(c.columns.value_or(boardBefore.gridColumns));
        const sqlite::ResultSet rows = await(db->select(
            QStringLiteral("SELECT action_type, action_label, before_snapshot, after_snapshot FROM undo_entries")));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.row(0).columnText(0), QStringLiteral("multiAdd"));
        EXPECT_EQ(rows.row(0).columnText(1), QStringLiteral("הוספת 2 אריחים"));
        EXPECT_EQ(snapshotShape(rows.row(0).columnText(2)), c.beforeShape);
        EXPECT_EQ(snapshotShape(rows.row(0).columnText(3)), c.afterShape);

        ASSERT_TRUE(undo(board));
        expectAsBefore();
        EXPECT_FALSE(undo(board)) << "one entry";
        ASSERT_TRUE(redo(board));
        expectAdded(c.columns.value_or(boardBefore.gridColumns));
        // Ends the round undone, so that the next case again finds the old column count and "gone"
        // live, which its answer of 1 depends on.
        ASSERT_TRUE(undo(board));
    }
}

TEST_F(StoreMultiAddTest, AFailureAnywhereStoresNothing)
{
    // Each trigger is narrowed to one write: the board only when its columns are set, the deletion
    // only for "gone", the insert only for the second new tile, so that the first one may already
    // be in the table when the store fails.
    const struct {
        const char *name;
        const char *trigger;
    } cases[] = {
        {"at the entry", "BEFORE INSERT ON undo_entries"},
        {"at the board", "BEFORE UPDATE OF grid_columns ON boards"},
        {"at the deletion", "BEFORE UPDATE OF deleted_at ON tiles WHEN NEW.id = 'gone'"},
        {"at the second new tile", "BEFORE INSERT ON tiles WHEN NEW.id = 'new2'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        await(db->execute(QStringLiteral("CREATE TRIGGER injected ") + QString::fromLatin1(c.trigger) +
                          QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'injected'); END")));
        // The call is expected to throw before it gives a count, and the cast marks the dropped
        // result as intended.
        EXPECT_THROW((void)valueWithin(storeAdd(boardBefore.copyWith({.gridColumns = 6}))), std::exception);
        await(db->execute(QStringLiteral("DROP TRIGGER injected")));
        // The trigger is gone by now, so these reads see the plain state of the tables. Starting
        // the next case needs no reset, since a failed store has to leave nothing behind.
        expectAsBefore();
        EXPECT_TRUE(undoEntriesOf(*db, board, UndoEntryLabel::actionType).empty());
    }
}

} // namespace
} // namespace kivoru::test
