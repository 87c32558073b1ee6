#pragma once

// Conversions between stored tile rows and tile entities. Pure: no input or output, and they
// cannot fail; a stored name that is not recognised reads as its enumeration's fallback.

#include "data/database/tables.h"
#include "domain/tile_entity.h"

namespace kivoru {

// Row to entity.
struct TileMapper {
    // Every field is taken unchanged except the enumerations, which are looked up by name; a
    // NULL shape or display mode stays absent.
    static TileEntity toEntity(const Tile &row);

    // The stored word category. Unlike the lenient parser used for received JSON, letter case
    // counts here: the names this program writes are exact, so only they and the few legacy
    // names are recognised; anything else is a function word.
    static WordCategory parseWordCategory(const QString &stored);
};

// Entity to partial-update record.
struct TileEntityMapper {
    // Every column present (absent fields as NULL, enumerations by name); only rowid is left
    // out.
    static TilesCompanion toCompanion(const TileEntity &entity);
};

} // namespace kivoru
