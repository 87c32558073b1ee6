#pragma once

#include "core/theme/app_palette.h"
#include "domain/tile_entity.h"
#include "presentation/tiles/tile_grid_layout.h"
#include "presentation/tiles/tile_painter.h"
#include "presentation/tiles/tile_picture_lookup.h"

#include <QRectF>
#include <QWidget>

#include <vector>

namespace kivoru {

class DynamicRowNotifier;
class EdgeFade;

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

} // namespace kivoru
