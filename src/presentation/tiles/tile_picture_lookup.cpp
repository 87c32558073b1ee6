/*
 * Connects a view of tiles to its pictures through three replaceable functions, with a default for
 * each one that is unset. showCellPicture announces the box a cell needs and lookUpCellPicture
 * reads it back when painting. Both get the box from the same tilePictureBoxSize call, so the size
 * looked up matches the size announced as long as cell, style and dpr are the same.
 */
#include "presentation/tiles/tile_picture_lookup.h"

#include <QPointer>

namespace kivoru {

ResolvedTilePicture lookUpCellPicture(const TilePictureLookup &lookup, const TileEntity &tile, const QRectF &cell,
                                      const TilePaintStyle &style, double dpr)
{
    ResolvedTilePicture resolved;
    resolved.renderable = lookup.isRenderable(tile);
    const QSize box = tilePictureBoxSize(cell, tile, resolved.renderable, style, dpr);
    // An empty box asks for nothing, but renderable is already set, so the result still tells
    // whether the tile lays out a picture.
    if (!box.isEmpty())
        resolved.picture = lookup.pictureFor(tile, box);
    return resolved;
}

void showCellPicture(const TilePictureLookup &lookup, const TileEntity &tile, const QRectF &cell,
                     const TilePaintStyle &style, double dpr)
{
    const QSize box = tilePictureBoxSize(cell, tile, lookup.isRenderable(tile), style, dpr);
    if (!box.isEmpty())
        lookup.showAt(tile, box);
}

bool TilePictureLookup::isRenderable(const TileEntity &tile) const
{
    if (renderable)
        return renderable(tile);
    return !tile.imagePath.isEmpty() || tile.imageSource == ImageSource::arasaac;
}

TilePicture TilePictureLookup::pictureFor(const TileEntity &tile, QSize devicePixels) const
{
    if (picture)
        return picture(tile, devicePixels);
    return {};
}

void TilePictureLookup::showAt(const TileEntity &tile, QSize devicePixels) const
{
    if (show)
        show(tile, devicePixels);
}

TilePictureLookup pictureLookupFrom(TilePictureSource &source, TileAnimationContext context,
                                    std::function<bool(const TileEntity &)> renderable)
{
    // The functions can outlive the source. The QPointer turns null when the source is destroyed;
    // a lookup then gives a default TilePicture and show does nothing.
    QPointer<TilePictureSource> guarded(&source);
    return {.renderable = std::move(renderable),
            .picture = [guarded,
                        context](const TileEntity &tile,
                                 QSize box) { return guarded ? guarded->picture(tile, box, context) : TilePicture{}; },
            .show =
                [guarded, context](const TileEntity &tile, QSize box) {
                    if (guarded)
                        guarded->show(tile, box, context);
                }};
}

} // namespace kivoru
