#pragma once

#include "core/theme/argb.h"

#include <QGraphicsEffect>
#include <QWidget>

class QScrollArea;
class QScrollBar;

namespace kivoru {

// Which ends of a sideways scroll view hide content. Less than kOverflowThreshold logical
// pixels from an end counts as nothing hidden.
struct OverflowEdges {
    bool beforeStart = false;
    bool afterEnd = false;
    friend bool operator==(const OverflowEdges &, const OverflowEdges &) = default;
};
inline constexpr double kOverflowThreshold = 0.5;
OverflowEdges overflowEdgesOf(double pixels, double minExtent, double maxExtent);

// The hidden sides on screen: the start is the left edge left to right, the right edge right
// to left.
struct OverflowSides {
    bool left = false;
    bool right = false;
    friend bool operator==(const OverflowSides &, const OverflowSides &) = default;
};
OverflowSides overflowSidesOf(OverflowEdges edges, Qt::LayoutDirection direction);

// The fade's inner stops: f and 1 - f with f = fadeWidth / contentWidth, clamped to 0..0.4.
double overflowFadeFraction(double fadeWidth, double contentWidth);

// Masks the image of what it is set on with a horizontal gradient: opaque in the middle,
// fading out to transparent over the fade width at each hidden side.
class EdgeFadeEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit EdgeFadeEffect(double fadeWidth, QObject *parent = nullptr);

    void setSides(OverflowSides sides);
    OverflowSides sides() const { return m_sides; }

protected:
    void draw(QPainter *painter) override;

private:
    double m_fadeWidth;
    OverflowSides m_sides;
};

// A strip along the full height of the left or right edge, filled with a horizontal gradient
// from the colour at alpha 64 at the edge to alpha 0 towards the inside; presses go through it.
class EdgeTint : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEdgeAlpha = 64;

    EdgeTint(Argb color, double width, bool leftEdge, QWidget *parent = nullptr);

    bool isLeftEdge() const { return m_leftEdge; }
    double stripWidth() const { return m_width; }
    Argb color() const { return m_color; }
    void setColor(Argb color);
    // Sets the strip's place on the edge of a parent of `size`.
    void placeIn(QSize size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Argb m_color;
    double m_width;
    bool m_leftEdge;
};

// A sideways scroll view whose content fades out and is tinted in the primary colour at each
// edge where content is hidden. The content goes in with setContent(); the horizontal scroll
// bar (hidden; the wheel scrolls sideways) is what scrolls it. No fade shows before the
// content's first metrics.
class HorizontalOverflowScroller : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDefaultFadeWidth = 32;

    explicit HorizontalOverflowScroller(double fadeWidth = kDefaultFadeWidth, QWidget *parent = nullptr);

    // Takes `content` into the view; it is at least as wide as the view.
    void setContent(QWidget *content);
    QWidget *content() const;
    QScrollBar *scrollBar() const;
    QScrollArea *scrollArea() const { return m_area; }
    OverflowEdges edges() const { return m_edges; }
    OverflowSides sides() const;
    double fadeWidth() const { return m_fadeWidth; }
    EdgeTint *leftTint() const { return m_leftTint; }
    EdgeTint *rightTint() const { return m_rightTint; }
    EdgeFadeEffect *fade() const { return m_fade; }

    // Takes new scroll metrics: stores the edges and redraws when they changed.
    void onMetrics(double pixels, double minExtent, double maxExtent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readMetrics();
    void showSides();

    double m_fadeWidth;
    OverflowEdges m_edges;
    QScrollArea *m_area;
    EdgeFadeEffect *m_fade;
    EdgeTint *m_leftTint;
    EdgeTint *m_rightTint;
};

} // namespace kivoru
