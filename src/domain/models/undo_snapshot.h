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
#include <string_view>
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
    // As fromJsonString, from the UTF-8 text as stored.
    static UndoSnapshot fromJsonUtf8(std::string_view text);
    // Which rows a snapshot covers, read from its UTF-8 text without building its values: the
    // tiles of its list with only their ids and the created board ids (the board is left out).
    // Throws as fromJsonUtf8 for text that is not a snapshot, a tile that is not an object or
    // has no text id, and a created id that is not a text.
    static UndoSnapshot coverageFromJsonUtf8(std::string_view text);
};

} // namespace kivoru
