/*
 * Turns board edits into history entries and replays them in either direction. The record methods
 * build an entry with an UndoRecord factory and queue it through record(), while most store
 * methods hand store() the edit together with a lambda that makes the entry from the rows as
 * written. undo() and redo() both run step(), which picks the snapshot side by direction and lets
 * applySnapshot() write it inside one unit of work. Coroutines copy the shared pointers they need
 * into locals before they suspend, because the service may be gone when they resume.
 */
#include "data/services/undo_redo_service_impl.h"

#include "data/database/unit_of_work.h"
#include "data/models/board_mapper.h"
#include "data/models/tile_mapper.h"

#include <QCoro/QCoroFuture>
#include <QSet>

#include <utility>

namespace kivoru {

namespace {

// Clears the busy flag when a step ends, however it ends.
class BusyStep {
public:
    // Shares ownership, so the flag outlives the service if that is destroyed during a step. It is
    // set without a test: the caller must have seen it false, or the first of two holders to end
    // would clear it for both.
    explicit BusyStep(std::shared_ptr<bool> busy) : m_busy(std::move(busy)) { *m_busy = true; }
    // A copy's destructor would clear the flag while the step it was copied from still runs.
    BusyStep(const BusyStep &) = delete;
    BusyStep &operator=(const BusyStep &) = delete;
    ~BusyStep() { *m_busy = false; }

private:
    std::shared_ptr<bool> m_busy;
};

} // namespace

// The initialisers depend on member order: m_tileDao is filled before m_tiles, so the default
// repository is built from the member and not from the tileDao parameter, which has been moved
// from by then.
UndoRedoServiceImpl::UndoRedoServiceImpl(std::shared_ptr<UndoDao> undoDao, std::shared_ptr<TileDao> tileDao,
                                         std::shared_ptr<BoardDao> boardDao, std::shared_ptr<TileRepositoryImpl> tiles)
    : m_undoDao(std::move(undoDao)), m_tileDao(std::move(tileDao)), m_boardDao(std::move(boardDao)),
      m_tiles(tiles ? std::move(tiles) : std::make_shared<TileRepositoryImpl>(m_tileDao))
{
}

// Like the other record methods below, this is no coroutine: it passes on record()'s task. That
// task starts at once and runs to its first suspension, so the entry is queued before the caller
// gets the task back, awaited or not.
QCoro::Task<> UndoRedoServiceImpl::recordCreateTile(QString boardId, TileEntity tile)
{
    return record(UndoRecord::createTile(std::move(boardId), std::move(tile)));
}

QCoro::Task<> UndoRedoServiceImpl::recordUpdateTile(QString boardId, TileEntity oldTile, TileEntity newTile)
{
    return record(UndoRecord::updateTile(std::move(boardId), std::move(oldTile), std::move(newTile)));
}

QCoro::Task<> UndoRedoServiceImpl::recordDeleteTile(QString boardId, TileEntity tile)
{
    return record(UndoRecord::deleteTile(std::move(boardId), std::move(tile)));
}

QCoro::Task<> UndoRedoServiceImpl::recordDeleteTiles(QString boardId, std::vector<TileEntity> tiles)
{
    // The factory gives no entry for an empty list, and record() then ends without queuing
    // anything.
    return record(UndoRecord::deleteTiles(std::move(boardId), std::move(tiles)));
}

QCoro::Task<> UndoRedoServiceImpl::recordMoveTiles(QString boardId, std::vector<TileEntity> tilesBefore,
                                                   std::vector<TileEntity> tilesAfter)
{
    return record(UndoRecord::moveTiles(std::move(boardId), std::move(tilesBefore), std::move(tilesAfter)));
}

QCoro::Task<> UndoRedoServiceImpl::recordBoardUpdate(QString boardId, BoardEntity boardBefore, BoardEntity boardAfter)
{
    return record(UndoRecord::updateBoard(std::move(boardId), std::move(boardBefore), std::move(boardAfter)));
}

// The board after comes first here and in recordAiBulkEdit, whereas storeMultiAdd and
// storeAiBulkEdit take the board before first. Both have the same type, so swapped arguments
// compile and would make undo write the new board.
QCoro::Task<> UndoRedoServiceImpl::recordMultiAdd(QString boardId, std::optional<BoardEntity> boardAfter,
                                                  std::optional<BoardEntity> boardBefore,
                                                  std::vector<TileEntity> addedTiles,
                                                  std::vector<TileEntity> deletedTiles)
{
    return record(UndoRecord::multiAdd(std::move(boardId), std::move(boardAfter), std::move(boardBefore),
                                       std::move(addedTiles), std::move(deletedTiles)));
}

QCoro::Task<> UndoRedoServiceImpl::recordAiBulkEdit(QString boardId, std::vector<TileEntity> tilesBefore,
                                                    std::vector<TileEntity> tilesAfter,
                                                    std::optional<BoardEntity> boardAfter,
                                                    std::optional<BoardEntity> boardBefore,
                                                    std::vector<QString> createdBoardIds)
{
    return record(UndoRecord::aiBulkEdit(std::move(boardId), std::move(tilesBefore), std::move(tilesAfter),
                                         std::move(boardAfter), std::move(boardBefore), std::move(createdBoardIds)));
}

QCoro::Task<> UndoRedoServiceImpl::record(std::optional<UndoRecord> entry)
{
    // Returning here also spares the board's redo entries, which storing an entry would drop.
    if (!entry)
        co_return;
    std::shared_ptr<UndoDao> dao = m_undoDao;
    // Queued here, before the first suspension: behind every step already queued.
    QFuture<void> recorded = dao->recordEntry(entry->boardId, entry->builder());
    co_await recorded;
}

QCoro::Task<> UndoRedoServiceImpl::storeCreateTile(QString boardId, TileEntity tile)
{
    return store(RecordedEdit{.createdTiles = {std::move(tile)}},
                 [boardId = std::move(boardId)](const RecordedEdit &stored) -> std::optional<UndoRecord> {
                     // The tile is taken from the stored edit and not from the argument, so that a
                     // redo writes back what the table received. front() relies on the stored edit
                     // still holding the one tile put into it.
                     return UndoRecord::createTile(boardId, stored.createdTiles.front());
                 });
}

QCoro::Task<> UndoRedoServiceImpl::storeUpdateTile(QString boardId, TileEntity oldTile, TileEntity newTile)
{
    return store(RecordedEdit{.updatedTiles = {std::move(newTile)}},
                 [boardId = std::move(boardId),
                  oldTile = std::move(oldTile)](const RecordedEdit &stored) -> std::optional<UndoRecord> {
                     // Only the new side comes from the stored edit. The old tile is the caller's,
                     // captured by value because the lambda can run after this call has returned.
                     return UndoRecord::updateTile(boardId, oldTile, stored.updatedTiles.front());
                 });
}

QCoro::Task<> UndoRedoServiceImpl::storeDeleteTile(QString boardId, TileEntity tile)
{
    // The id is taken before the tile moves into the entry's maker.
    RecordedEdit edit{.deletedTileIds = {tile.id}};
    return store(
        std::move(edit),
        [boardId = std::move(boardId), tile = std::move(tile)](const RecordedEdit &) -> std::optional<UndoRecord> {
            // The edit carries a bare id, so the full tile that undo needs to restore comes from
            // the capture.
            return UndoRecord::deleteTile(boardId, tile);
        });
}

QCoro::Task<> UndoRedoServiceImpl::storeDeleteTiles(QString boardId, std::vector<TileEntity> tiles)
{
    // With no tiles the edit stays empty: store() then asks the lambda for an entry, deleteTiles
    // gives none, and nothing is written. The ids are copied out before the tiles move into the
    // lambda.
    RecordedEdit edit;
    for (const TileEntity &tile : tiles)
        edit.deletedTileIds.push_back(tile.id);
    return store(
        std::move(edit),
        [boardId = std::move(boardId), tiles = std::move(tiles)](const RecordedEdit &) -> std::optional<UndoRecord> {
            return UndoRecord::deleteTiles(boardId, tiles);
        });
}

QCoro::Task<> UndoRedoServiceImpl::storeMoveTiles(QString boardId, std::vector<TileEntity> tilesBefore,
                                                  std::vector<TileEntity> tilesAfter)
{
    // A move is stored as an update of whole tiles. The tiles before are not read from the table,
    // so undo returns to exactly what the caller passed as tilesBefore.
    return store(RecordedEdit{.updatedTiles = std::move(tilesAfter)},
                 [boardId = std::move(boardId),
                  before = std::move(tilesBefore)](const RecordedEdit &stored) -> std::optional<UndoRecord> {
                     return UndoRecord::moveTiles(boardId, before, stored.updatedTiles);
                 });
}

QCoro::Task<> UndoRedoServiceImpl::storeAiBulkEdit(QString boardId, std::vector<TileEntity> tilesBefore,
                                                   std::vector<TileEntity> tilesAfter,
                                                   std::optional<BoardEntity> boardBefore,
                                                   std::optional<BoardEntity> boardAfter)
{
    // aiBulkEdit takes the board after and then the board before, the reverse of this method's
    // parameters. Its last argument, the created boards, is empty here, so stepping over such an
    // entry neither deletes nor revives a board.
    return store(RecordedEdit{.updatedTiles = std::move(tilesAfter), .updatedBoard = std::move(boardAfter)},
                 [boardId = std::move(boardId), before = std::move(tilesBefore),
                  boardBefore = std::move(boardBefore)](const RecordedEdit &stored) -> std::optional<UndoRecord> {
                     return UndoRecord::aiBulkEdit(boardId, before, stored.updatedTiles, stored.updatedBoard,
                                                   boardBefore, {});
                 });
}

// Answers how many tiles were found and deleted, not how many ids were passed: three different ids
// of which one finds no tile give 2.
QCoro::Task<int> UndoRedoServiceImpl::storeMultiAdd(QString boardId, std::optional<BoardEntity> boardBefore,
                                                    std::optional<BoardEntity> boardAfter,
                                                    std::vector<TileEntity> addedTiles,
                                                    std::vector<QString> idsToDelete)
{
    // A board change alone gets past this test and is stored, but multiAdd makes no entry for it
    // because both of its tile lists are empty. The same holds when none of the ids finds a tile
    // and nothing is added.
    if (addedTiles.empty() && idsToDelete.empty() && !boardAfter)
        co_return 0;
    // Taken before the first suspension: the service is not reached afterwards.
    std::shared_ptr<TileDao> dao = m_tileDao;
    std::shared_ptr<TileRepositoryImpl> tiles = m_tiles;
    // The entry restores only the tiles that were live; every id is deleted all the same.
    std::vector<TileEntity> deleted;
    for (const QString &id : idsToDelete) {
        QFuture<std::optional<Tile>> read = dao->getTileById(id);
        const std::optional<Tile> live = co_await read;
        if (live)
            deleted.push_back(TileMapper::toEntity(*live));
    }
    // Counted now, because the list moves into the lambda below.
    const int deletedCount = static_cast<int>(deleted.size());
    // Named, not temporaries of the awaited call: g++ 12 destroys such temporaries twice.
    RecordedEdit edit{.createdTiles = std::move(addedTiles),
                      .deletedTileIds = std::move(idsToDelete),
                      .updatedBoard = std::move(boardAfter)};
    // The stored edit knows only the new board and the ids to delete, so the old board and the
    // full deleted tiles travel in the capture.
    TileRepositoryImpl::UndoRecordOf recordOf =
        [boardId = std::move(boardId), boardBefore = std::move(boardBefore),
         deleted = std::move(deleted)](const RecordedEdit &stored) -> std::optional<UndoRecord> {
        return UndoRecord::multiAdd(boardId, stored.updatedBoard, boardBefore, stored.createdTiles, deleted);
    };
    co_await tiles->storeRecordedEdit(std::move(edit), std::move(recordOf));
    co_return deletedCount;
}

// The edit and its entry go to the repository together. An edit with nothing to write goes around
// it, and recordOf then sees the edit just as it was passed in.
QCoro::Task<> UndoRedoServiceImpl::store(RecordedEdit edit, TileRepositoryImpl::UndoRecordOf recordOf)
{
    if (edit.createdTiles.empty() && edit.updatedTiles.empty() && edit.deletedTileIds.empty() && !edit.updatedBoard) {
        // Nothing to write: a move of no tile is still recorded, a delete of none is not.
        std::optional<UndoRecord> entry = recordOf(edit);
        co_await record(std::move(entry));
        co_return;
    }
    std::shared_ptr<TileRepositoryImpl> tiles = m_tiles;
    co_await tiles->storeRecordedEdit(std::move(edit), std::move(recordOf));
}

// Answers false, with neither a row nor an entry written, when the board has no live row. The
// change is computed inside the unit of work from the row just read there, not from what the
// caller last saw.
QCoro::Task<bool> UndoRedoServiceImpl::storeBoardUpdate(QString boardId, BoardUpdate update)
{
    std::shared_ptr<UndoDao> dao = m_undoDao;
    // Queued here, before the first suspension, so that changes fired without waiting are
    // stored in call order, each over the board the one before left.
    QFuture<bool> stored =
        unitOfWork(dao->database(), [boardId = std::move(boardId), update = std::move(update)](UnitOfWork &work) {
            const std::optional<Board> live = work.boards.liveBoard(boardId);
            if (!live)
                return false;
            const BoardEntity before = BoardMapper::toEntity(*live);
            BoardEntity after = before.copyWith(update(before));
            // The entry holds the board as stored: its id and sync mode are not the change's.
            after.id = before.id;
            after.syncMode = before.syncMode;
            after.updatedAt = DateTime::now();
            // Only members that differ go into the update, so a change of one setting does not
            // rewrite the others.
            BoardsCompanion record =
                changedMembers(BoardEntityMapper::toCompanion(before), BoardEntityMapper::toCompanion(after));
            // The id is equal on both sides and so drops out of the difference, yet the update
            // needs it to find the row. The stamp is set whatever the difference found, so it is
            // written even when the change altered nothing.
            record.id = boardId;
            record.updatedAt = after.updatedAt;
            record.syncMode = absent;
            work.boards.update(record);
            // In the same transaction as the update, so the board and its entry are stored
            // together or not at all. The entry holds both boards whole, not just the changed
            // members.
            work.undo.recordEntry(boardId, UndoRecord::updateBoard(boardId, before, after).builder());
            return true;
        });
    const bool written = co_await stored;
    co_return written;
}

QCoro::Task<bool> UndoRedoServiceImpl::undo(QString boardId)
{
    return step(std::move(boardId), Direction::undo);
}

QCoro::Task<bool> UndoRedoServiceImpl::redo(QString boardId)
{
    return step(std::move(boardId), Direction::redo);
}

QCoro::Task<bool> UndoRedoServiceImpl::step(QString boardId, Direction direction)
{
    // No suspension lies between this test and the setting of the flag below, so two calls made on
    // one thread cannot both pass.
    if (*m_busy)
        co_return false;
    // Lives in the coroutine's frame, so the flag stays set across the await and is cleared on
    // return as well as on an exception.
    const BusyStep busy(m_busy);
    std::shared_ptr<UndoDao> dao = m_undoDao;
    QFuture<bool> stepped = unitOfWork(dao->database(), [boardId, direction](UnitOfWork &work) {
        const bool undoing = direction == Direction::undo;
        const std::optional<UndoStepEntry> entry = work.undo.stepTop(boardId, undoing);
        // Nothing is left to step over in this direction: the answer is false and no row changes.
        if (!entry)
            return false;
        // The side left behind is read only for the rows it covers.
        const QByteArray &currentText = undoing ? entry->afterSnapshot : entry->beforeSnapshot;
        // For a created tile, undo has the after side as current and the before side as target;
        // redo swaps the two.
        const QByteArray &targetText = undoing ? entry->beforeSnapshot : entry->afterSnapshot;
        const UndoSnapshot current =
            UndoSnapshot::coverageFromJsonUtf8(std::string_view(currentText.constData(), currentText.size()));
        const UndoSnapshot target =
            UndoSnapshot::fromJsonUtf8(std::string_view(targetText.constData(), targetText.size()));
        applySnapshot(work, boardId, current, target);
        // False after an undo, true after a redo. Setting it in the transaction that writes the
        // rows keeps the mark and the rows from disagreeing.
        work.undo.setApplied(entry->id, boardId, !undoing);
        return true;
    });
    const bool taken = co_await stepped;
    co_return taken;
}

void UndoRedoServiceImpl::applySnapshot(UnitOfWork &work, const QString &boardId, const UndoSnapshot &current,
                                        const UndoSnapshot &target)
{
    // One side with a tile list is enough. If only the current side has one, targetIds stays empty
    // and each of its tiles is deleted; if only the target has one, its tiles are written and none
    // is deleted.
    if (current.tiles || target.tiles) {
        QSet<QString> targetIds;
        if (target.tiles) {
            std::vector<TilesCompanion> records;
            records.reserve(target.tiles->size());
            for (const TileEntity &tile : *target.tiles) {
                records.push_back(TileEntityMapper::toCompanion(tile));
                targetIds.insert(tile.id);
            }
            work.tiles.updateAll(records);
        }
        // With current tiles A, B and C and target tiles A and B, only C is soft-deleted, since A
        // and B were written above.
        if (current.tiles) {
            for (const TileEntity &tile : *current.tiles) {
                if (!targetIds.contains(tile.id))
                    work.tiles.softDelete(tile.id);
            }
        }
    }
    if (target.board) {
        BoardsCompanion record = BoardEntityMapper::toCompanion(*target.board);
        // Left out of the update, so a step does not turn back a sync mode that was switched after
        // the snapshot was taken.
        record.syncMode = absent;
        work.boards.update(record);
    }
    // Stands in for an absent list, so the loops below need no test. It must outlive the two
    // references, which bind to it or to the snapshot's own list without copying.
    const std::vector<QString> noIds;
    const std::vector<QString> &targetCreated = target.createdBoardIds ? *target.createdBoardIds : noIds;
    const std::vector<QString> &currentCreated = current.createdBoardIds ? *current.createdBoardIds : noIds;
    if (!targetCreated.empty()) {
        // One stamp for the whole group, so the revived boards and their tiles carry the same
        // time.
        const DateTime now = DateTime::now();
        for (const QString &id : targetCreated) {
            BoardsCompanion revived;
            revived.id = id;
            revived.updatedAt = now;
            // A member that is set but holds an empty optional clears the deletion time. Leaving
            // the member unset would leave the board deleted.
            revived.deletedAt = std::optional<DateTime>();
            work.boards.update(revived);
            work.tiles.reviveTilesOfBoard(id, now);
        }
    }
    // A board listed on both sides must stay: with target X and current X and Y, only Y and its
    // live tiles are deleted.
    const QSet<QString> kept(targetCreated.begin(), targetCreated.end());
    for (const QString &id : currentCreated) {
        if (kept.contains(id))
            continue;
        work.tiles.softDeleteLiveTilesOfBoard(id);
        work.boards.softDelete(id);
    }
    // The board changed again: a sync pushes it, whatever stamp the snapshot held.
    work.tiles.touchBoard(boardId);
}

Stream<UndoRedoState> UndoRedoServiceImpl::watchUndoRedoState(const QString &boardId)
{
    return m_undoDao->watchUndoRedoState(boardId);
}

} // namespace kivoru
