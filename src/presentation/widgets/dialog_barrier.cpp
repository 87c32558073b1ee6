/*
 * Covers a window with a dimming child widget, shows the content in a panel on it and hands the
 * answer to a waiting coroutine. open() builds and places the barrier; finish() records the value
 * in a shared Outcome, hides the barrier and schedules its deletion. A waiting coroutine holds the
 * Outcome too, so it still gets an answer when the window is destroyed first. Event filters on the
 * window and the panel bring both kinds of size change back to relayout().
 */
#include "presentation/widgets/dialog_barrier.h"

#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/box_shadow.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace kivoru {

namespace {

constexpr int kWindowMargin = 24;

// The panel's outline: all corners rounded, or only the top ones for a sheet.
QPainterPath panelShape(const QRectF &box, double radius, bool atBottom)
{
    QPainterPath shape;
    if (!atBottom) {
        shape.addRoundedRect(box, radius, radius);
        return shape;
    }
    QPainterPath rounded;
    // The box is made longer by one radius and then cut back: at height 300 and radius 20 the
    // lower curves lie between 300 and 320, so the clip leaves square bottom corners.
    rounded.addRoundedRect(box.adjusted(0, 0, 0, radius), radius, radius);
    QPainterPath clip;
    clip.addRect(box);
    return rounded.intersected(clip);
}

// The rounded surface of a dialog; presses on it stay in the dialog.
class DialogPanel : public QWidget {
public:
    DialogPanel(QWidget *parent, double radius, bool atBottom) : QWidget(parent), m_radius(radius), m_atBottom(atBottom)
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape = panelShape(QRectF(rect()), m_radius, m_atBottom);
        painter.fillPath(shape, toQColor(themeOf(this).dialog.color));
        if (colors(this).isHighContrast) {
            painter.setPen(QPen(toQColor(colors(this).border), 1));
            painter.drawPath(shape);
        }
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }

private:
    double m_radius;
    bool m_atBottom;
};

} // namespace

// The answer, shared by the barrier and the coroutine that waits for it. There is room for one
// waiter: a second suspended result() would replace the first handle, so only one may be pending.
struct DialogBarrier::Outcome {
    bool done = false;
    QVariant value;
    std::coroutine_handle<> waiter;

    void complete(QVariant result)
    {
        // The first answer stands: the empty one from the destructor comes after finish() and must
        // not overwrite it.
        if (done)
            return;
        done = true;
        value = std::move(result);
        // Resumed from the event loop, never from inside a destructor or an event handler
        // of the dialog.
        if (auto handle = std::exchange(waiter, {}))
            QMetaObject::invokeMethod(
                qApp, [handle] { handle.resume(); }, Qt::QueuedConnection);
    }

    struct Awaiter {
        std::shared_ptr<Outcome> outcome;
        bool await_ready() const noexcept { return outcome->done; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { outcome->waiter = handle; }
        QVariant await_resume() const { return outcome->value; }
    };
};

DialogBarrier *DialogBarrier::openSheet(QWidget *context, QWidget *content)
{
    Options options;
    options.atBottom = true;
    options.maxWidth = 640;
    // The limit is set on the content, so both insets come off: in a window 1000 high the content
    // gets 800 - 48 = 752 and the panel 800.
    content->setMaximumHeight(std::max(0, int(context->window()->height() * 0.8) - 2 * options.inset));
    return open(context, content, options);
}

DialogBarrier *DialogBarrier::open(QWidget *context, QWidget *content, Options options)
{
    auto *barrier = new DialogBarrier(context->window(), content, options);
    // The dialog speaks the language of the place it was opened from.
    if (const auto language = scopeLanguageOf(context); language && scopeLanguageOf(context->window()) != language)
        setLocalizationScope(barrier, context->locale());
    // The barrier is a child of the window, not of context, so it would not inherit a direction
    // set further in.
    barrier->setLayoutDirection(context->layoutDirection());
    barrier->relayout();
    barrier->show();
    barrier->raise();
    // The barrier takes the focus first, so that Escape works even when the content has nothing to
    // focus. Keys that a focused child ignores climb to it through the parents.
    barrier->setFocus();
    if (QWidget *first = content->nextInFocusChain(); first && content->isAncestorOf(first))
        first->setFocus();
    return barrier;
}

DialogBarrier::DialogBarrier(QWidget *window, QWidget *content, Options options)
    : QWidget(window), m_options(options), m_panel(new DialogPanel(this, options.radius, options.atBottom)),
      m_content(content), m_outcome(std::make_shared<Outcome>())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(options.inset, options.inset, options.inset, options.inset);
    layout->addWidget(content);
    window->installEventFilter(this);
    m_panel->installEventFilter(this);
}

