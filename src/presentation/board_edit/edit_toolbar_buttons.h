#pragma once

// The buttons of the editor's toolbar. Each shrinks to 0.95 over 100 ms while pressed and
// grows back when let go; it acts on a release over itself and does nothing when the press
// slid off it first (the press ends there and does not come back). A disabled button ignores
// presses. EditorToolbarButton is the labelled box (icon and label), AiToolbarButton the
// assistant's with its warm gradient, ToolbarIconButton the square icon-only one that fades to
// 35 % opacity over 150 ms while disabled.

#include "core/theme/app_palette.h"
#include "core/theme/argb.h"
#include "presentation/board_edit/edit_toolbar_symbols.h"

#include <QAbstractButton>

#include <optional>

class QVariantAnimation;

namespace kivoru {

inline constexpr int kToolbarPressMs = 100;
inline constexpr double kToolbarPressedScale = 0.95;
inline constexpr int kToolbarDimMs = 150;
inline constexpr double kToolbarDisabledOpacity = 0.35;
// Heights and sizes of the buttons; the phone's in the second value.
inline constexpr int kToolbarButtonHeight = 60;
inline constexpr int kToolbarButtonHeightPhone = 48;
// The assistant's gradient, from the left end to the right end.
inline constexpr Argb kAiGradientStart = 0xFFFF8E53;
inline constexpr Argb kAiGradientEnd = 0xFFFECA57;

// The press behaviour shared by the toolbar's buttons.
class ToolbarPressButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToolbarPressButton(QWidget *parent = nullptr);

    // 1.0 at rest, 0.95 held down, values between while it moves.
    double pressScale() const { return m_scale; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Draws the button at rest size; the painter is already scaled about the centre.
    virtual void paintButton(QPainter &painter) = 0;
    // The opacity the whole button is painted with.
    virtual double paintOpacity() const { return 1.0; }

private:
    void scaleTo(double target);
    void endPress();

    QVariantAnimation *m_press = nullptr;
    double m_scale = 1.0;
    bool m_tracking = false;
};

// An icon and a label in a rounded box, 60 px high (48 on phones). Without an action it is
// disabled but looks the same. The label is the button's text().
class EditorToolbarButton : public ToolbarPressButton {
    Q_OBJECT
public:
    EditorToolbarButton(ToolbarSymbol symbol, QWidget *parent = nullptr);

    // `foreground` and `background` replace the palette's primary text and raised-surface
    // colours.
    void setLook(const AppPalette &palette, bool phone, std::optional<Argb> foreground = std::nullopt,
                 std::optional<Argb> background = std::nullopt);
    void setSymbol(ToolbarSymbol symbol);
    ToolbarSymbol symbol() const { return m_symbol; }
    Argb foregroundColor() const;
    Argb backgroundColor() const;
    bool phone() const { return m_phone; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintButton(QPainter &painter) override;
    // Paints the icon path and the label (already laid out) in the foreground colour.
    virtual void paintInk(QPainter &painter, const QPainterPath &icon, const QRectF &labelBox, const QRectF &inkBox);
    const AppPalette &palette() const { return m_palette; }
    QFont labelFont() const;
    void paintLabel(QPainter &painter, const QRectF &labelBox);

private:
    ToolbarSymbol m_symbol;
    AppPalette m_palette = AppPalette::light;
    bool m_phone = false;
    std::optional<Argb> m_foreground;
    std::optional<Argb> m_background;
};

// "AI assistant": always enabled; icon and label in the #FF8E53 to #FECA57 gradient from left
// to right, in the palette's primary colour in high contrast.
class AiToolbarButton : public EditorToolbarButton {
    Q_OBJECT
public:
    explicit AiToolbarButton(QWidget *parent = nullptr);
    // True when the ink is the gradient (not high contrast).
    bool paintsGradient() const { return !palette().isHighContrast; }

protected:
    void paintInk(QPainter &painter, const QPainterPath &icon, const QRectF &labelBox, const QRectF &inkBox) override;
};

// A square icon-only button, 60 px (48 on phones), dimmed while disabled.
class ToolbarIconButton : public ToolbarPressButton {
    Q_OBJECT
public:
    ToolbarIconButton(ToolbarSymbol symbol, QWidget *parent = nullptr);

    void setLook(const AppPalette &palette, bool phone);
    // 1.0 enabled, 0.35 disabled, values between while it fades.
    double opacity() const { return m_opacity; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintButton(QPainter &painter) override;
    double paintOpacity() const override { return m_opacity; }
    void changeEvent(QEvent *event) override;

private:
    ToolbarSymbol m_symbol;
    AppPalette m_palette = AppPalette::light;
    bool m_phone = false;
    QVariantAnimation *m_fade = nullptr;
    double m_opacity = 1.0;
};

} // namespace kivoru
