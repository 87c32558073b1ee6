/*
 * Draws the frame around a selected tile, its round buttons and the check marks of a
 * multi-selection. The overlay lets the mouse through and puts its buttons beside itself in the
 * window, moving them in step with the painted frame when it shakes. place() computes the geometry
 * and creates or reuses buttons; showNothing() hides them, and dismiss() also ends listening and
 * schedules deletion. An application-wide event filter, installed one event loop turn after
 * construction, reports presses that miss the visible buttons without consuming them.
 */
#include "presentation/board_edit/tile_selection_overlay.h"

#include "presentation/theme/app_style.h"
#include "presentation/widgets/app_icons.h"
#include "presentation/widgets/box_shadow.h"
#include "presentation/widgets/ui_clock.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <iterator>

namespace kivoru {

namespace {

// Qt delivers the second press of a quick pair as a double click instead of a press, so both types
// count.
bool isSelectionPress(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::TouchBegin ||
           type == QEvent::TabletPress;
}

// An arrow across the box pointing at `angle` degrees (0 = right, 90 = down).
void paintSelectionArrow(QPainter &painter, const QRectF &box, double angle, const QColor &color)
{
    painter.save();
    painter.translate(box.center());
    painter.rotate(angle);
    // The arrow is drawn in a 24 unit square around the origin. In a 22 wide icon box the scale is
    // about 0.92, which thins the 2.4 pen to 2.2 as well.
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(color, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(-7, 0), QPointF(7, 0));
    QPainterPath head;
    head.moveTo(1, -6);
    head.lineTo(7, 0);
    head.lineTo(1, 6);
    painter.drawPath(head);
    painter.restore();
}

void paintSelectionCheck(QPainter &painter, const QRectF &box, const QColor &color)
{
    QPainterPath check;
    // Both axes are scaled by the width, so the box must be square. At 16 wide the stroke runs
    // from about (2.9, 8.3) through (6.4, 11.8) to (13.1, 4.5).
    const double w = box.width();
    check.moveTo(box.left() + 0.18 * w, box.top() + 0.52 * w);
    check.lineTo(box.left() + 0.40 * w, box.top() + 0.74 * w);
    check.lineTo(box.left() + 0.82 * w, box.top() + 0.28 * w);
    painter.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(check);
}

// The enum value is the slot in m_buttons, and place() casts slots back to kinds. The enum must
// therefore keep the order edit, widen, narrow, taller, shorter.
std::size_t buttonIndex(SelectionButton::Kind kind)
{
    return std::size_t(kind);
}

} // namespace

// ---- Button ----

SelectionButton::SelectionButton(Kind kind, QWidget *parent)
    : QAbstractButton(parent), m_kind(kind),
      m_shadow(std::make_unique<BoxShadow>(QColor(0, 0, 0, 50), QPointF(0, 2), 4))
{
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
}

SelectionButton::~SelectionButton() = default;

QRectF SelectionButton::circle() const
{
    // Measured in the parent's coordinates, because geometry() is; onPress() maps the press to the
    // same space.
    return QRectF(geometry()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
}

void SelectionButton::placeCircle(const QRectF &box)
{
    // The widget is larger than the circle by the shadow margin on each side, so the shadow is not
    // cut off. Rounding to whole pixels can shift the circle slightly from the box.
    const QRectF outer = box.adjusted(-kShadowMargin, -kShadowMargin, kShadowMargin, kShadowMargin);
    setGeometry(QRect(int(std::lround(outer.left())), int(std::lround(outer.top())), int(std::lround(outer.width())),
                      int(std::lround(outer.height()))));
}

void SelectionButton::setColors(Argb fill, Argb ink)
{
    m_fill = fill;
    m_ink = ink;
    update();
}

bool SelectionButton::hitButton(const QPoint &pos) const
{
    // The shadow margin does not take clicks. The test uses the square around the circle, so its
    // corners do.
    return QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin).contains(pos);
}

void SelectionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    m_shadow->paint(painter, box, box.width() / 2);
    painter.setPen(QPen(QColor(255, 255, 255, 220), 2.5));
    painter.setBrush(toQColor(m_fill));
    // Half of the 2.5 pen, so the white ring's outer edge meets the box instead of crossing it.
    painter.drawEllipse(box.adjusted(1.25, 1.25, -1.25, -1.25));
    const double icon = kSelectionButtonIconSize;
    const QRectF iconBox(box.center().x() - icon / 2, box.center().y() - icon / 2, icon, icon);
    const QColor ink = toQColor(m_ink);
    // The widen arrow points in the reading direction, the narrow one against it.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    switch (m_kind) {
    case Kind::edit:
        paintAppIcon(painter, AppIcon::edit, iconBox, ink);
        break;
    case Kind::widen:
        paintSelectionArrow(painter, iconBox, rtl ? 180 : 0, ink);
        break;
    case Kind::narrow:
        paintSelectionArrow(painter, iconBox, rtl ? 0 : 180, ink);
        break;
    case Kind::taller:
        paintSelectionArrow(painter, iconBox, 90, ink);
        break;
    case Kind::shorter:
        paintSelectionArrow(painter, iconBox, -90, ink);
        break;
    }
}

