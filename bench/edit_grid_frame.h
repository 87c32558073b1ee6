#pragma once

// The board editor's grid of a 12 x 10 board of 120 tiles with pictures and labels, painted into
// a QImage of the window's size: shared by the benchmarks that measure against its frames.

#include "platform/app_directories.h"
#include "presentation/board_edit/edit_tile_grid.h"
#include "presentation/tiles/tile_picture_cache.h"
#include "presentation/tiles/tile_picture_lookup.h"

#include <QDir>
#include <QImage>

#include <memory>
#include <vector>

namespace kivoru {

inline constexpr int kEditColumns = 12;
inline constexpr int kEditRows = 10;
inline constexpr QSize kEditWindow(1280, 800);
inline constexpr Argb kEditPage = 0xFFFAF8F5;

// A full board of `columns` x `rows` tiles.
inline std::vector<TileEntityPtr> editBoardTilesOf(int columns, int rows)
{
    {
        std::vector<TileEntityPtr> made;
        const QStringList files = QDir(assetsDirectory() + QStringLiteral("/images/kivoru"))
                                      .entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
        const QStringList words = {QStringLiteral("שָׁלוֹם"),         QStringLiteral("אני רוצה"),  QStringLiteral("مرحبا"),
                                   QStringLiteral("Good morning"), QStringLiteral("לִשְׁתּוֹת מַיִם"), QStringLiteral("كتاب"),
                                   QStringLiteral("play"),         QStringLiteral("אוכל")};
        const WordCategory categories[] = {WordCategory::noun, WordCategory::verb, WordCategory::adjective,
                                           WordCategory::rainbow};
        for (int i = 0; i < columns * rows; ++i)
            made.push_back(std::make_shared<const TileEntity>(
                TileEntity{.id = QString::number(i),
                           .boardId = QStringLiteral("b"),
                           .wordHebrew = words.at(i % words.size()),
                           .wordCategory = categories[i % 4],
                           .imageSource = ImageSource::custom,
                           .imagePath = QStringLiteral("assets/images/kivoru/") + files.at((i * 7) % files.size()),
                           .gridColumn = i % columns,
                           .gridRow = i / columns,
                           .createdAt = DateTime::fromSecondsSinceEpoch(1),
                           .updatedAt = DateTime::fromSecondsSinceEpoch(1)}));
        return made;
    }
}

inline const std::vector<TileEntityPtr> &editBoardTiles()
{
    static const std::vector<TileEntityPtr> tiles = editBoardTilesOf(kEditColumns, kEditRows);
    return tiles;
}

// Pictures decoded on the spot from `cache`, as a picture source hands out what it loaded.
inline TilePictureLookup editCachePictures(TilePictureCache &cache)
{
    return {.renderable = [](const TileEntity &) { return true; },
            .picture =
                [&cache](const TileEntity &tile, QSize box) {
                    TilePicture picture;
                    picture.kind = TilePictureKind::picture;
                    picture.image = cache.pictureNow({PictureOrigin::asset, tile.imagePath}, box).image;
                    return picture;
                }};
}

// The grid of the 12 x 10 board, or of a full board of the given size.
inline std::unique_ptr<EditTileGrid> makeEditGrid(TilePictureCache &cache, int columns = kEditColumns,
                                                  int rows = kEditRows)
{
    auto grid = std::make_unique<EditTileGrid>();
    grid->setLayoutDirection(Qt::RightToLeft);
    grid->resize(kEditWindow);
    grid->setPictureLookup(editCachePictures(cache));
    grid->setInputs(
        {.tiles = columns == kEditColumns && rows == kEditRows ? editBoardTiles() : editBoardTilesOf(columns, rows),
         .gridColumns = columns,
         .gridRows = rows,
         .visibleColumns = columns,
         .corePackColumns = 2,
         .backgroundColor = kEditPage});
    return grid;
}

inline QImage editFrameImage()
{
    QImage image(kEditWindow, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xFA, 0xF8, 0xF5));
    return image;
}

} // namespace kivoru
