#pragma once

// The round close button of the game effects that the user ends by hand: a white circle of
// 52 logical pixels with a soft drop shadow and a dark close cross. A click (press and release
// inside the circle) or Space/Enter while focused is a tap (tapped).
//
// The widget is larger than the circle by `shadowMargin` on every side so that the shadow is
// not clipped; place it with circleRect() in mind (the circle's centre is the widget's centre).

#include "presentation/widgets/box_shadow.h"

#include <QWidget>

namespace kivoru {

class RoundCloseButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int diameter = 52;
    static constexpr int shadowMargin = 12;
    static constexpr int iconSize = 28;

    explicit RoundCloseButton(QWidget *parent = nullptr);

    // The circle within the widget.
    QRect circleRect() const;
    // Moves the widget so that the circle's top-left corner lands at `topLeft` in the parent.
    void moveCircleTo(QPoint topLeft);

    QSize sizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The accessible name in the language of the nearest localisation scope.
    void retranslate();
    bool inCircle(QPointF point) const;
    void tap();

    bool m_pressed = false;
    BoxShadow m_shadow{QColor(0, 0, 0, 64), QPointF(0, 3), 8};
};

} // namespace kivoru