QColor DialogBarrier::scrimColor()
{
    // The toolkit's modal barrier: black at 54 %.
    return QColor(0, 0, 0, 0x8A);
}

DialogBarrier::~DialogBarrier()
{
    // Covers a barrier destroyed without finish(), for example with its window: the waiter resumes
    // with an invalid value.
    m_outcome->complete({});
}

DialogBarrier *DialogBarrier::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *barrier = qobject_cast<const DialogBarrier *>(w))
            return const_cast<DialogBarrier *>(barrier);
    }
    return nullptr;
}

void DialogBarrier::finish(QVariant result)
{
    if (m_outcome->done)
        return;
    // Marked done before hiding, so a finish() set off by the hiding returns at once. Deletion is
    // left to the event loop, as this can run inside the barrier's own event handlers.
    m_outcome->complete(std::move(result));
    hide();
    deleteLater();
}

bool DialogBarrier::isFinished() const
{
    return m_outcome->done;
}

namespace {

// The awaiter is a named local: g++ 12 may destroy a temporary in a co_await operand twice,
// which would release the shared outcome once too often.
template <typename Outcome, typename Awaiter> QCoro::Task<QVariant> awaitOutcome(std::shared_ptr<Outcome> outcome)
{
    Awaiter awaiter{std::move(outcome)};
    QVariant value = co_await awaiter;
    co_return value;
}

} // namespace

QCoro::Task<QVariant> DialogBarrier::result()
{
    // The private types are named here, where access is allowed, and reach the free function as
    // template arguments. The coroutine keeps its own share of the outcome and does not touch the
    // barrier again.
    return awaitOutcome<Outcome, Outcome::Awaiter>(m_outcome);
}

void DialogBarrier::relayout()
{
    const QWidget *window = parentWidget();
    setGeometry(window->rect());
    const int margin = m_options.atBottom ? 0 : kWindowMargin;
    // With the default options a window 400 wide gives a panel of 352, and one 1000 wide gives
    // 460.
    const int width = std::max(0, std::min(m_options.maxWidth, window->width() - 2 * margin));
    QLayout *layout = m_panel->layout();
    layout->activate();
    // Wrapped text gets taller as the panel narrows, so the width is settled first. The window's
    // limit is applied last and wins over the layout's minimum height.
    int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    height = std::min(std::max(height, layout->totalMinimumSize().height()),
                      std::max(0, window->height() - 2 * kWindowMargin));
    const int top = m_options.atBottom ? window->height() - height : (window->height() - height) / 2;
    m_panel->setGeometry((window->width() - width) / 2, top, width, height);
}

void DialogBarrier::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), DialogBarrier::scrimColor());
    painter.setRenderHint(QPainter::Antialiasing);
    // Made at the first paint. In high contrast its alpha is 0, so BoxShadow::paint() returns
    // without blurring anything.
    if (!m_shadow)
        m_shadow =
            std::make_unique<BoxShadow>(QColor(0, 0, 0, colors(this).isHighContrast ? 0 : 60), QPointF(0, 8), 24);
    // A sheet's shadow falls from its top edge only: its box runs on below the window.
    const QRectF box(m_panel->geometry());
    m_shadow->paint(painter, m_options.atBottom ? box.adjusted(0, 0, 0, m_options.radius) : box, m_options.radius);
}

void DialogBarrier::mousePressEvent(QMouseEvent *event)
{
    m_pressedOutside = !m_panel->geometry().contains(event->position().toPoint());
    // Accepted even when the dialog stays open, or Qt would pass the press on to the window
    // beneath.
    event->accept();
}

void DialogBarrier::mouseReleaseEvent(QMouseEvent *event)
{
    const bool outside = !m_panel->geometry().contains(event->position().toPoint());
    // Press and release must both fall outside, so a drag that starts or ends on the panel does
    // not close the dialog. The flag is cleared at each release.
    if (std::exchange(m_pressedOutside, false) && outside && m_options.dismissible)
        finish();
    event->accept();
}

void DialogBarrier::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_options.dismissible) {
        finish();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool DialogBarrier::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    // A panel whose content changes size (recovery form, revealed code) is laid out again.
    if (watched == m_panel && event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::eventFilter(watched, event);
}

} // namespace kivoru
