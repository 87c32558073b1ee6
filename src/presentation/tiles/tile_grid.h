#pragma once

// The board's tiles area: one canvas that lays out, paints and hit-tests every cell of the
// board's grid (with the core-pack area under them), the dynamic-row band above it, sideways
// scrolling one column at a time through two arrow tabs when the board has more columns than
// it shows, and, magnified, a few large cells in a pannable viewport. A tap hands the tile to
// whoever listens (the board screen runs the action); the grid itself edits nothing.

#include "core/theme/app_palette.h"
#include "domain/enums.h"
#include "domain/tile_entity.h"
#include "presentation/tiles/tile_animation.h"
#include "presentation/tiles/tile_grid_layout.h"
#include "presentation/tiles/tile_painter.h"
#include "presentation/tiles/tile_picture_source.h"

#include <QHash>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace kivoru {

class DynamicRowNotifier;
class EdgeFade;
class MagnifiedViewport;
class UiDelay;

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

// The cells of the grid: painted in one pass, hit-tested by rectangle, each repainted alone
// when only its tile changed.
class TileGridCanvas : public QWidget {
    Q_OBJECT
public:
    explicit TileGridCanvas(QWidget *parent = nullptr);
    ~TileGridCanvas() override;

    // New cells (content-box coordinates); only the cells whose tile or place changed repaint,
    // unless `everything` (the look or the core-pack area changed).
    void setCells(std::vector<TileGridCell> cells, std::optional<QRectF> corePackRect, const TilePaintStyle &style,
                  bool everything);
    const std::vector<TileGridCell> &cells() const { return m_cells; }
    // The topmost cell under a point of the canvas, or none.
    const TileGridCell *cellAt(const QPointF &point) const;
    void setPictureLookup(TilePictureLookup lookup);
    // Colours of the core-pack area.
    void setCorePackColours(bool highContrast, Argb divider);
    // Repaints the cells of `tileId` (its picture arrived).
    void repaintTile(const QString &tileId);
    // A horizontal drag scrolls the grid (panned() with each step) instead of pressing a cell.
    void setDragScrolls(bool dragScrolls) { m_dragScrolls = dragScrolls; }
    // Ends a press without a tap (the press became a drag).
    void cancelPress();

signals:
    void tileTapped(const TileEntityPtr &tile);
    void tileLongPressed(const TileEntityPtr &tile);
    // A drag moved by `dx` pixels.
    void panned(double dx);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setPressScale(double scale);
    QRect dirtyRectOf(const QRectF &cell) const;
    // Tells the picture source which tiles the cells show, at which size.
    void showPictures() const;

    std::vector<TileGridCell> m_cells;
    std::optional<QRectF> m_corePack;
    TilePaintStyle m_style;
    TilePictureLookup m_pictures;
    bool m_highContrast = false;
    Argb m_divider = kLightPalette.divider;

    // The pressed cell's tile id, its press animation and the long press.
    QString m_pressedId;
    QPointF m_pressPoint;
    double m_pressScale = 1;
    bool m_longPressed = false;
    bool m_dragScrolls = false;
    bool m_dragging = false;
    QPointF m_lastGlobal;
    QVariantAnimation *m_pressAnimation = nullptr;
    UiDelay *m_longPress = nullptr;
};

// The dynamic-row band: its fill, the "Dynamic row" label while empty, else its tiles in one
// sideways-scrolling row with fades where more lies beyond an edge. The scroll offset is kept
// in the band's holder, so the band on the next board starts where this one stood.
class DynamicRowBandView : public QWidget {
    Q_OBJECT
public:
    explicit DynamicRowBandView(QWidget *parent = nullptr);

    struct Inputs {
        std::vector<TileEntityPtr> tiles;
        Argb fill = DynamicRowBand::defaultFill;
        Argb pageColor = kLightPalette.background;
        bool highContrast = false;
        Argb divider = kLightPalette.divider;
        Argb textPrimary = kLightPalette.textPrimary;
        double inset = 0;
        double gap = 0;
        int cellsAcross = 8;
        bool phone = false;
        TilePaintStyle style;
    };
    void setInputs(Inputs inputs);
    void setPictureLookup(TilePictureLookup lookup);
    // Where the offset is read at start and written on every scroll (may be null).
    void setScrollStore(DynamicRowNotifier *store);

    double offset() const { return m_offset; }
    double maxOffset() const;
    void setOffset(double offset);
    BandStripLayout strip() const;
    // The band cells' rectangles in this widget, in band order.
    std::vector<QRectF> cellRects() const;
    // "Dynamic row" in the interface language.
    QString labelText() const;
    EdgeFade *fade(bool left) const { return left ? m_fadeLeft : m_fadeRight; }
    void repaintTile(const QString &tileId);

signals:
    void tileTapped(const TileEntityPtr &tile);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateFades();
    int tileIndexAt(const QPointF &point) const;
    void showPictures() const;

    Inputs m_in;
    TilePictureLookup m_pictures;
    DynamicRowNotifier *m_store = nullptr;
    double m_offset = 0;
    bool m_attached = false;
    EdgeFade *m_fadeLeft = nullptr;
    EdgeFade *m_fadeRight = nullptr;
    int m_pressedIndex = -1;
    QPointF m_pressPoint;
    double m_pressOffset = 0;
    bool m_dragging = false;
};

// One arrow tab at a side edge of a scrolling grid: press to step one column, hold to repeat
// (after 350 ms, then every 300 ms) until released or the step fails; fades in and out.
class ScrollIndicator : public QWidget {
    Q_OBJECT
public:
    // `revealsLeft`: the arrow at the left edge, chevron pointing left.
    ScrollIndicator(bool revealsLeft, QWidget *parent = nullptr);
    ~ScrollIndicator() override;

    bool revealsLeft() const { return m_revealsLeft; }
    void setStep(std::function<bool()> step) { m_step = std::move(step); }
    void setAppearance(Argb pageColor, double margin, bool phone, bool highContrast);
    // Fades in or out over 150 ms; a hidden arrow lets the pointer through.
    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    double opacity() const { return m_opacity; }
    bool isPressed() const { return m_pressed; }
    bool isHovered() const { return m_hovered; }
    bool isRepeating() const;
    double tabWidth() const { return m_tabWidth; }
    ScrollIndicatorGeometry geometryNow() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setPressed(bool pressed);
    void startRepeat();
    void stopRepeat();
    void tick();

    bool m_revealsLeft;
    std::function<bool()> m_step;
    Argb m_pageColor = kLightPalette.background;
    double m_margin = 8;
    bool m_phone = false;
    bool m_highContrast = false;
    bool m_shown = false;
    double m_opacity = 0;
    bool m_pressed = false;
    bool m_hovered = false;
    double m_tabWidth = 0;
    QVariantAnimation *m_fade = nullptr;
    QVariantAnimation *m_widthAnimation = nullptr;
    UiDelay *m_repeat = nullptr;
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
