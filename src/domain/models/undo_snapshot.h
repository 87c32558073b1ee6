#pragma once

// One side (before or after) of an entry of a board's edit history: the touched tiles, the
// board's settings and the boards an edit created, each only when the edit touched it.
//
// JSON text form: one object with up to three keys, in this order: "tiles" (tile objects,
// written whenever the list is there, also empty), "board" (the board object) and
// "createdBoardIds" (ids, written only when there is at least one). Reading takes every key as
// optional; a missing or null key leaves that field absent.

#include "core/json.h"
#include "domain/board_entity.h"
#include "domain/tile_entity.h"

#include <QString>

#include <optional>
#include <vector>

namespace kivoru {

struct UndoSnapshot {
    // An empty list differs from an absent one: its tiles take part in restoring the snapshot
    // (every tile of the other side that is not in it is deleted).
    std::optional<std::vector<TileEntity>> tiles;
    std::optional<BoardEntity> board;
    std::optional<std::vector<QString>> createdBoardIds;

    Json toJson() const;
    QString toJsonString() const;
    // Throws JsonTypeError when the value is not an object or a member has the wrong JSON type,
    // and what the entity readers throw for a bad tile or board.
    static UndoSnapshot fromJson(const Json &object);
    // As fromJson; text that is not JSON throws JsonFormatError.
    static UndoSnapshot fromJsonString(const QString &text);
};

} // namespace kivoru
