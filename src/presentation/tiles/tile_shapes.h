#pragma once

// The geometry and painting of what a plain box cannot draw for a word tile: the folder
// shape, the solid border of round tiles, the dashed borders of edit mode and the pressed
// rings of use mode. Every painter is a small value of colours and lengths that draws into
// the tile's rectangle (origin at its top left, logical pixels); the paths are pure functions
// so that they can be checked without a window. The folder looks the same in both layout
// directions: nothing here reads one.

#include "domain/enums.h"

#include <QColor>
#include <QGradient>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace kivoru {

// The fill of a tile's back: gradient stops laid along the line from `start` to `finalStop`,
// both given as fractions of the tile rectangle (0,0 top left, 1,1 bottom right). One stop,
// or two of the same colour, is a plain fill.
struct TileFill {
    QGradientStops stops;
    QPointF start{0.5, 0.0};
    QPointF finalStop{0.5, 1.0};

    static TileFill solid(const QColor &color);
    // The first colour (the flap's base); transparent without stops.
    QColor firstColor() const;
    // A brush over `rect`.
    QBrush brushFor(const QRectF &rect) const;

    friend bool operator==(const TileFill &, const TileFill &) = default;
};

// What a folder tile of a size looks like: tab and flap proportions and the corner radius.
struct FolderGeometry {
    double tabWidth = 0;
    double tabHeight = 0;
    double flapInset = 0;
    double flapTop = 0;
    double radius = 16;

    // tabWidth 0.42 W, tabHeight 0.07 H + 3, flapInset 0.08 W, flapTop 0.08 H + tabHeight;
    // radius 16 in the kivoru style, 4 in the simple one.
    static FolderGeometry forSize(const QSizeF &size, TileStyle style);

    friend bool operator==(const FolderGeometry &, const FolderGeometry &) = default;
};

// The back of the folder: the whole tile with a tab over the first part of the top edge and
// the top lowered by the tab's height to its right; rounded corners, the tab's outer one with
// 0.7 of the radius. Starts at (r, 0) and runs clockwise.
QPainterPath folderBackPath(const QSizeF &size, const FolderGeometry &geometry);
// The front flap: from flapTop down to the bottom, its start edge slanted in by flapInset;
// corners of 0.8 of the radius. Starts at (flapInset + r', flapTop) and runs clockwise.
QPainterPath folderFlapPath(const QSizeF &size, const FolderGeometry &geometry);

// Dashes every contour of `outline`: from its start a dash of `dash`, a gap of `gap`, and so
// on; the last dash or gap is cut at the contour's end. Each dash is its own open sub-path.
// A contour shorter than `dash` becomes one dash over all of it.
QPainterPath dashedPath(const QPainterPath &outline, double dash = 8, double gap = 5);

// The tile rectangle inset by half the border width, so that a stroke of that width lies
// entirely inside the tile.
QRectF borderStrokeRect(const QSizeF &size, double borderWidth);
// The rectangle the pressed rings are centred on: 3 outside every edge of the tile.
QRectF pressedRingRect(const QSizeF &size);
// The circle of the pressed ring of a circle tile: about the centre, radius (shorter side + 6) / 2.
QRectF pressedCircleRingRect(const QSizeF &size);
// Width of every pressed ring.
inline constexpr double kPressedRingWidth = 6;

// The outline of a tile's box for filling and clipping: a rectangle with the corner radius
// (clamped to half the shorter side), the circle of the shorter side centred in the tile,
// the oval of the tile, or the folder back.
QPainterPath tileBoxPath(TileShape shape, const QSizeF &size, TileStyle style);

// ---- The painters. Each compares by value: repaint only when operator== says they differ.

class FolderShapePainter {
public:
    TileFill gradient;
    QColor borderColor;
    double borderWidth = 0; // no stroke when 0
    double tabWidth = 0;
    double tabHeight = 0;
    double flapInset = 0;
    double flapTop = 0;
    double radius = 16;
    bool flat = false;        // no shadow, and a flap of the plain first colour
    bool outlineOnly = false; // only the strokes of back and flap

    FolderGeometry geometry() const { return {tabWidth, tabHeight, flapInset, flapTop, radius}; }
    void setGeometry(const FolderGeometry &g);
    // The flap's vertical gradient stops: the first colour twice when flat, else 82 % and 92 %
    // of the way from white to it.
    std::pair<QColor, QColor> flapColors() const;

    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const FolderShapePainter &old) const { return !(old == *this); }
    friend bool operator==(const FolderShapePainter &, const FolderShapePainter &) = default;
};

class FolderDashedBorderPainter {
public:
    QColor borderColor;
    double borderWidth = 0;
    double tabWidth = 0;
    double tabHeight = 0;
    double flapInset = 0;
    double flapTop = 0;
    double radius = 16;

    void setGeometry(const FolderGeometry &g);
    // Back and flap joined, then dashed.
    QPainterPath path(const QSizeF &size) const;
    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const FolderDashedBorderPainter &old) const { return !(old == *this); }
    friend bool operator==(const FolderDashedBorderPainter &, const FolderDashedBorderPainter &) = default;
};

class SolidOvalBorderPainter {
public:
    QColor borderColor;
    double borderWidth = 0;

    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const SolidOvalBorderPainter &old) const { return !(old == *this); }
    friend bool operator==(const SolidOvalBorderPainter &, const SolidOvalBorderPainter &) = default;
};

class DashedOvalBorderPainter {
public:
    QColor borderColor;
    double borderWidth = 0;

    QPainterPath path(const QSizeF &size) const;
    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const DashedOvalBorderPainter &old) const { return !(old == *this); }
    friend bool operator==(const DashedOvalBorderPainter &, const DashedOvalBorderPainter &) = default;
};

class DashedBorderPainter {
public:
    static constexpr double dashLength = 8;
    static constexpr double gapLength = 5;

    QColor borderColor;
    double borderWidth = 0;
    double borderRadius = 0; // of the shape, not reduced by half the border width

    QPainterPath path(const QSizeF &size) const;
    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const DashedBorderPainter &old) const { return !(old == *this); }
    friend bool operator==(const DashedBorderPainter &, const DashedBorderPainter &) = default;
};

// The pressed ring of box and folder tiles: each corner radius grown by 3.
class OuterStrokePainter {
public:
    QColor color;
    double borderRadius = 0;

    QPainterPath path(const QSizeF &size) const;
    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const OuterStrokePainter &old) const { return !(old == *this); }
    friend bool operator==(const OuterStrokePainter &, const OuterStrokePainter &) = default;
};

class OuterCircleStrokePainter {
public:
    QColor color;

    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const OuterCircleStrokePainter &old) const { return !(old == *this); }
    friend bool operator==(const OuterCircleStrokePainter &, const OuterCircleStrokePainter &) = default;
};

class OuterOvalStrokePainter {
public:
    QColor color;

    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const OuterOvalStrokePainter &old) const { return !(old == *this); }
    friend bool operator==(const OuterOvalStrokePainter &, const OuterOvalStrokePainter &) = default;
};

} // namespace kivoru
