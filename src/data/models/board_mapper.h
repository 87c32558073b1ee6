#pragma once

// Conversions between stored board rows and board entities. Pure: no input or output, and they
// cannot fail; a stored name that is not recognised reads as its enumeration's fallback.

#include "data/database/tables.h"
#include "domain/board_entity.h"

namespace kivoru {

// Row to entity.
struct BoardMapper {
    // Every field is taken unchanged except the enumerations, which are looked up by name.
    static BoardEntity toEntity(const Board &row);
};

// Entity to partial-update record.
struct BoardEntityMapper {
    // Every column present (absent fields as NULL, enumerations by name), so that an update
    // with it rewrites the whole row; only rowid is left out.
    static BoardsCompanion toCompanion(const BoardEntity &entity);
};

} // namespace kivoru
