#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace kivoru {

// An indeterminate circular progress indicator: an arc that turns while shown.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    ProgressRing(int diameter, double strokeWidth, QColor color, QWidget *parent = nullptr);
    void setColor(QColor color);
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    double m_stroke;
    QColor m_color;
    QVariantAnimation *m_turn;
};

} // namespace kivoru
