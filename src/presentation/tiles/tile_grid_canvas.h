#pragma once

#include "core/theme/app_palette.h"
#include "domain/tile_entity.h"
#include "presentation/tiles/tile_grid_layout.h"
#include "presentation/tiles/tile_painter.h"
#include "presentation/tiles/tile_picture_lookup.h"

#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

class QVariantAnimation;

namespace kivoru {

class UiDelay;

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

} // namespace kivoru
