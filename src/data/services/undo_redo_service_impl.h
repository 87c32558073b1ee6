#pragma once

// The edit history of the board editor over the undo_entries table. One instance serves the
// whole application.
//
// Recording turns both sides into snapshot JSON and stores the entry in one transaction (the
// board's redo entries dropped, the next number, the newest 200 kept). Undo and redo each run as
// one transaction: the step's entry is read, the target snapshot written over the rows, the
// board's updated_at set to now (so that a synced board is pushed again) and the entry marked;
// a failure anywhere leaves board, tiles and entry as they were. Rows are written directly, not
// through the repositories: the target's own stamps are kept and no catalogue id is changed.
//
// Ordering. Every step is queued on the store's write lane when undo or redo is called, before
// the call first suspends, and a recording is queued when it is called, so a recording that
// arrives while a step runs is written after it. A board setting stored with storeBoardUpdate
// is queued the same way, so changes made without waiting are stored in call order, each
// computed from the board as the one before left it. A second undo or redo (of any board)
// while one runs answers false.

#include "data/database/board_dao.h"
#include "data/database/tile_dao.h"
#include "data/database/undo_dao.h"
#include "data/repositories/tile_repository_impl.h"
#include "data/services/undo_record.h"
#include "domain/models/undo_snapshot.h"
#include "domain/services/undo_redo_service.h"

#include <memory>

namespace kivoru {

struct UnitOfWork;

class UndoRedoServiceImpl : public UndoRedoService {
public:
    // The three must work on the same store: a step writes through the session forms of their
    // statements (unit_of_work.h) in one transaction on it. The store operations write through
    // `tiles` (by default a tile repository over `tileDao` with the process-wide id map).
    UndoRedoServiceImpl(std::shared_ptr<UndoDao> undoDao, std::shared_ptr<TileDao> tileDao,
                        std::shared_ptr<BoardDao> boardDao, std::shared_ptr<TileRepositoryImpl> tiles = nullptr);

    QCoro::Task<> recordCreateTile(QString boardId, TileEntity tile) override;
    QCoro::Task<> recordUpdateTile(QString boardId, TileEntity oldTile, TileEntity newTile) override;
    QCoro::Task<> recordDeleteTile(QString boardId, TileEntity tile) override;
    QCoro::Task<> recordDeleteTiles(QString boardId, std::vector<TileEntity> tiles) override;
    QCoro::Task<> recordMoveTiles(QString boardId, std::vector<TileEntity> tilesBefore,
                                  std::vector<TileEntity> tilesAfter) override;
    QCoro::Task<> recordBoardUpdate(QString boardId, BoardEntity boardBefore, BoardEntity boardAfter) override;
    QCoro::Task<> recordMultiAdd(QString boardId, std::optional<BoardEntity> boardAfter,
                                 std::optional<BoardEntity> boardBefore, std::vector<TileEntity> addedTiles,
                                 std::vector<TileEntity> deletedTiles) override;
    QCoro::Task<> recordAiBulkEdit(QString boardId, std::vector<TileEntity> tilesBefore,
                                   std::vector<TileEntity> tilesAfter, std::optional<BoardEntity> boardAfter,
                                   std::optional<BoardEntity> boardBefore,
                                   std::vector<QString> createdBoardIds) override;

    QCoro::Task<> storeCreateTile(QString boardId, TileEntity tile) override;
    QCoro::Task<> storeUpdateTile(QString boardId, TileEntity oldTile, TileEntity newTile) override;
    QCoro::Task<> storeDeleteTile(QString boardId, TileEntity tile) override;
    QCoro::Task<> storeDeleteTiles(QString boardId, std::vector<TileEntity> tiles) override;
    QCoro::Task<> storeMoveTiles(QString boardId, std::vector<TileEntity> tilesBefore,
                                 std::vector<TileEntity> tilesAfter) override;
    QCoro::Task<> storeAiBulkEdit(QString boardId, std::vector<TileEntity> tilesBefore,
                                  std::vector<TileEntity> tilesAfter, std::optional<BoardEntity> boardBefore,
                                  std::optional<BoardEntity> boardAfter) override;
    QCoro::Task<int> storeMultiAdd(QString boardId, std::optional<BoardEntity> boardBefore,
                                   std::optional<BoardEntity> boardAfter, std::vector<TileEntity> addedTiles,
                                   std::vector<QString> idsToDelete) override;
    QCoro::Task<bool> storeBoardUpdate(QString boardId, BoardUpdate update) override;

    QCoro::Task<bool> undo(QString boardId) override;
    QCoro::Task<bool> redo(QString boardId) override;

    Stream<UndoRedoState> watchUndoRedoState(const QString &boardId) override;

private:
    enum class Direction { undo, redo };

    // Writes `target` over the rows that `current` describes (its coverage is enough: see
    // UndoSnapshot::coverageFromJsonUtf8), inside the caller's transaction:
    // target tiles by id with all their fields (deleted ones revived, missing rows not made),
    // current-only tiles soft-deleted, the target board without its sync mode, the target's
    // created boards revived with all their tiles and the current-only ones deleted with their
    // live tiles; then the board's updated_at becomes now.
    static void applySnapshot(UnitOfWork &work, const QString &boardId, const UndoSnapshot &current,
                              const UndoSnapshot &target);

    QCoro::Task<> record(std::optional<UndoRecord> entry);
    // Stores the edit and the entry `recordOf` makes of it as stored, in one transaction.
    QCoro::Task<> store(RecordedEdit edit, TileRepositoryImpl::UndoRecordOf recordOf);
    QCoro::Task<bool> step(QString boardId, Direction direction);

    std::shared_ptr<UndoDao> m_undoDao;
    std::shared_ptr<TileDao> m_tileDao;
    std::shared_ptr<BoardDao> m_boardDao;
    std::shared_ptr<TileRepositoryImpl> m_tiles;
    // Shared with running steps, which must not reach the service after suspending.
    std::shared_ptr<bool> m_busy = std::make_shared<bool>(false);
};

} // namespace kivoru
