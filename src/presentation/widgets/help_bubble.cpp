#include "presentation/widgets/help_bubble.h"

#include "core/theme/app_palette.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/widgets/app_icons.h"
#include "presentation/widgets/box_shadow.h"
#include "presentation/widgets/cubic_curve.h"
#include "presentation/widgets/ui_clock.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace kivoru {

namespace {

constexpr double kGapBubble = 10;
constexpr double kRoomBelow = 220;
constexpr double kSideMargin = 16;
constexpr double kBeyondAnchor = 20;
constexpr double kGuaranteedWidth = 240;
constexpr double kWidestBubble = 720;
constexpr double kInset = 16;
constexpr double kBorder = 2;
constexpr double kRadiusBubble = 16;
constexpr double kFontSize = 17.6;
constexpr double kLineHeight = 1.5;

QFont bubbleFont()
{
    return appFont({kFontSize, 400, {}});
}

// The text laid out in lines of at most `width`, each 1.5 times the font size high with
// the extra space split above and below; gives the widest line and the total height.
// A text layout breaks lines only at line separators: the text's own line breaks become them.
QString laidOutText(QString text)
{
    return text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

QSizeF layOutText(QTextLayout &layout, double width, Qt::LayoutDirection direction)
{
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeading);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const double lineHeight = kFontSize * kLineHeight;
    layout.beginLayout();
    double y = 0;
    double widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(0.0, width));
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        y += lineHeight;
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, y};
}

bool isPress(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}

} // namespace

HelpBubblePlacement placeHelpBubble(QSizeF screen, QPointF anchor, QSizeF anchorSize)
{
    const double W = screen.width();
    const double H = screen.height();
    const double x = anchor.x();
    const double y = anchor.y();
    const double w = anchorSize.width();
    const double h = anchorSize.height();
    HelpBubblePlacement out;
    const double below = H - y - h;
    out.downward = below > kRoomBelow || below >= y;
    out.verticalEdge = out.downward ? y - kGapBubble : below + kGapBubble;
    const double guaranteed = std::min(W - 2 * kSideMargin, kGuaranteedWidth);
    const double centre = x + w / 2;
    out.fromRight = centre > W - centre;
    double d =
        out.fromRight ? std::max(W - x - w - kBeyondAnchor, kSideMargin) : std::max(x - kBeyondAnchor, kSideMargin);
    if (W - d - kSideMargin < guaranteed)
        d = W - kSideMargin - guaranteed;
    out.edgeDistance = d;
    out.maxWidth = std::clamp(W - d - kSideMargin, 0.0, kWidestBubble);
    return out;
}

// ---- Overlay ----

HelpOverlay::HelpOverlay(QWidget *window, QPoint anchorGlobalPosition, QSize anchorSize, QString text)
    : QWidget(window), m_anchorGlobal(anchorGlobalPosition), m_anchorSize(anchorSize), m_text(std::move(text)),
      _bubbleController(new QVariantAnimation(this)),
      m_autoClose(new UiDelay(std::chrono::milliseconds(kAutoCloseMs), this))
{
    // Nothing here is a tap target: every press reaches the control beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);

    _bubbleController->setStartValue(0.0);
    _bubbleController->setEndValue(1.0);
    _bubbleController->setDuration(kAppearMs);
    connect(_bubbleController, &QVariantAnimation::valueChanged, this, [this] { update(); });
    _bubbleController->start();

    connect(m_autoClose, &UiDelay::timeout, this, [this] {
        if (isVisible() && !m_dismissed)
            emit dismissRequested();
    });
    m_autoClose->start();
}

HelpOverlay::~HelpOverlay()
{
    if (m_routeRegistered)
        qApp->removeEventFilter(this);
}

HelpBubblePlacement HelpOverlay::placement() const
{
    const QPoint anchor = parentWidget()->mapFromGlobal(m_anchorGlobal);
    return placeHelpBubble(QSizeF(parentWidget()->size()), QPointF(anchor), QSizeF(m_anchorSize));
}

QRectF HelpOverlay::bubbleRect() const
{
    const HelpBubblePlacement place = placement();
    const double frame = 2 * (kInset + kBorder);
    QTextLayout layout(laidOutText(m_text), bubbleFont());
    const QSizeF text = layOutText(layout, place.maxWidth - frame, layoutDirection());
    const double width = std::min(place.maxWidth, std::ceil(text.width()) + frame);
    const double height = text.height() + frame;
    const double W = parentWidget()->width();
    const double H = parentWidget()->height();
    const double left = place.fromRight ? W - place.edgeDistance - width : place.edgeDistance;
    const double top = place.downward ? place.verticalEdge : H - place.verticalEdge - height;
    return {left, top, width, height};
}

double HelpOverlay::_bubbleScale() const
{
    return CubicCurve::easeOutBack.transform(_bubbleController->currentValue().toDouble());
}

double HelpOverlay::_bubbleOpacity() const
{
    return CubicCurve::easeOut.transform(_bubbleController->currentValue().toDouble());
}

