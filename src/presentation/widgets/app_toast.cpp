/*
 * Shows short messages as a stack of overlays in the lower corner of a window. show() makes a
 * view, adds its entry to one process-wide list and starts both the entrance and the dismiss
 * timer; the position in that list decides how high a toast sits. The timer or a click leads to
 * _dismiss(), which runs the same animation backwards, removes the entry and lets the others move
 * down. Each animation step calls relayout(), which places the toast and its shadow together.
 */
#include "presentation/widgets/app_toast.h"

#include "core/theme/app_palette.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/widgets/app_icons.h"
#include "presentation/widgets/box_shadow.h"
#include "presentation/widgets/cubic_curve.h"
#include "presentation/widgets/ui_clock.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace kivoru {

namespace {

constexpr double kRadiusToast = 16;
constexpr int kStripe = 4;
constexpr int kInsetXToast = 16;
constexpr int kInsetYToast = 12;
constexpr int kIcon = 22;
constexpr int kIconGap = 8;
// Desktop windows have no system bars over their content.
constexpr int kSafeAreaBottom = 0;

// Used both for measuring in boxSize() and for drawing in paintEvent(); with different fonts the
// text would no longer fit its box.
QFont messageFont()
{
    return appFont({16, 500, {}});
}

// Success takes its colour from the light palette even when another palette is active, while error
// and info follow the palette passed in.
Argb accentOf(ToastType type, const AppPalette &p)
{
    switch (type) {
    case ToastType::success:
        return kLightPalette.success;
    case ToastType::error:
        return p.error;
    case ToastType::info:
        break;
    }
    return p.info;
}

AppIcon iconOf(ToastType type)
{
    switch (type) {
    case ToastType::success:
        return AppIcon::checkCircle;
    case ToastType::error:
        return AppIcon::errorCircle;
    case ToastType::info:
        break;
    }
    return AppIcon::infoCircle;
}

// The text's share of the widest toast: kMaxWidth less 4 for the stripe, 32 for the insets, 22 for
// the icon and 8 for the gap, so kMaxWidth - 66.
int textWidth()
{
    return AppToast::kMaxWidth - kStripe - 2 * kInsetXToast - kIcon - kIconGap;
}

// The message laid out in lines of at most `width`.
QSizeF layOut(QTextLayout &layout, double width)
{
    // Breaks inside a word when a single word is wider than the line, so a long unbroken text
    // cannot run out of the toast.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    double widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the next line is created, because it decides where that
        // next line begins. The natural width gathered below is what the text really uses, which
        // lets short messages have narrow toasts.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, y};
}

} // namespace

// The shadow beneath a toast; presses fall through it.
class ToastShadow : public QWidget {
public:
    // A separate widget next to the toast, since a widget cannot paint outside its own rectangle.
    // It keeps a plain pointer to the toast, whose destructor deletes the shadow.
    ToastShadow(QWidget *parent, AppToastView *toast) : QWidget(parent), m_toast(toast)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_shadow = BoxShadow(QColor(0, 0, 0, 31), QPointF(0, 4), 12);
    }
    // Rounded up to whole pixels, as relayout() enlarges the toast's integer rectangle by it.
    // paintEvent() takes the same margin off again to find the toast's box.
    int margin() const { return int(std::ceil(m_shadow.extent())); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The same curve as in the toast's own painting, so both fade together.
        painter.setOpacity(CubicCurve::easeOut.transform(m_toast->visibility()));
        m_shadow.paint(painter, QRectF(margin(), margin(), width() - 2 * margin(), height() - 2 * margin()),
                       kRadiusToast);
    }

private:
    AppToastView *m_toast;
    BoxShadow m_shadow;
};

// The stack's record of one toast, shared with the handlers of its timer and animation. The view
// pointer turns null by itself when the widget is destroyed, so handlers check it before use.
struct ToastEntry {
    QPointer<AppToastView> view;
    bool dismissing = false;
};

namespace {

// Oldest first. The index in this list is the toast's place in the stack, 0 being the lowest.
std::vector<std::shared_ptr<ToastEntry>> &_active()
{
    static std::vector<std::shared_ptr<ToastEntry>> entries;
    return entries;
}

void redrawAll()
{
    for (const auto &entry : _active())
        if (entry->view)
            entry->view->relayout();
}

std::shared_ptr<ToastEntry> entryOf(const AppToastView *view)
{
    for (const auto &entry : _active())
        if (entry->view == view)
            return entry;
    return nullptr;
}

// May be called twice for one toast, at the end of its exit and again when the widget is
// destroyed; the second call finds nothing and returns. The new layout moves the toasts above down
// by one place.
void forget(const std::shared_ptr<ToastEntry> &entry)
{
    auto &all = _active();
    const auto it = std::find(all.begin(), all.end(), entry);
    if (it == all.end())
        return;
    all.erase(it);
    redrawAll();
}

} // namespace

