#pragma once

// The one tile painter: draws a tile (fill, shadow, border, picture, label, pin marker, pressed
// ring) into a QPainter at a rectangle. Stateless apart from process-wide caches of work that
// does not change from frame to frame (fitted label sizes, scaled pictures and their
// high-contrast treatment, box shadows). Used by WordTile, the board grid, the reading line's
// chips, the board previews and the editors. Interface thread only.

#include "core/theme/app_palette.h"
#include "core/theme/argb.h"
#include "domain/colors/category_colors.h"
#include "domain/enums.h"
#include "domain/tile_entity.h"
#include "presentation/tiles/tile_picture_source.h"
#include "presentation/tiles/tile_shapes.h"

#include <QColor>
#include <QFont>
#include <QGradientStops>
#include <QImage>
#include <QRectF>
#include <QRgb>
#include <QString>

#include <optional>

class QPainter;
class QWidget;

namespace kivoru {

struct UserSettings;

// The label rule: at most 30 UTF-16 units; longer than 10 units, a space met after 10 or more
// units on the current line becomes a line break.
QString formatTileLabel(const QString &text);

// Everything besides the tile that decides how it looks. Hosts build one when the settings,
// the board defaults or the screen class change, and share it between all their tiles.
struct TilePaintStyle {
    bool highContrast = false;
    bool adultMode = false;
    TileStyle tileStyle = TileStyle::kivoru;
    // 0.6 on phone-class screens, else 1.0: borders, insets and gaps scale with it.
    double densityScale = 1.0;
    bool isPhone = false;
    // The pictogram scale of the settings (or the host's override); 1.0 before the settings load.
    double pictogramScale = 1.0;
    // The board's defaults for tiles without their own.
    double defaultTextScale = 1.0;
    double defaultImageScale = 1.0;
    TileDisplayMode defaultDisplayMode = TileDisplayMode::pictureAndWord;
    // Edit mode: dashed borders, no pressed ring.
    bool editMode = false;
    // The layout direction of the host: the pin marker sits at its end edge.
    Qt::LayoutDirection layoutDirection = Qt::LeftToRight;
    // The pressed ring's colour: the palette's accent.
    Argb ringColor = kLightPalette.accent;
    // The look of a board's miniature (home previews): flat colours from the colour resolver
    // (adult mode without high contrast: the border colour at alpha 56 over the background),
    // outlines of 0.5 (1.5 in that adult look), corner radius 3 (square: none), no shadow,
    // pin, camera or placeholder picture, the density scale ignored. A picture takes the
    // content less 1 on every side; with a word above it, the word's band is 0.3 of the
    // content's height and the word fills the text scale (0.3 to 1) of it; a word alone fills
    // 0.7 × the text scale (0.3 to 1) of the content. The picture scale is not limited.
    // Folder tiles get only their content, inset 2 at the sides, 0.18 of the height at the top
    // and 1 at the bottom: the host draws the small folder under it.
    bool miniature = false;

    // The settings' look (null record: the fallbacks) with the screen class of `context`
    // (null: a large screen); the board defaults stay at their defaults.
    static TilePaintStyle fromSettings(const UserSettings *settings, const QWidget *context = nullptr);

    friend bool operator==(const TilePaintStyle &, const TilePaintStyle &) = default;
};

// What changes while a tile is touched.
struct TilePaintState {
    // The pressed ring shows (use mode only).
    bool pressed = false;
    // The press animation's scale about the cell's centre (1.0 at rest, 0.95 pressed); the ring
    // does not shrink with it.
    double pressScale = 1.0;
};

// The picture that the host resolved for a tile: the renderable-picture rule's answer
// (hasRenderableImage of tile_renderable.h, which decides only the layout) and what TilePictureSource gives for
// the picture box (ask it for tilePictureBoxSize(), so no scaling happens while painting).
struct ResolvedTilePicture {
    bool renderable = false;
    TilePicture picture;
};

// The colours and border of a tile under a style, before any density scaling.
struct TileColors {
    // The fill: one stop for a plain fill, else a vertical gradient top to bottom.
    TileFill fill;
    QColor border;
    // Border width before it is multiplied by the density scale.
    double borderWidth = 2;
    // The label next to a picture.
    QColor label;
    // The label of a text-only tile.
    QColor textOnlyLabel;
    // The camera icon (category colours before the simple-style replacement).
    QColor cameraIcon;
    // The category colours in use (after the simple-style replacement when it applies).
    CategoryColorSet category;
};
TileColors tileColorsFor(const TileEntity &tile, const TilePaintStyle &style);

// A darker shade of a tile colour: in HSL, saturation × 1.25 and lightness × 0.72, capped.
QColor _shadeOf(const QColor &color);

enum class TileContentKind { textOnly, pictureOnly, labelAndPicture };

// Where the parts of a tile go inside its cell (all in the cell's coordinates).
struct TileLayout {
    // The filled box: the cell, or for a circle the centred square of the shorter side.
    QRectF box;
    double cornerRadius = 0;
    double borderWidth = 0;
    // The content box (inset by 4 × density, or the folder's inset).
    QRectF content;
    TileContentKind kind = TileContentKind::textOnly;
    // The box the label is fitted into (empty without a label).
    QRectF labelBox;
    // The picture's viewport (empty without a picture) and where a scaled picture is anchored:
    // the top centre next to a label, the centre alone.
    QRectF pictureViewport;
    bool pictureTopAligned = false;
    // Text and picture scales after their limits.
    double textScale = 1;
    double pictureScale = 1;
};
TileLayout tileLayoutFor(const QRectF &cell, const TileEntity &tile, bool pictureRenderable,
                         const TilePaintStyle &style);
// The box (device pixels) to ask TilePictureSource::picture() for: the picture viewport scaled
// by the picture scale. Empty when the tile shows no picture.
QSize tilePictureBoxSize(const QRectF &cell, const TileEntity &tile, bool pictureRenderable,
                         const TilePaintStyle &style, double devicePixelRatio = 1.0);

// The font the labels are drawn in: the application's families (appFontFamilies), bold.
QFont tileLabelFont(double pixelSize = 200);
// The pixel size (at most 200) at which the formatted label fits `box`.
double fittedLabelSize(const QString &formattedLabel, const QSizeF &box);

// Draws the tile into `cell`. The painter's state is restored afterwards.
void paintTile(QPainter &painter, const QRectF &cell, const TileEntity &tile, const ResolvedTilePicture &picture,
               const TilePaintStyle &style, const TilePaintState &state = {});

// The picture as the high-contrast look draws it, fitted to `size` device pixels: a white
// halo 3 logical pixels wide around it, the picture on top through the saturation and then
// the contrast matrix. The image is larger than `size` by highContrastHaloMargin() on every
// side. Made once per picture, size and pixel ratio and kept in a bounded cache.
QImage highContrastPicture(const QImage &picture, const QSize &size, double devicePixelRatio = 1.0);
int highContrastHaloMargin(double devicePixelRatio);
// One pixel through the two colour matrices (channels 0..255, not premultiplied).
QRgb highContrastPixel(QRgb pixel);

// Whether the tile shows a camera icon as its picture: action openCamera, empty path.
bool showsCameraIcon(const TileEntity &tile);

// Drops the painter's caches (tests, memory pressure).
void clearTilePainterCaches();

} // namespace kivoru
