#pragma once

// One entry of a board's edit history, described before it is stored: its action type, its
// stored (Hebrew) label and both snapshots. The factories make the eight kinds of entry the
// editor records; those that may record nothing give none then.

#include "data/database/undo_dao.h"
#include "domain/models/undo_snapshot.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kivoru {

struct UndoRecord {
    QString boardId;
    QString actionType;
    QString actionLabel;
    UndoSnapshot before;
    UndoSnapshot after;

    // The row to insert under the number it is given: a new UUID and the local time now,
    // both made here.
    UndoEntryBuilder builder() const;

    static UndoRecord createTile(QString boardId, TileEntity tile);
    static UndoRecord updateTile(QString boardId, TileEntity oldTile, TileEntity newTile);
    static UndoRecord deleteTile(QString boardId, TileEntity tile);
    // None for an empty list.
    static std::optional<UndoRecord> deleteTiles(QString boardId, std::vector<TileEntity> tiles);
    // Also for empty lists.
    static UndoRecord moveTiles(QString boardId, std::vector<TileEntity> tilesBefore,
                                std::vector<TileEntity> tilesAfter);
    static UndoRecord updateBoard(QString boardId, BoardEntity boardBefore, BoardEntity boardAfter);
    // None when both tile lists are empty.
    static std::optional<UndoRecord> multiAdd(QString boardId, std::optional<BoardEntity> boardAfter,
                                              std::optional<BoardEntity> boardBefore,
                                              std::vector<TileEntity> addedTiles, std::vector<TileEntity> deletedTiles);
    static UndoRecord aiBulkEdit(QString boardId, std::vector<TileEntity> tilesBefore,
                                 std::vector<TileEntity> tilesAfter, std::optional<BoardEntity> boardAfter,
                                 std::optional<BoardEntity> boardBefore, std::vector<QString> createdBoardIds);
};

} // namespace kivoru
