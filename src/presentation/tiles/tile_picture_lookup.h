#pragma once

// How a view of tiles finds its pictures without knowing where they come from: the grid, the
// dynamic-row band and the reading line tell what they show and only look pictures up while
// painting.

#include "domain/tile_entity.h"
#include "presentation/tiles/tile_animation.h"
#include "presentation/tiles/tile_painter.h"
#include "presentation/tiles/tile_picture_source.h"

#include <QRectF>
#include <QSize>

#include <functional>

namespace kivoru {

// Where the grid and the reading line get their pictures: whether a tile lays out a picture, the
// notice that a tile is shown in a box of device pixels, and the picture for that box. Hosts
// resolve catalogue keys, media paths and web pictures (TilePictureSource); a view tells what it
// shows when its tiles or boxes change, only looks pictures up while painting, and repaints a
// tile when told it changed.
struct TilePictureLookup {
    std::function<bool(const TileEntity &)> renderable;
    std::function<TilePicture(const TileEntity &, QSize devicePixels)> picture;
    std::function<void(const TileEntity &, QSize devicePixels)> show;

    // Without a rule: a tile with a path or a catalogue key lays out a picture.
    bool isRenderable(const TileEntity &tile) const;
    // Without a source: nothing yet (the cell shows its layout without pixels).
    TilePicture pictureFor(const TileEntity &tile, QSize devicePixels) const;
    // Starts loading the tile's picture for the box (without a source: nothing).
    void showAt(const TileEntity &tile, QSize devicePixels) const;
};

// A lookup over a picture source for pictures shown in `context`; `renderable` is the
// renderable-picture rule (hasRenderableImage with the container's inputs).
TilePictureLookup pictureLookupFrom(TilePictureSource &source, TileAnimationContext context,
                                    std::function<bool(const TileEntity &)> renderable);

// The picture of a tile drawn in `cell` (device pixel ratio `dpr`): only looks it up, so
// painting starts nothing.
ResolvedTilePicture lookUpCellPicture(const TilePictureLookup &lookup, const TileEntity &tile, const QRectF &cell,
                                      const TilePaintStyle &style, double dpr);
// Tells the source the box the tile's picture takes in `cell`, when the cell's tile or size
// changes.
void showCellPicture(const TilePictureLookup &lookup, const TileEntity &tile, const QRectF &cell,
                     const TilePaintStyle &style, double dpr);

} // namespace kivoru