// The first call wins: a click while the toast is already leaving changes nothing, and the timer
// is stopped so that it does not fire during the exit.
void _dismiss(const std::shared_ptr<ToastEntry> &entry)
{
    if (entry->dismissing || !entry->view)
        return;
    entry->dismissing = true;
    AppToastView *view = entry->view;
    view->dismissTimer()->stop();
    QVariantAnimation *controller = view->m_controller;
    // Connected here and not in show(), because the entrance also ends with finished() and would
    // otherwise remove the toast as soon as it had arrived.
    QObject::connect(controller, &QVariantAnimation::finished, view, [entry] {
        AppToastView *gone = entry->view;
        forget(entry);
        // Deferred, since this runs inside a signal of the animation, which is a child of the
        // view.
        if (gone)
            gone->deleteLater();
    });
    // A toast still sliding in turns round where it is: at 0.6 it goes back from 0.6 to 0. One
    // that has arrived has a stopped animation, which must be started again and then runs from 1
    // to 0.
    controller->setDirection(QAbstractAnimation::Backward);
    if (controller->state() != QAbstractAnimation::Running)
        controller->start();
}

void AppToast::show(QWidget *context, const QString &message, ToastType type, std::chrono::milliseconds duration)
{
    QWidget *window = context->window();
    // The parent is the window, so the toast lies over its whole content, but the reading
    // direction is taken from the widget that asked for the toast.
    auto *view = new AppToastView(window, message, type, context->layoutDirection());
    auto entry = std::make_shared<ToastEntry>();
    entry->view = view;
    // Must come before redrawAll(), which needs the entry to find the new toast's index and so
    // give it its place before it is shown.
    _active().push_back(entry);
    // A toast that goes with its window leaves the stack at once.
    QObject::connect(view, &QObject::destroyed, [weak = std::weak_ptr<ToastEntry>(entry)] {
        // Held weakly, so this handler does not keep the entry alive on its own.
        if (auto gone = weak.lock())
            forget(gone);
    });
    redrawAll();
    if (view->m_shadow) {
        // The shadow is raised before the toast, which puts both above the window's content and
        // the toast above its shadow.
        view->m_shadow->show();
        view->m_shadow->raise();
    }
    view->QWidget::show();
    view->raise();
    view->m_controller->start();
    // Replaces the constructor's default. The time counts from now, so it includes the entrance.
    view->m_timer->setInterval(duration);
    QObject::connect(view->m_timer, &UiDelay::timeout, view, [entry] { _dismiss(entry); });
    view->m_timer->start();
}

QList<AppToastView *> AppToast::active()
{
    QList<AppToastView *> views;
    for (const auto &entry : _active())
        if (entry->view)
            views.append(entry->view);
    return views;
}

AppToastView::AppToastView(QWidget *window, QString message, ToastType type, Qt::LayoutDirection direction)
    : QWidget(window), m_message(std::move(message)), m_type(type)
{
    setLayoutDirection(direction);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    // High contrast does without a shadow; paintEvent() draws a border there instead.
    if (!colors(window).isHighContrast)
        m_shadow = new ToastShadow(window, this);
    m_controller = new QVariantAnimation(this);
    m_controller->setStartValue(0.0);
    m_controller->setEndValue(1.0);
    m_controller->setDuration(AppToast::kAnimationMs);
    connect(m_controller, &QVariantAnimation::valueChanged, this, [this] { relayout(); });
    m_timer = new UiDelay(AppToast::defaultDuration, this);
    // The toast is positioned by hand and not by a layout, so it has to watch the window for size
    // changes itself.
    window->installEventFilter(this);
}

AppToastView::~AppToastView()
{
    delete m_shadow;
}

// Gives -1 once the toast has left the list; restingGeometry() treats that as place 0.
int AppToastView::stackIndex() const
{
    const auto &all = _active();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i]->view == this)
            return int(i);
    return -1;
}

// A view without an entry has already been removed from the stack and counts as dismissing.
bool AppToastView::isDismissing() const
{
    const auto entry = entryOf(this);
    return !entry || entry->dismissing;
}

UiDelay *AppToastView::dismissTimer() const
{
    return m_timer;
}

// The animation's linear progress from 0 to 1. Callers apply their own curves, one for the opacity
// and others for the slide.
double AppToastView::visibility() const
{
    return m_controller->currentValue().toDouble();
}

// Everything but the text takes 4 + 32 + 22 + 8 = 66 pixels, so a one-line text 100 wide gives a
// toast 166 wide, if the window has room. In a very narrow window the room for text stops at 0
// instead of going negative.
QSize AppToastView::boxSize() const
{
    const int window = parentWidget()->width() - 2 * AppToast::kEdgeMargin;
    const int fixed = kStripe + 2 * kInsetXToast + kIcon + kIconGap;
    const int available = std::max(0, std::min(AppToast::kMaxWidth, window) - fixed);
    QTextLayout layout(m_message, messageFont());
    const int room = std::min(available, textWidth());
    const QSizeF text = layOut(layout, room);
    // A message that wraps takes the whole width the toast may have.
    const int width = fixed + (layout.lineCount() > 1 ? room : int(std::ceil(text.width())));
    // The icon sets the least height: a text 20 high still gives 24 + 22 = 46, while one 40 high
    // gives 64.
    const int height = 2 * kInsetYToast + std::max(kIcon, int(std::ceil(text.height())));
    return {width, height};
}

