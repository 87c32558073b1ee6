#pragma once

// The board's tiles area: one canvas that lays out, paints and hit-tests every cell of the
// board's grid (with the core-pack area under them), the dynamic-row band above it, sideways
// scrolling one column at a time through two arrow tabs when the board has more columns than
// it shows, and, magnified, a few large cells in a pannable viewport. A tap hands the tile to
// whoever listens (the board screen runs the action); the grid itself edits nothing.

#include "core/theme/app_palette.h"
#include "domain/enums.h"
#include "domain/tile_entity.h"
#include "presentation/tiles/dynamic_row_band_view.h"
#include "presentation/tiles/scroll_indicator.h"
#include "presentation/tiles/tile_animation.h"
#include "presentation/tiles/tile_grid_canvas.h"
#include "presentation/tiles/tile_grid_layout.h"
#include "presentation/tiles/tile_painter.h"
#include "presentation/tiles/tile_picture_lookup.h"
#include "presentation/tiles/tile_picture_source.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace kivoru {

class DynamicRowNotifier;
class MagnifiedViewport;

// Everything the board screen gives the grid on every build.
struct TileGridInputs {
    std::vector<TileEntityPtr> tiles;
    int gridColumns = 1;
    int gridRows = 1;
    int visibleColumns = 0;
    int corePackColumns = 0;
    bool bandShown = false;
    std::vector<TileEntityPtr> bandTiles;
    std::optional<int> hostRows;
    std::optional<QString> bandColor;
    Argb pageColor = kLightPalette.background;
    double defaultTextScale = 1;
    double defaultImageScale = 1;
    TileDisplayMode displayMode = TileDisplayMode::pictureAndWord;
    bool magnified = false;
    // The user's look: high contrast, adult mode, tile style, pictogram scale, ring colour.
    // The grid fills in the screen class, the board defaults and the direction itself.
    TilePaintStyle look;
    double tileSpacingScale = 1;
};

class TileGrid : public QWidget {
    Q_OBJECT
public:
    explicit TileGrid(QWidget *parent = nullptr);
    ~TileGrid() override;

    // Lays the grid out afresh; cells whose tile did not change are not repainted.
    void setInputs(TileGridInputs inputs);
    const TileGridInputs &inputs() const { return m_in; }
    void setPictureLookup(TilePictureLookup lookup);
    // Pictures from `source`, each cell repainted alone when its picture changes.
    void setPictureSource(TilePictureSource *source, std::function<bool(const TileEntity &)> renderable);
    void setBandScrollStore(DynamicRowNotifier *store);
    // Repaints the cells showing this tile (its picture arrived).
    void repaintTile(const QString &tileId);

    const TileGridLayout &layoutNow() const { return m_layout; }
    TileGridCanvas *canvas() const { return m_canvas; }
    DynamicRowBandView *band() const { return m_band; }
    ScrollIndicator *arrow(bool left) const { return left ? m_leftArrow : m_rightArrow; }
    MagnifiedViewport *magnifiedViewport() const { return m_magnified; }

    // The sideways scroll (scrollable boards only): offset 0 shows the start edge.
    double scrollOffset() const { return m_offset; }
    double maxScrollOffset() const;
    // Where a running scroll animation ends, else the offset.
    double scrollTarget() const;
    // One column toward the edge the arrow reveals, animated over 200 ms; false when it did
    // not move (at the end, or nothing scrolls).
    bool scrollByOneColumn(bool revealsLeftEdge);
    void jumpTo(double offset);

    // The tile under a point of this widget, or none.
    TileEntityPtr tileAt(const QPointF &point) const;
    // The rectangle of a grid cell in this widget's coordinates.
    std::optional<QRectF> cellRectInGrid(const QString &tileId) const;

signals:
    void tileTapped(const TileEntityPtr &tile);
    void tileLongPressed(const TileEntityPtr &tile);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout(bool everything);
    void placeCanvas();
    void updateArrows();
    TilePaintStyle cellStyle() const;
    void setOffset(double offset);

    TileGridInputs m_in;
    TileGridLayout m_layout;
    TilePictureLookup m_pictures;
    QWidget *m_viewport = nullptr;
    TileGridCanvas *m_canvas = nullptr;
    DynamicRowBandView *m_band = nullptr;
    ScrollIndicator *m_leftArrow = nullptr;
    ScrollIndicator *m_rightArrow = nullptr;
    MagnifiedViewport *m_magnified = nullptr;
    QPointer<TilePictureSource> m_source;
    QMetaObject::Connection m_sourceConnection;
    DynamicRowNotifier *m_bandStore = nullptr;
    double m_offset = 0;
    bool m_wasScrollable = false;
    QVariantAnimation *m_scrollAnimation = nullptr;
    double m_scrollTarget = 0;
    std::optional<TilePaintStyle> m_lastStyle;
};

} // namespace kivoru
