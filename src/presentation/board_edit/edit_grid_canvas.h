#pragma once

// The board editor's grid stack on one canvas: the core-pack shading, a plus cell on every free
// cell and the tiles in edit mode, painted in that order and hit-tested by rectangle. A tile
// whose cell changes glides there; each change repaints only the rectangles it touches.

#include "core/theme/argb.h"
#include "domain/tile_entity.h"
#include "presentation/board_edit/edit_empty_cell.h"
#include "presentation/board_edit/edit_grid_drag.h"
#include "presentation/board_edit/edit_grid_layout.h"
#include "presentation/tiles/tile_grid_layout.h"
#include "presentation/tiles/tile_painter.h"
#include "presentation/tiles/tile_picture_lookup.h"

#include <QHash>
#include <QRectF>
#include <QSet>
#include <QWidget>

#include <chrono>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QVariantAnimation;

namespace kivoru {

class UiDelay;

// What a running drag adds to the picture: the tiles lifted from their cells, the outlines of
// where the tiles would go, and the lifted tiles drawn under the pointer (canvas coordinates).
struct EditGridDragPaint {
    QSet<QString> lifted;
    struct Outline {
        QRectF rect;
        DropOutlineKind kind = DropOutlineKind::group;
    };
    std::vector<Outline> outlines;
    std::vector<TileGridCell> floating;
    // The palette's primary colour (the group's outlines).
    Argb primary = 0xFF000000;
};

struct EditGridCanvasContent {
    EditGridLayout layout;
    // The grid tiles at their places (stack coordinates), in painting order.
    std::vector<TileGridCell> tiles;
    // The cells without a tile, each with a plus cell.
    std::vector<std::pair<int, int>> freeCells;
    TilePaintStyle style;
    Argb ink = kEmptyCellDarkInk;
    // The core-pack shading's fill.
    Argb corePackFill = 0;
    // Tiles react to presses (an editable board with no tile editor open).
    bool tilesTakeInput = true;
};

class EditGridCanvas : public QWidget {
    Q_OBJECT
public:
    explicit EditGridCanvas(QWidget *parent = nullptr);
    ~EditGridCanvas() override;

    // New content. Unless `everything` (the look or the geometry changed), only the
    // rectangles of tiles that changed are repainted, and a tile whose place changed glides
    // there from where it is drawn now.
    void setContent(EditGridCanvasContent content, bool everything);
    const EditGridCanvasContent &content() const { return m_content; }
    void setPictureLookup(TilePictureLookup lookup);
    // Repaints the tile's rectangle (its picture arrived).
    void repaintTile(const QString &tileId);

    // Where the tile is drawn now (between two places while it glides), or none.
    std::optional<QRectF> shownRect(const QString &tileId) const;
    bool isGliding(const QString &tileId) const { return m_glides.contains(tileId); }
    // How the plus cell of (column, row) is drawn now.
    EmptyCellPaint emptyCellPaintAt(int column, int row) const;
    // The plus cell under the pointer, if any.
    std::optional<std::pair<int, int>> hoveredCell() const { return m_hoveredCell; }

    // A press and a release at one point, as a click does.
    void tapAt(const QPointF &point);

    // --- Dragging ------------------------------------------------------------------------------
    // A press held on a tile for `delay` starts a drag; none starts while not allowed.
    void setDragStart(std::chrono::milliseconds delay, bool allowed);
    bool dragging() const { return m_dragging; }
    void setDragPaint(EditGridDragPaint paint);
    const EditGridDragPaint &dragPaint() const { return m_dragPaint; }
    // The next content's tiles among these glide into their cells from these rectangles.
    void setLandingFrom(QHash<QString, QRectF> from) { m_landingFrom = std::move(from); }
    // One pointer (the mouse, or the first finger on a touch screen), at canvas points.
    void pointerPress(const QPointF &point);
    void pointerMove(const QPointF &point, const QPointF &global);
    void pointerRelease(const QPointF &point);
    // The press or the drag ends without a release (a second finger, a lost pointer).
    void pointerCancel();

signals:
    void emptyCellTapped(int column, int row);
    void tileTapped(const kivoru::TileEntityPtr &tile);
    // A long press on the tile turned into a drag; `point` is where it was pressed.
    void dragStarted(const kivoru::TileEntityPtr &tile, const QPointF &point);
    void dragMoved(const QPointF &point, const QPointF &global);
    void dragReleased(const QPointF &point);
    void dragCancelled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Glide {
        QRectF from;
        QRectF to;
        double progress = 0;
        QVariantAnimation *animation = nullptr;
    };
    using Cell = std::pair<int, int>;

    void startGlide(const QString &tileId, const QRectF &from, const QRectF &to);
    void stopGlides();
    const TileGridCell *tileAt(const QPointF &point) const;
    std::optional<Cell> freeCellAt(const QPointF &point) const;
    EmptyCellMotion *motionFor(const Cell &cell);
    void repaintCell(const Cell &cell);
    void hoverTo(const std::optional<Cell> &cell);
    void pressAt(const QPointF &point);
    void releaseAt(const QPointF &point);
    void cancelPress();
    void setTilePressScale(double scale);
    void showPictures() const;
    void paintTiles(QPainter &painter, const QRectF &dirty) const;

    EditGridCanvasContent m_content;
    std::vector<bool> m_free;
    TilePictureLookup m_pictures;
    QHash<QString, Glide> m_glides;
    std::map<Cell, EmptyCellMotion *> m_motions;
    std::optional<Cell> m_hoveredCell;
    std::optional<Cell> m_pressedCell;
    QString m_pressedTileId;
    double m_tilePressScale = 1;
    QVariantAnimation *m_tilePress = nullptr;

    // --- Dragging ------------------------------------------------------------------------------
    void startDrag();
    void paintDrag(QPainter &painter) const;
    UiDelay *m_dragDelay = nullptr;
    bool m_dragAllowed = true;
    bool m_dragging = false;
    QPointF m_pressPoint;
    EditGridDragPaint m_dragPaint;
    QHash<QString, QRectF> m_landingFrom;
};

} // namespace kivoru
