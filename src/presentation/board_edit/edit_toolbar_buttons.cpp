/*
 * Turns mouse input into clicks with a shrinking press effect and draws the toolbar's buttons. The
 * shared base class tracks the press and animates a scale; its paintEvent applies opacity and
 * scale to the painter and then calls the subclass's paintButton, which can draw as if at rest.
 * The labelled button measures and places its icon and text there and leaves the colouring to
 * paintInk, which the assistant button replaces. Animations only write a member and request a
 * repaint, so the painted state is always read from those members.
 */
#include "presentation/board_edit/edit_toolbar_buttons.h"

#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/widgets/easing.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>
#include <QVariantAnimation>

#include <cmath>

namespace kivoru {

namespace {

// Each measure has a phone twin. The size hint and the painting of a labelled button must pick
// from the same set, or the content no longer fits the box.
constexpr double kToolbarCornerRadius = 14;
constexpr double kToolbarCornerRadiusPhone = 12;
constexpr double kToolbarIconSize = 26;
constexpr double kToolbarIconSizePhone = 21;
constexpr double kToolbarSidePadding = 18;
constexpr double kToolbarSidePaddingPhone = 14;
constexpr double kToolbarLabelGap = 8;
constexpr double kToolbarLabelGapPhone = 6;
constexpr int kToolbarLabelSize = 18;
constexpr int kToolbarLabelSizePhone = 14;
constexpr int kToolbarLabelWeight = 700;

void paintToolbarBox(QPainter &painter, const QRectF &area, bool phone, Argb fill, Argb border)
{
    const double radius = phone ? kToolbarCornerRadiusPhone : kToolbarCornerRadius;
    // A 1 px pen is centred on its path, so the rectangle is inset by half a pixel. In a 60 px box
    // the path runs from 0.5 to 59.5 and the border fills the outermost pixels without being cut
    // off.
    painter.setPen(QPen(toQColor(border), 1));
    painter.setBrush(toQColor(fill));
    painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace

// --- Press behaviour -------------------------------------------------------------------------------

ToolbarPressButton::ToolbarPressButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Keyboard users can reach the button with Tab, while a mouse click leaves the focus where it
    // was.
    setFocusPolicy(Qt::TabFocus);
    m_press = new QVariantAnimation(this);
    m_press->setDuration(kToolbarPressMs);
    m_press->setEasingCurve(easingCurve(Easing::easeInOut));
    connect(m_press, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scale = value.toDouble();
        update();
    });
}

// Starts from the scale currently on screen, so a reversal does not jump: letting go at 0.97 while
// still shrinking grows from 0.97 back to 1.0. A button already at the target starts no animation.
void ToolbarPressButton::scaleTo(double target)
{
    m_press->stop();
    if (m_scale == target)
        return;
    m_press->setStartValue(m_scale);
    m_press->setEndValue(target);
    m_press->start();
}

// Clears the press state without emitting anything itself; the mouse handlers send released
// afterwards, when isDown() is already false.
void ToolbarPressButton::endPress()
{
    m_tracking = false;
    setDown(false);
    scaleTo(1.0);
}

// Replaces QAbstractButton's handler without calling it, so the down state and the pressed signal
// have to be produced here. Other mouse buttons and points outside the hit area are ignored and
// can travel on to the parent.
void ToolbarPressButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !hitButton(event->position().toPoint())) {
        event->ignore();
        return;
    }
    m_tracking = true;
    setDown(true);
    scaleTo(kToolbarPressedScale);
    emit pressed();
    event->accept();
}

void ToolbarPressButton::mouseMoveEvent(QMouseEvent *event)
{
    // After a slide-off, the remaining moves of the same held press end up here, since tracking
    // has been cleared.
    if (!m_tracking) {
        event->ignore();
        return;
    }
    // Sliding off ends the press for good: coming back does not revive it.
    if (!hitButton(event->position().toPoint())) {
        endPress();
        emit released();
    }
    event->accept();
}

void ToolbarPressButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_tracking || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The shrinking is only painted, so the hit area stays at full size and a release at the very
    // edge still counts.
    const bool over = hitButton(event->position().toPoint());
    endPress();
    emit released();
    event->accept();
    // Comes after the press is cleared and released has gone out, the order QAbstractButton uses
    // too. A slot may therefore disable or hide the button without meeting a press still in
    // progress.
    if (over)
        emit clicked();
}

void ToolbarPressButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // A button disabled in mid-press no longer handles the release, so the press ends here without
    // a click; otherwise it would stay shrunk.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && m_tracking)
        endPress();
}

void ToolbarPressButton::hideEvent(QHideEvent *event)
{
    QAbstractButton::hideEvent(event);
    // Covers a button that disappears while held, for instance when the toolbar switches forms.
    // Without this it would come back still pressed.
    if (m_tracking)
        endPress();
}

void ToolbarPressButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(paintOpacity());
    // The three transforms together scale about the centre instead of the top left corner. At 0.95
    // a 60 px button is drawn from 1.5 to 58.5.
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    painter.translate(-centre);
    paintButton(painter);
}

// --- Labelled button -------------------------------------------------------------------------------

EditorToolbarButton::EditorToolbarButton(ToolbarSymbol symbol, QWidget *parent)
    : ToolbarPressButton(parent), m_symbol(symbol)
{
}

// Omitted colours are stored as empty and so remove earlier overrides. Only the phone flag affects
// the size, so a change of colours needs a repaint but no new layout.
void EditorToolbarButton::setLook(const AppPalette &palette, bool phone, std::optional<Argb> foreground,
                                  std::optional<Argb> background)
{
    const bool resized = phone != m_phone;
    m_palette = palette;
    m_phone = phone;
    m_foreground = foreground;
    m_background = background;
    if (resized)
        updateGeometry();
    update();
}

void EditorToolbarButton::setSymbol(ToolbarSymbol symbol)
{
    m_symbol = symbol;
    update();
}

// The fallback is looked up at each call, so a button without an override follows whatever palette
// was set last.
Argb EditorToolbarButton::foregroundColor() const
{
    return m_foreground.value_or(m_palette.textPrimary);
}

Argb EditorToolbarButton::backgroundColor() const
{
    return m_background.value_or(m_palette.surfaceRaised);
}

QFont EditorToolbarButton::labelFont() const
{
    return appFont(m_phone ? kToolbarLabelSizePhone : kToolbarLabelSize, kToolbarLabelWeight);
}

// Rounds up so that a fractional label width is not cut. With a label 100 px wide the full size
// gives 2 × 18 + 26 + 8 + 100 = 170 by 60; a phone label of 70.3 gives 125.3, so 126 by 48.
QSize EditorToolbarButton::sizeHint() const
{
    const double padding = m_phone ? kToolbarSidePaddingPhone : kToolbarSidePadding;
    const double icon = m_phone ? kToolbarIconSizePhone : kToolbarIconSize;
    const double gap = m_phone ? kToolbarLabelGapPhone : kToolbarLabelGap;
    const double label = QFontMetricsF(labelFont()).horizontalAdvance(text());
    return {static_cast<int>(std::ceil(2 * padding + icon + gap + label)),
            m_phone ? kToolbarButtonHeightPhone : kToolbarButtonHeight};
}

void EditorToolbarButton::paintButton(QPainter &painter)
{
    const QRectF area = rect();
    paintToolbarBox(painter, area, m_phone, backgroundColor(), m_palette.border);

    const double iconSide = m_phone ? kToolbarIconSizePhone : kToolbarIconSize;
    const double gap = m_phone ? kToolbarLabelGapPhone : kToolbarLabelGap;
    const QFontMetricsF metrics(labelFont());
    const double labelWidth = metrics.horizontalAdvance(text());
    const double inkWidth = iconSide + gap + labelWidth;
    // Centres icon, gap and label as one group, so extra width is split evenly. For a 170 px
    // button with a 100 px label the group is 134 wide and starts at 18: left to right puts the
    // icon at 18 and the label at 52, right to left the label at 18 and the icon at 126.
    const double left = area.left() + (area.width() - inkWidth) / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The icon leads in the reading direction.
    const double iconLeft = rtl ? left + labelWidth + gap : left;
    const double labelLeft = rtl ? left : left + iconSide + gap;
    const QPainterPath icon = toolbarSymbolIn(m_symbol, QPointF(iconLeft, area.center().y() - iconSide / 2), iconSide);
    // The extra pixel gives the text some slack beyond its measured width.
    const QRectF labelBox(labelLeft, area.top(), labelWidth + 1, area.height());
    const QRectF inkBox(left, area.top(), inkWidth, area.height());
    paintInk(painter, icon, labelBox, inkBox);
}

