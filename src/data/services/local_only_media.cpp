/*
 * Recognises paths in the local-only photo folder and blanks them in a copy of the tile.
 */
#include "data/services/local_only_media.h"

namespace kivoru {

bool isLocalOnlyMediaPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    // With the slashes unified, "C:\x\media\local_only\7\a.jpg" matches;
    // "mymedia/local_only/7/a.jpg" does not, as "media" must begin a segment.
    QString normalised = path;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return normalised.startsWith(QLatin1String("media/local_only/")) ||
           normalised.contains(QLatin1String("/media/local_only/"));
}

TileEntity stripLocalOnlyMedia(TileEntity tile)
{
    if (isLocalOnlyMediaPath(tile.imagePath))
        tile.imagePath.clear();
    return tile;
}

} // namespace kivoru
