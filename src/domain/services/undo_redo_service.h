#pragma once

#include "core/stream.h"
#include "domain/board_entity.h"
#include "domain/tile_entity.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kivoru {

// Whether a board's history has a step to undo (an applied entry) or to redo (an unapplied
// one).
struct UndoRedoState {
    bool canRedo = false;
    bool canUndo = false;

    friend bool operator==(const UndoRedoState &, const UndoRedoState &) = default;
};

// The per-board edit history of the board editor. A caller either stores its change and its
// entry together with one of the store operations, or stores the change through the
// repositories first and then records it with one of the record operations, which write no
// board or tile themselves. Undo and redo restore the recorded states.
class UndoRedoService {
public:
    virtual ~UndoRedoService() = default;

    // "createTile".
    virtual QCoro::Task<> recordCreateTile(QString boardId, TileEntity tile) = 0;
    // "updateTile".
    virtual QCoro::Task<> recordUpdateTile(QString boardId, TileEntity oldTile, TileEntity newTile) = 0;
    // "deleteTile".
    virtual QCoro::Task<> recordDeleteTile(QString boardId, TileEntity tile) = 0;
    // "deleteTiles"; nothing for an empty list.
    virtual QCoro::Task<> recordDeleteTiles(QString boardId, std::vector<TileEntity> tiles) = 0;
    // "moveTiles", also for empty lists.
    virtual QCoro::Task<> recordMoveTiles(QString boardId, std::vector<TileEntity> tilesBefore,
                                          std::vector<TileEntity> tilesAfter) = 0;
    // "updateBoard".
    virtual QCoro::Task<> recordBoardUpdate(QString boardId, BoardEntity boardBefore, BoardEntity boardAfter) = 0;
    // "multiAdd"; nothing when both tile lists are empty.
    virtual QCoro::Task<> recordMultiAdd(QString boardId, std::optional<BoardEntity> boardAfter,
                                         std::optional<BoardEntity> boardBefore, std::vector<TileEntity> addedTiles,
                                         std::vector<TileEntity> deletedTiles) = 0;
    // "aiBulkEdit": AI-driven changes of many rows, also one that stopped halfway. The boards
    // the edit created are deleted by its undo and revived by its redo.
    virtual QCoro::Task<> recordAiBulkEdit(QString boardId, std::vector<TileEntity> tilesBefore,
                                           std::vector<TileEntity> tilesAfter, std::optional<BoardEntity> boardAfter,
                                           std::optional<BoardEntity> boardBefore,
                                           std::vector<QString> createdBoardIds) = 0;

    // Store-and-record: the editor's change written through the tile rules (catalogue ids made
    // canonical, stamps, the boards whose tiles change stamped) together with its one entry, in
    // one transaction: after it both are stored or neither is. The entry holds the tiles as
    // stored. Throws when the store fails.
    // "createTile": inserts the tile.
    virtual QCoro::Task<> storeCreateTile(QString boardId, TileEntity tile) = 0;
    // "updateTile": writes `newTile` whole by id.
    virtual QCoro::Task<> storeUpdateTile(QString boardId, TileEntity oldTile, TileEntity newTile) = 0;
    // "deleteTile": soft-deletes the tile.
    virtual QCoro::Task<> storeDeleteTile(QString boardId, TileEntity tile) = 0;
    // "deleteTiles": soft-deletes the tiles; nothing at all for an empty list.
    virtual QCoro::Task<> storeDeleteTiles(QString boardId, std::vector<TileEntity> tiles) = 0;
    // "moveTiles": writes every tile of `tilesAfter` whole by id (moves, resizes and any other
    // field); `tilesBefore` are the same tiles as they were.
    virtual QCoro::Task<> storeMoveTiles(QString boardId, std::vector<TileEntity> tilesBefore,
                                         std::vector<TileEntity> tilesAfter) = 0;

    // "aiBulkEdit": writes every tile of `tilesAfter` whole by id and, when given, `boardAfter`
    // (every column but the sync mode); `tilesBefore` and `boardBefore` are the same rows as they
    // were. The entry records no created boards.
    virtual QCoro::Task<> storeAiBulkEdit(QString boardId, std::vector<TileEntity> tilesBefore,
                                          std::vector<TileEntity> tilesAfter, std::optional<BoardEntity> boardBefore,
                                          std::optional<BoardEntity> boardAfter) = 0;

    // "multiAdd": in one unit of work writes `boardAfter` when given (every column but the sync
    // mode; a new grid size), soft-deletes every tile of `idsToDelete` (also an id without a live
    // tile) and inserts `addedTiles`; `boardBefore` is the board as it was. The entry holds the
    // deleted tiles that were live and the added tiles as stored; without either there is no
    // entry. Answers how many of the ids had a live tile. Throws when the store fails;
    // then nothing of it is stored.
    virtual QCoro::Task<int> storeMultiAdd(QString boardId, std::optional<BoardEntity> boardBefore,
                                           std::optional<BoardEntity> boardAfter, std::vector<TileEntity> addedTiles,
                                           std::vector<QString> idsToDelete) = 0;

    // The change of one board setting, computed from the board as stored when the write runs
    // (on the database worker: it must only compute, never touch UI objects).
    using BoardUpdate = std::function<BoardEntityChanges(const BoardEntity &stored)>;
    // "updateBoard": in one unit of work reads the live board, applies `update` to it, writes
    // only the fields that changed and the board's updated_at (never sync_mode), and records the
    // entry with the board before and after. False, storing nothing, when the board is missing
    // or deleted. Throws when the store fails; then neither the board nor the entry is stored.
    virtual QCoro::Task<bool> storeBoardUpdate(QString boardId, BoardUpdate update) = 0;

    // Restores the state before the board's newest applied entry; false when another undo or
    // redo (of any board) runs or there is nothing to undo.
    virtual QCoro::Task<bool> undo(QString boardId) = 0;
    // Restores the state after the board's oldest unapplied entry; false when another undo or
    // redo runs or there is nothing to redo.
    virtual QCoro::Task<bool> redo(QString boardId) = 0;

    // The board's state now and after every change of its history.
    virtual Stream<UndoRedoState> watchUndoRedoState(const QString &boardId) = 0;
};

} // namespace kivoru
