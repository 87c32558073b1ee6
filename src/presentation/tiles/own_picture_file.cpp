#include "presentation/tiles/own_picture_file.h"

#include "platform/app_directories.h"

#include <QDir>

namespace kivoru {

std::optional<QString> ownPictureFile(const QString &imagePath)
{
    if (imagePath.isEmpty())
        return std::nullopt;
    const QString base = QDir::cleanPath(appDataDirectory());
    const QString joined =
        QDir::cleanPath(QDir::isAbsolutePath(imagePath) ? imagePath : base + QLatin1Char('/') + imagePath);
    if (!joined.startsWith(base + QLatin1Char('/')))
        return std::nullopt;
    return joined;
}

std::optional<PictureKey> ownPictureKey(const TileEntity &tile)
{
    const std::optional<QString> file = ownPictureFile(tile.imagePath);
    if (!file)
        return std::nullopt;
    return PictureKey{PictureOrigin::file, *file};
}

} // namespace kivoru
