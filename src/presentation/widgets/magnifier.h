#pragma once

// The magnified board: a viewport the user drags to reach every part of a content box that is
// larger than the viewport, with a fading gradient on each side where content lies beyond the
// visible part.

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QTransform>
#include <QWidget>

class QVariantAnimation;

namespace kivoru {

// A strip along one edge of its parent: the colour at the edge fading to transparent inward;
// 28 wide (left, right) or high (top, bottom). Fades in and out over 150 ms; never takes input.
class EdgeFade : public QWidget {
    Q_OBJECT
public:
    enum class Edge { up, right, down, left };
    static constexpr int kExtent = 28;
    static constexpr int kFadeMs = 150;

    EdgeFade(Edge edge, const QColor &color, QWidget *parent = nullptr);

    Edge edge() const { return m_edge; }
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool isShown() const { return m_visible; }
    // Animates the opacity toward 1 or 0. The first call after creation sets it at once, as
    // the strip appears together with its viewport.
    void setShown(bool visible);
    double opacity() const { return m_opacity; }
    // Places the strip flush with its edge of a parent of `parentSize`.
    void placeIn(const QSize &parentSize);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Edge m_edge;
    QColor m_color;
    bool m_visible = false;
    bool m_settled = false;
    double m_opacity = 0;
    QVariantAnimation *m_animation = nullptr;
};

// Shows `content` at its own fixed size inside the viewport, panned by dragging (translation
// only, no zoom, kept so that the content covers the viewport where it is larger). A
// right-to-left viewport opens at the right end of its content, a left-to-right one at the
// left end; a new content size places it again. A press on the content that turns into a drag
// ends for the pressed widget with a release outside its rectangle, which it takes as a cancel.
class MagnifiedViewport : public QWidget {
    Q_OBJECT
public:
    MagnifiedViewport(QWidget *content, const QSize &contentSize, const QColor &fadeColor, QWidget *parent = nullptr);
    ~MagnifiedViewport() override;

    QWidget *content() const { return m_content; }
    QSize contentSize() const { return m_contentSize; }
    // A size that differs in width or height places the content afresh at the next layout.
    void setContentSize(const QSize &size);
    void setFadeColor(const QColor &color);

    // The content point at the viewport's top-left corner.
    QPointF contentOrigin() const;
    QTransform transform() const { return m_transform; }
    // Pans by `delta` viewport pixels (as a drag does), kept within the content.
    void panBy(const QPointF &delta);
    bool isPositioned() const { return m_positioned; }
    // While suspended a drag over the content does not pan (the content drags something itself).
    void setPanSuspended(bool suspended) { m_panSuspended = suspended; }

    EdgeFade *fade(EdgeFade::Edge edge) const;

signals:
    void transformChanged();
    // A press on the content became a drag.
    void panStarted();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void placeIfNeeded();
    void setTranslation(QPointF translation);
    QPointF clamped(QPointF translation) const;
    void applyTransform();
    void updateFades();
    bool handlePointer(QWidget *target, QEvent *event);

    QPointer<QWidget> m_content;
    QSize m_contentSize;
    QTransform m_transform;
    bool m_positioned = false;
    EdgeFade *m_fades[4] = {};

    // Drag state.
    bool m_pressed = false;
    bool m_panning = false;
    bool m_panSuspended = false;
    QPointF m_pressGlobal;
    QPointF m_lastGlobal;
    QPointer<QWidget> m_pressTarget;
};

} // namespace kivoru
