#include "presentation/tiles/own_picture_file.h"

#include "data/services/media_storage_service.h"

#include <QSet>

namespace kivoru {

namespace {

// Paths already refused, with the data directory they were refused in: a path is looked up on
// every paint, and its refusal is logged once.
QSet<QString> &refusedOwnPictures()
{
    static QSet<QString> refused;
    return refused;
}

} // namespace

std::optional<QString> ownPictureFile(const QString &imagePath)
{
    // Before media storage is set up there is no media folder to read from.
    if (imagePath.trimmed().isEmpty() || !MediaStorageService::isInitialized())
        return std::nullopt;
    const QString base = MediaStorageService::basePath();
    const QString refusal = base + QLatin1Char('\n') + imagePath;
    if (refusedOwnPictures().contains(refusal))
        return std::nullopt;
    // The path may name what a person made: it stays out of the log line.
    const QString file = MediaStorageService::resolveMediaPath(imagePath, MediaStorageService::ReferenceInLog::hidden);
    if (file.isEmpty()) {
        refusedOwnPictures().insert(refusal);
        return std::nullopt;
    }
    // Addresses and web picture references pass through resolution unchanged: not a file here.
    if (!file.startsWith(base + QLatin1Char('/')))
        return std::nullopt;
    return file;
}

std::optional<PictureKey> ownPictureKey(const TileEntity &tile)
{
    const std::optional<QString> file = ownPictureFile(tile.imagePath);
    if (!file)
        return std::nullopt;
    return PictureKey{PictureOrigin::file, *file};
}

} // namespace kivoru