// The place once the slide is over: the right corner, or the left one in right-to-left layouts.
// The toast at index 2 has its lower edge kEdgeMargin + 2 * kStackStep above the window's.
QRect AppToastView::restingGeometry() const
{
    const QWidget *window = parentWidget();
    const QSize size = boxSize();
    const int index = std::max(0, stackIndex());
    const int x = layoutDirection() == Qt::RightToLeft ? AppToast::kEdgeMargin
                                                       : window->width() - AppToast::kEdgeMargin - size.width();
    const int bottom = kSafeAreaBottom + AppToast::kEdgeMargin + index * AppToast::kStackStep;
    return {QPoint(x, window->height() - bottom - size.height()), size};
}

void AppToastView::relayout()
{
    QRect box = restingGeometry();
    // Slides in from one toast width to the left, whatever the reading direction.
    const double v = visibility();
    const bool leaving = m_controller->direction() == QAbstractAnimation::Backward;
    const double eased = (leaving ? CubicCurve::easeInCubic : CubicCurve::easeOutCubic).transform(v);
    // At eased 0 a toast 300 wide is shifted by -300, at 0.5 by -150 and at 1 not at all. The
    // resting place is computed anew each time, so a resize or a change in the stack during the
    // slide is taken in.
    box.translate(int(std::lround(-box.width() * (1 - eased))), 0);
    setGeometry(box);
    // Moving a widget does not by itself repaint it, but the opacity has changed with the progress
    // as well.
    update();
    if (m_shadow) {
        const int margin = static_cast<ToastShadow *>(m_shadow.data())->margin();
        m_shadow->setGeometry(box.adjusted(-margin, -margin, margin, margin));
        m_shadow->update();
    }
}

void AppToastView::paintEvent(QPaintEvent *)
{
    const AppPalette &p = colors(this);
    const QColor accent = toQColor(accentOf(m_type, p));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(CubicCurve::easeOut.transform(visibility()));

    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, kRadiusToast, kRadiusToast);
    painter.save();
    // The clip gives the square fills below the toast's rounded corners. It is lifted again by
    // restore() before the border is drawn.
    painter.setClipPath(shape);
    painter.fillRect(box, toQColor(p.surfaceRaised));
    QColor tint = accent;
    tint.setAlphaF(0.12f);
    // Laid over the opaque surface at 12 percent, so the accent colours the toast lightly without
    // letting the window show through.
    painter.fillRect(box, tint);
    const QRectF stripe(rtl ? box.width() - kStripe : 0, 0, kStripe, box.height());
    painter.fillRect(stripe, accent);
    painter.restore();
    if (p.isHighContrast) {
        painter.setPen(QPen(toQColor(p.border), 2));
        // A pen 2 wide covers 1 on each side of its path, so the path is inset by 1 to stay within
        // the widget, and its radius is 1 smaller to keep the outer edge on the toast's shape.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), kRadiusToast - 1, kRadiusToast - 1);
    }

    // The stripe lies on the side where reading starts, and the content gets the rest. Left to
    // right, the icon begins at 4 + 16 = 20 and the text at 20 + 22 + 8 = 50. Right to left in a
    // toast 366 wide, the icon begins at 324 and the text fills 16 to 316.
    const double contentLeft = rtl ? 0 : kStripe;
    const double contentWidth = box.width() - kStripe;
    const double iconX = rtl ? contentLeft + contentWidth - kInsetXToast - kIcon : contentLeft + kInsetXToast;
    paintAppIcon(painter, iconOf(m_type), QRectF(iconX, (box.height() - kIcon) / 2, kIcon, kIcon), accent);

    QTextLayout layout(m_message, messageFont());
    // Equals the toast's width less the 66 that boxSize() added, so the lines break here just as
    // they did when measured.
    const double textRoom = contentWidth - 2 * kInsetXToast - kIcon - kIconGap;
    QTextOption option;
    option.setTextDirection(layoutDirection());
    // Leading follows the text direction set above, so right-to-left messages line up next to
    // their icon on the right.
    option.setAlignment(Qt::AlignLeading);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(textRoom);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    const double textX = rtl ? contentLeft + kInsetXToast : iconX + kIcon + kIconGap;
    painter.setPen(toQColor(p.textPrimary));
    // After the loop y holds the text's full height, which centres the block vertically.
    layout.draw(&painter, QPointF(textX, (box.height() - y) / 2));
}

// Dismisses on release, not on press, so dragging off the toast before letting go keeps it.
void AppToastView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        if (auto entry = entryOf(this))
            _dismiss(entry);
    }
    QWidget::mouseReleaseEvent(event);
}

// Keeps the toast in its corner while the window changes size. The event is passed on, so the
// window still handles it.
bool AppToastView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

} // namespace kivoru