// ---- Overlay ----

TileSelectionOverlay::TileSelectionOverlay(QWidget *window)
    : QWidget(window), m_shakeDelay(new UiDelay(std::chrono::milliseconds(kSelectionShakeStepMs), this)),
      m_refreshDelay(new UiDelay(std::chrono::milliseconds(kSelectionRefreshMs), this))
{
    setObjectName(QStringLiteral("TileSelectionOverlay"));
    // This attribute covers child widgets too, so the buttons are made children of the window and
    // not of the overlay.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());
    // This filter keeps the overlay as large as the window; the one on qApp, added later, watches
    // presses.
    window->installEventFilter(this);
    connect(m_shakeDelay, &UiDelay::timeout, this, [this] {
        ++m_shakeStep;
        applyShake();
    });
    connect(m_refreshDelay, &UiDelay::timeout, this, &TileSelectionOverlay::refreshRequested);
    show();
    raise();
    // The press that made the selection has passed once the next frame comes.
    m_listenScheduled = true;
    QTimer::singleShot(0, this, [this] { startListening(); });
}

TileSelectionOverlay::~TileSelectionOverlay()
{
    if (m_listening)
        qApp->removeEventFilter(this);
    // The buttons belong to the window, so they would outlive the overlay if not deleted here. If
    // the window has deleted one already, its QPointer is null and the delete does nothing.
    for (const QPointer<SelectionButton> &button : m_buttons)
        delete button.data();
}

void TileSelectionOverlay::startListening()
{
    // A dismissal before the timer fires leaves the overlay hidden, and then no application filter
    // is installed.
    if (m_listening || !isVisible())
        return;
    qApp->installEventFilter(this);
    m_listening = true;
}

SelectionButton *TileSelectionOverlay::button(SelectionButton::Kind kind) const
{
    SelectionButton *button = m_buttons[buttonIndex(kind)].data();
    return button && button->isVisible() ? button : nullptr;
}

void TileSelectionOverlay::showNothing()
{
    m_showsTile = false;
    for (const QPointer<SelectionButton> &button : m_buttons)
        if (button)
            button->hide();
    update();
}

void TileSelectionOverlay::dismiss()
{
    if (m_listening) {
        qApp->removeEventFilter(this);
        m_listening = false;
    }
    // Stopped at once, since deleteLater() leaves the object alive until the event loop gets to
    // it.
    m_shakeDelay->stop();
    m_refreshDelay->stop();
    showNothing();
    hide();
    deleteLater();
}

void TileSelectionOverlay::place(const SelectionOverlayInput &input, const AppPalette &palette)
{
    m_geometry = selectionOverlayGeometry(input);
    m_showsTile = true;
    m_primary = palette.primary;
    using Kind = SelectionButton::Kind;
    // The order must match SelectionButton::Kind, because the index becomes the kind of a new
    // button.
    const std::optional<QRectF> boxes[] = {m_geometry.edit, m_geometry.widen, m_geometry.narrow, m_geometry.taller,
                                           m_geometry.shorter};
    for (std::size_t i = 0; i < std::size(boxes); ++i) {
        QPointer<SelectionButton> &button = m_buttons[i];
        // A button that is no longer offered is hidden and kept, so a later call can show it again
        // without a second connection.
        if (!boxes[i]) {
            if (button)
                button->hide();
            continue;
        }
        if (!button) {
            const Kind kind = Kind(i);
            button = new SelectionButton(kind, parentWidget());
            connect(button.data(), &QAbstractButton::clicked, this, [this, kind] { emit buttonClicked(kind); });
        }
        button->setLayoutDirection(input.direction);
        button->setColors(palette.primary, palette.onPrimary);
        // Placed with the current shake offset, because applyShake() moves buttons by differences
        // and would otherwise leave them displaced at the end.
        button->placeCircle(boxes[i]->translated(m_shakeOffset, 0));
        button->show();
        button->raise();
    }
    update();
}

