#pragma once

// The miniature of a board on home cards, folder cards and the board rows of the selection
// sheets: the board's background, the core-pack band and every tile at its grid place with its
// colours, shape, picture and word, scaled into whatever rectangle the host gives it. The
// layout is a pure function of the board, its tiles, the look and the size; the tiles are drawn
// by the shared tile painter in its miniature look.

#include "domain/board_entity.h"
#include "domain/enums.h"
#include "domain/tile_entity.h"
#include "presentation/tiles/tile_painter.h"
#include "presentation/tiles/tile_picture_lookup.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

class QPainter;

namespace kivoru {

// The shipped mascot at `side` logical pixels, made once per size and ratio; transparent when
// the picture cannot be read.
QImage mascotImage(double side, double dpr);

class ProviderContainer;

// What a preview has of its board's tiles.
struct BoardPreviewTiles {
    enum class Status { loading, failed, loaded };
    Status status = Status::loading;
    std::vector<TileEntityPtr> tiles;

    static BoardPreviewTiles loadedWith(std::vector<TileEntityPtr> tiles) { return {Status::loaded, std::move(tiles)}; }
};

// The settings a preview follows. `plain` draws the tiles as coloured shapes without picture
// or word.
struct BoardPreviewLook {
    bool highContrast = false;
    bool adultMode = false;
    TileStyle tileStyle = TileStyle::kivoru;
    double pictogramScale = 1;
    double tileSpacingScale = 1;
    bool plain = false;

    // The look of the container's settings (1 for both scales while they load).
    static BoardPreviewLook from(ProviderContainer &container, bool plain = false);
    friend bool operator==(const BoardPreviewLook &, const BoardPreviewLook &) = default;
};

// One tile of the mini grid: its index in the tile list and its place in the preview.
struct BoardPreviewTileBox {
    std::size_t index = 0;
    QRectF cell;
};

// Where everything of a preview of a given size goes, in the preview's own coordinates (0, 0
// at its top left).
struct BoardPreviewLayout {
    enum class Content { loading, failed, empty, grid };
    Content content = Content::loading;
    // Black in high contrast, else the board's background colour, else 0xFFF0F0F0.
    QColor background;
    // The progress ring (16 by 16) or the mascot (40 by 40 on a failure, 80 by 80 without
    // tiles), centred; empty for the grid.
    QRectF centreMark;
    int columns = 1;
    int rows = 1;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    double gap = 0;
    double columnWidth = 0;
    double rowHeight = 0;
    // The grid area (4 in from every edge): tiles beyond it are cut off there.
    QRectF gridArea;
    // The core-pack band, under the tiles.
    std::optional<QRectF> band;
    // In list order: a later tile covers an earlier one.
    std::vector<BoardPreviewTileBox> tiles;
};

BoardPreviewLayout boardPreviewLayout(const BoardEntity &board, const BoardPreviewTiles &tiles, const QSizeF &size,
                                      const BoardPreviewLook &look);

// Whether a tile has a picture in the miniature: a web picture with an id, an own file, an
// animation's poster or a catalogue picture; none without a path unless it is a catalogue
// picture. Decides the layout only: a picture that fails to load leaves its place empty.
bool hasMiniPicture(const TileEntity &tile);

// The tile painter's style for the tiles of this board's preview.
TilePaintStyle boardPreviewTileStyle(const BoardEntity &board, const BoardPreviewLook &look,
                                     Qt::LayoutDirection direction);

// Draws the preview into `area`; pictures are only looked up.
void paintBoardPreview(QPainter &painter, const QRectF &area, const BoardEntity &board, const BoardPreviewTiles &tiles,
                       const BoardPreviewLook &look, const TilePictureLookup &pictures);

// Tells `pictures` which tiles a preview of `size` shows, at which size in device pixels
// (`dpr`): when the tiles, the size or the look change, so that painting finds them loaded.
void showBoardPreview(const QSizeF &size, const BoardEntity &board, const BoardPreviewTiles &tiles,
                      const BoardPreviewLook &look, const TilePictureLookup &pictures, double dpr);

// The last painted preview of one host, kept while the board value, the tile list, the look,
// the size and the pixel ratio stay the same and no picture of it changed.
class BoardPreviewCache {
public:
    // The preview as an image of `size` at `dpr`: the kept one when nothing it depends on
    // changed, else painted anew.
    QImage image(const BoardEntityPtr &board, const BoardPreviewTiles &tiles, const BoardPreviewLook &look,
                 const QSizeF &size, double dpr, const TilePictureLookup &pictures);
    // A picture of the preview changed: the next image() paints again.
    void invalidate() { m_image = QImage(); }

private:
    BoardEntityPtr m_board;
    BoardPreviewTiles m_tiles;
    BoardPreviewLook m_look;
    QSizeF m_size;
    double m_dpr = 0;
    QImage m_image;
};

} // namespace kivoru
