#pragma once

#include "domain/tile_entity.h"

#include <QString>

namespace kivoru {

// The text spoken for a tile: the text held in soundPath for a custom sound that has one, else
// the word; either in its vowel-marked form when the tile's nikudText belongs to it.
QString spokenTextOf(const TileEntity &tile);

} // namespace kivoru