void HelpOverlay::paintEvent(QPaintEvent *)
{
    const AppPalette &p = colors(this);
    const QRectF bubble = bubbleRect();
    const HelpBubblePlacement place = placement();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(_bubbleOpacity());
    // Grows from the middle of the edge it hangs from.
    const QPointF origin(place.fromRight ? bubble.right() : bubble.left(), bubble.center().y());
    painter.translate(origin);
    painter.scale(_bubbleScale(), _bubbleScale());
    painter.translate(-origin);

    if (!m_shadow)
        m_shadow = std::make_unique<BoxShadow>(p.isHighContrast ? QColor(Qt::transparent) : QColor(0, 0, 0, 40),
                                               QPointF(0, 4), 16);
    m_shadow->paint(painter, bubble, kRadiusBubble);
    QPainterPath shape;
    shape.addRoundedRect(bubble, kRadiusBubble, kRadiusBubble);
    painter.fillPath(shape, toQColor(p.surfaceRaised));
    painter.setPen(QPen(toQColor(p.textPrimary), kBorder));
    const double half = kBorder / 2;
    painter.drawRoundedRect(bubble.adjusted(half, half, -half, -half), kRadiusBubble - half, kRadiusBubble - half);

    QTextLayout layout(laidOutText(m_text), bubbleFont());
    const double frame = kInset + kBorder;
    layOutText(layout, bubble.width() - 2 * frame, layoutDirection());
    painter.setPen(toQColor(p.textPrimary));
    layout.draw(&painter, bubble.topLeft() + QPointF(frame, frame));

    // The press that opened the bubble has passed by the time its first frame is drawn.
    if (!m_routeRegistered && !m_registrationScheduled) {
        m_registrationScheduled = true;
        QTimer::singleShot(0, this, [this] { registerRoute(); });
    }
}

void HelpOverlay::registerRoute()
{
    if (m_routeRegistered || !isVisible())
        return;
    qApp->installEventFilter(this);
    m_routeRegistered = true;
}

void HelpOverlay::_onPointerEvent(QEvent *event)
{
    if (!isPress(event->type()) || m_dismissed)
        return;
    // The owner dismisses the overlay from inside the signal, so later presses ask nothing.
    emit dismissRequested();
}

void HelpOverlay::dismiss()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    m_autoClose->stop();
    if (m_routeRegistered) {
        qApp->removeEventFilter(this);
        m_routeRegistered = false;
    }
    hide();
    // May be running inside this overlay's own event filter.
    deleteLater();
    emit closed();
}

bool HelpOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        update();
    }
    if (m_routeRegistered && watched->isWidgetType())
        _onPointerEvent(event);
    // Never consumed: the press goes on to the control under the pointer.
    return false;
}

// ---- Help icon ----

HelpBubble::HelpBubble(QString helpText, std::optional<QColor> color, double iconSize, QWidget *parent)
    : QAbstractButton(parent), m_helpText(std::move(helpText)), m_color(color), m_iconSize(iconSize)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setLayoutDirection(Qt::LeftToRight);
    const int side = int(std::ceil(m_iconSize + 8));
    setFixedSize(side, side);
    connect(this, &QAbstractButton::clicked, this, [this] { _showHelpPopup(); });
}

HelpBubble::~HelpBubble()
{
    _removeOverlay();
}

QSize HelpBubble::sizeHint() const
{
    const int side = int(std::ceil(m_iconSize + 8));
    return {side, side};
}

QColor HelpBubble::color() const
{
    return m_color.value_or(toQColor(colors(this).info));
}

void HelpBubble::paintEvent(QPaintEvent *)
{
    const QColor c = color();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = c;
    fill.setAlpha(20);
    QColor ring = c;
    ring.setAlpha(80);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(fill);
    painter.setPen(QPen(ring, 1));
    painter.drawEllipse(box);
    const QRectF icon((width() - m_iconSize) / 2, (height() - m_iconSize) / 2, m_iconSize, m_iconSize);
    paintAppIcon(painter, AppIcon::helpOutline, icon, c);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(c, 1, Qt::DotLine));
        painter.drawEllipse(box);
    }
}

void HelpBubble::_showHelpPopup()
{
    if (m_overlay) {
        _removeOverlay();
        return;
    }
    QWidget *window = this->window();
    m_overlay = new HelpOverlay(window, mapToGlobal(QPoint(0, 0)), size(), m_helpText);
    connect(m_overlay, &HelpOverlay::dismissRequested, this, &HelpBubble::_removeOverlay);
    m_overlay->setLayoutDirection(parentWidget() ? parentWidget()->layoutDirection() : layoutDirection());
    m_overlay->show();
    m_overlay->raise();
}

void HelpBubble::_removeOverlay()
{
    if (!m_overlay)
        return;
    HelpOverlay *overlay = m_overlay;
    m_overlay = nullptr;
    overlay->dismiss();
}

QPointer<HelpOverlay> showMascotHelp(QWidget *control, const QString &text)
{
    auto *overlay = new HelpOverlay(control->window(), control->mapToGlobal(QPoint(0, 0)), control->size(), text);
    QObject::connect(overlay, &HelpOverlay::dismissRequested, overlay, &HelpOverlay::dismiss);
    overlay->setLayoutDirection(control->layoutDirection());
    overlay->show();
    overlay->raise();
    return overlay;
}

} // namespace kivoru
