/*
 * Works out the text spoken for a tile: custom sound with missing or empty text falls back to the
 * word.
 */
#include "domain/tile_speech.h"

#include "core/utils/spoken_text.h"

namespace kivoru {

QString spokenTextOf(const TileEntity &tile)
{
    const bool customText = tile.soundSource == SoundSource::custom && tile.soundPath && !tile.soundPath->isEmpty();
    const QString &base = customText ? *tile.soundPath : tile.wordHebrew;
    return vocalizedOrPlain(tile.nikudText, base);
}

} // namespace kivoru
