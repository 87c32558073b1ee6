#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace kivoru {

// Paints a back arrow (pointing to the start edge of `direction`) or a home outline in `box`.
void paintHomeOrBack(QPainter &painter, const QRectF &box, bool back, const QColor &colour,
                     Qt::LayoutDirection direction);

// The floating home (or back) button of a board without a reading line.
class FloatingHomeButton : public QWidget {
    Q_OBJECT
public:
    explicit FloatingHomeButton(QWidget *parent = nullptr);
    // `diameter` in logical pixels; `back` shows the back arrow instead of the home outline.
    void setAppearance(double diameter, bool back, bool highContrast);
    bool showsBack() const { return m_back; }
    double diameter() const { return m_diameter; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double m_diameter = 60;
    bool m_back = false;
    bool m_highContrast = false;
    bool m_pressed = false;
};

} // namespace kivoru