void TileSelectionOverlay::shake()
{
    m_shakeStep = 0;
    applyShake();
}

void TileSelectionOverlay::applyShake()
{
    constexpr int steps = int(std::size(kSelectionShakeOffsets));
    if (m_shakeStep >= steps)
        return;
    const double offset = kSelectionShakeOffsets[m_shakeStep];
    // Buttons move by the change since the last step: 8, -16, 14, -12, 9, -6, 3, which adds up to
    // 0. A shake restarted midway also ends in place, as the old offset is subtracted first.
    const double by = offset - m_shakeOffset;
    m_shakeOffset = offset;
    for (const QPointer<SelectionButton> &button : m_buttons)
        if (button)
            button->move(button->pos() + QPoint(int(std::lround(by)), 0));
    update();
    // Seven offsets need six delays of 40 ms, so the shake lasts about 240 ms; the last offset, 0,
    // starts no further delay.
    if (m_shakeStep + 1 < steps)
        m_shakeDelay->start();
}

void TileSelectionOverlay::refreshLater()
{
    m_refreshDelay->start();
}

void TileSelectionOverlay::paintEvent(QPaintEvent *)
{
    if (!m_showsTile)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The frame is painted with the offset, while the buttons are widgets that applyShake() moves
    // itself.
    painter.translate(m_shakeOffset, 0);
    painter.setBrush(Qt::NoBrush);
    const QRectF frame = m_geometry.frame;
    painter.setPen(QPen(toQColor(m_primary), 2.5));
    painter.drawRoundedRect(frame, 16, 16);
    painter.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
    // Inset by 3 with the radius cut from 16 to 13, so the white line keeps the same distance from
    // the outer one around the corners.
    painter.drawRoundedRect(frame.adjusted(3, 3, -3, -3), 13, 13);
}

bool TileSelectionOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // An application filter also sees events sent to windows and other objects, so those not
    // delivered to a widget are passed over.
    if (m_listening && watched->isWidgetType() && isSelectionPress(event->type()))
        onPress(event);
    // Never consumed: the press goes on to what lies under it.
    return false;
}

void TileSelectionOverlay::onPress(QEvent *event)
{
    // The cast holds because isSelectionPress() lets through mouse, touch and tablet events, which
    // all derive from QPointerEvent.
    const auto *input = static_cast<QPointerEvent *>(event);
    if (input->points().isEmpty())
        return;
    const QPointF global = input->points().front().globalPosition();
    // One press reaches the filter again for every widget it propagates to.
    if (input->timestamp() == m_lastPressTime && global == m_lastPressPosition)
        return;
    m_lastPressTime = input->timestamp();
    m_lastPressPosition = global;
    // A press on a visible button is left to that button's clicked signal. One on its shadow
    // margin counts as outside.
    for (const QPointer<SelectionButton> &button : m_buttons)
        if (button && button->isVisible() && button->circle().contains(parentWidget()->mapFromGlobal(global)))
            return;
    emit pressedOutside(global.toPoint());
}

// ---- Marks ----

TileSelectionMarks::TileSelectionMarks(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TileSelectionMarks::setMarks(std::vector<SelectionMark> marks, const AppPalette &palette)
{
    m_marks = std::move(marks);
    m_primary = palette.primary;
    m_onPrimary = palette.onPrimary;
    m_surface = palette.surface;
    m_muted = palette.textMuted;
    // With no marks the widget hides itself, so callers need not do so.
    setVisible(!m_marks.empty());
    update();
}

void TileSelectionMarks::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = toQColor(m_primary);
    for (const SelectionMark &mark : m_marks) {
        if (mark.selected) {
            painter.setPen(QPen(primary, 2.5));
            painter.setBrush(toQColor(withAlpha(m_primary, 40)));
            painter.drawRoundedRect(mark.rect.adjusted(1.25, 1.25, -1.25, -1.25), kSelectionMarkRadius,
                                    kSelectionMarkRadius);
        }
        // Unselected tiles get a badge as well, with a muted ring and a surface fill, but no
        // border, tint or check.
        const QRectF badge = selectionBadgeRect(mark.rect);
        painter.setPen(QPen(mark.selected ? primary : toQColor(m_muted), 2));
        painter.setBrush(mark.selected ? primary : toQColor(m_surface));
        painter.drawEllipse(badge.adjusted(1, 1, -1, -1));
        if (mark.selected) {
            const QRectF icon(badge.center().x() - 8, badge.center().y() - 8, 16, 16);
            paintSelectionCheck(painter, icon, toQColor(m_onPrimary));
        }
    }
}

} // namespace kivoru
