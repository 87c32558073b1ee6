#pragma once

#include "core/theme/app_palette.h"
#include "presentation/tiles/tile_grid_layout.h"

#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace kivoru {

class UiDelay;

// One arrow tab at a side edge of a scrolling grid: press to step one column, hold to repeat
// (after 350 ms, then every 300 ms) until released or the step fails; fades in and out.
class ScrollIndicator : public QWidget {
    Q_OBJECT
public:
    // `revealsLeft`: the arrow at the left edge, chevron pointing left.
    ScrollIndicator(bool revealsLeft, QWidget *parent = nullptr);
    ~ScrollIndicator() override;

    bool revealsLeft() const { return m_revealsLeft; }
    void setStep(std::function<bool()> step) { m_step = std::move(step); }
    void setAppearance(Argb pageColor, double margin, bool phone, bool highContrast);
    // Fades in or out over 150 ms; a hidden arrow lets the pointer through.
    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    double opacity() const { return m_opacity; }
    bool isPressed() const { return m_pressed; }
    bool isHovered() const { return m_hovered; }
    bool isRepeating() const;
    double tabWidth() const { return m_tabWidth; }
    ScrollIndicatorGeometry geometryNow() const;
    // The board editor's look: a strip margin + 80 wide, a grey-green pill 72 high and
    // margin + 48 wide, the same on every screen class.
    void setEditorLook(bool editor);
    bool editorLook() const { return m_editorLook; }
    // The geometry while not pressed, for a strip of that height.
    ScrollIndicatorGeometry restingGeometry(double stripHeight) const { return baseGeometry(stripHeight, false); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    ScrollIndicatorGeometry baseGeometry(double stripHeight, bool pressed) const;
    void setPressed(bool pressed);
    void startRepeat();
    void stopRepeat();
    void tick();

    bool m_revealsLeft;
    std::function<bool()> m_step;
    Argb m_pageColor = kLightPalette.background;
    double m_margin = 8;
    bool m_phone = false;
    bool m_highContrast = false;
    bool m_editorLook = false;
    bool m_shown = false;
    double m_opacity = 0;
    bool m_pressed = false;
    bool m_hovered = false;
    double m_tabWidth = 0;
    QVariantAnimation *m_fade = nullptr;
    QVariantAnimation *m_widthAnimation = nullptr;
    UiDelay *m_repeat = nullptr;
};

} // namespace kivoru