// Draws with the painter's current pen, so callers must set the colour or gradient first.
void EditorToolbarButton::paintLabel(QPainter &painter, const QRectF &labelBox)
{
    painter.setFont(labelFont());
    // The painter would lay the label out in the application's direction; the widget's counts.
    QTextOption option(Qt::AlignCenter);
    option.setTextDirection(layoutDirection());
    option.setWrapMode(QTextOption::NoWrap);
    painter.drawText(labelBox, text(), option);
}

void EditorToolbarButton::paintInk(QPainter &painter, const QPainterPath &icon, const QRectF &labelBox, const QRectF &)
{
    const QColor ink = toQColor(foregroundColor());
    painter.fillPath(icon, ink);
    painter.setPen(ink);
    paintLabel(painter, labelBox);
}

// --- Assistant button ------------------------------------------------------------------------------

AiToolbarButton::AiToolbarButton(QWidget *parent) : EditorToolbarButton(ToolbarSymbol::sparkles, parent) {}

// Takes its colours from the palette or the gradient and never from foregroundColor(), so a
// foreground passed to setLook does not show. A background does, because the box is painted before
// this.
void AiToolbarButton::paintInk(QPainter &painter, const QPainterPath &icon, const QRectF &labelBox,
                               const QRectF &inkBox)
{
    if (!paintsGradient()) {
        const QColor ink = toQColor(palette().primary);
        painter.fillPath(icon, ink);
        painter.setPen(ink);
        paintLabel(painter, labelBox);
        return;
    }
    // Spans the icon and label together, so the colour runs on from one into the other instead of
    // starting over. The ends are fixed to left and right: in a right-to-left layout the start
    // colour falls on the label's side.
    QLinearGradient gradient(inkBox.left(), 0, inkBox.right(), 0);
    gradient.setColorAt(0, toQColor(kAiGradientStart));
    gradient.setColorAt(1, toQColor(kAiGradientEnd));
    painter.fillPath(icon, gradient);
    painter.setPen(QPen(QBrush(gradient), 1));
    paintLabel(painter, labelBox);
}

// --- Icon button -----------------------------------------------------------------------------------

ToolbarIconButton::ToolbarIconButton(ToolbarSymbol symbol, QWidget *parent)
    : ToolbarPressButton(parent), m_symbol(symbol)
{
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kToolbarDimMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toDouble();
        update();
    });
}

void ToolbarIconButton::setLook(const AppPalette &palette, bool phone)
{
    const bool resized = phone != m_phone;
    m_palette = palette;
    m_phone = phone;
    if (resized)
        updateGeometry();
    update();
}

QSize ToolbarIconButton::sizeHint() const
{
    const int side = m_phone ? kToolbarButtonHeightPhone : kToolbarButtonHeight;
    return {side, side};
}

// The base class goes first so that a press in progress ends before the dimming is handled.
void ToolbarIconButton::changeEvent(QEvent *event)
{
    ToolbarPressButton::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    const double target = isEnabled() ? 1.0 : kToolbarDisabledOpacity;
    // Stopped before both paths: a fade still running would otherwise overwrite the opacity set
    // directly for a hidden button.
    m_fade->stop();
    if (!isVisible()) {
        // Nothing to watch fade: the button appears at its opacity.
        m_opacity = target;
        return;
    }
    // Begins at the current opacity, so a button enabled again at 0.6 brightens from there instead
    // of flashing to 0.35 first.
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(target);
    m_fade->start();
}

// No dimming is needed here: paintEvent has already set the opacity, so box and symbol fade
// together. The 26 px symbol in a 60 px square starts at 30 - 13 = 17 on both axes.
void ToolbarIconButton::paintButton(QPainter &painter)
{
    const QRectF area = rect();
    paintToolbarBox(painter, area, m_phone, m_palette.surfaceRaised, m_palette.border);
    const double iconSide = m_phone ? kToolbarIconSizePhone : kToolbarIconSize;
    const QPointF topLeft = area.center() - QPointF(iconSide / 2, iconSide / 2);
    painter.fillPath(toolbarSymbolIn(m_symbol, topLeft, iconSide, layoutDirection() == Qt::RightToLeft),
                     toQColor(m_palette.textPrimary));
}

} // namespace kivoru
