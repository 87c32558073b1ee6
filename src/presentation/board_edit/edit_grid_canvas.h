#pragma once

// The board editor's grid stack on one canvas: the core-pack shading, a plus cell on every free
// cell and the tiles in edit mode, painted in that order and hit-tested by rectangle. A tile
// whose cell changes glides there; each change repaints only the rectangles it touches.

#include "core/theme/argb.h"
#include "domain/tile_entity.h"
#include "presentation/board_edit/edit_empty_cell.h"
#include "presentation/board_edit/edit_grid_layout.h"
#include "presentation/tiles/tile_grid_layout.h"
#include "presentation/tiles/tile_painter.h"
#include "presentation/tiles/tile_picture_lookup.h"

#include <QHash>
#include <QRectF>
#include <QWidget>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class QVariantAnimation;

namespace kivoru {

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

signals:
    void emptyCellTapped(int column, int row);
    void tileTapped(const kivoru::TileEntityPtr &tile);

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
};

} // namespace kivoru
