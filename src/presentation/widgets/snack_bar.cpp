/*
 * Puts a message bar over the bottom of a window and takes it away after a delay. Both public show
 * functions end in showBar(), which retires the bar on screen, builds and places the new one as a
 * child of the window, and starts a UiDelay that hides and deletes it. No static pointer is kept:
 * current() finds the bar among the window's children by object name. An event filter on the
 * window places the bar again on each resize.
 */
#include "presentation/widgets/snack_bar.h"

#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/widgets/ui_clock.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace kivoru {

namespace {

constexpr char kObjectName[] = "kivoruSnackBar";
constexpr int kMargin = 16;
constexpr int kMaxWidth = 600;

} // namespace

SnackBar *SnackBar::show(QWidget *context, const QString &message, std::chrono::milliseconds duration)
{
    return showBar(context, message, duration, false);
}

SnackBar *SnackBar::showError(QWidget *context, const QString &message, std::chrono::milliseconds duration)
{
    return showBar(context, message, duration, true);
}

SnackBar *SnackBar::showBar(QWidget *context, const QString &message, std::chrono::milliseconds duration, bool error)
{
    QWidget *window = context->window();
    // Hiding the old bar takes it off the screen at once and out of current(), while deleteLater()
    // frees it when the event loop next runs.
    if (SnackBar *old = current(window)) {
        old->hide();
        old->deleteLater();
    }
    auto *bar = new SnackBar(window, message, error);
    bar->place();
    // The static show() of this class hides the inherited one, so the base class has to be named.
    bar->QFrame::show();
    bar->raise();
    // The delay is the bar's child and dies with it, so a replaced bar leaves no timer behind.
    auto *stay = new UiDelay(duration, bar);
    QObject::connect(stay, &UiDelay::timeout, bar, [bar] {
        bar->hide();
        bar->deleteLater();
    });
    stay->start();
    return bar;
}

SnackBar *SnackBar::current(const QWidget *context)
{
    const QWidget *window = context->window();
    for (SnackBar *bar : window->findChildren<SnackBar *>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly)) {
        // A hidden bar is waiting for its deletion and does not count. isHidden() reads the bar's
        // own state, so a bar over a window not yet shown is still found.
        if (!bar->isHidden())
            return bar;
    }
    return nullptr;
}

SnackBar::SnackBar(QWidget *window, const QString &message, bool error)
    : QFrame(window), m_label(new QLabel(message, this)), m_error(error)
{
    setObjectName(QLatin1String(kObjectName));
    const AppTheme theme = themeOf(window);
    const SnackBarSpec &spec = theme.snackBar;
    const AppPalette &palette = colors(window);
    const Argb background = error ? palette.error : spec.background;
    const Argb ink = !error ? spec.content : palette.isHighContrast ? Argb{0xFF000000} : Argb{0xFFFFFFFF};
    setAttribute(Qt::WA_StyledBackground, true);
    // QLabel is a QFrame too; the object name in the selector keeps the background and the corners
    // off the label.
    setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border-radius: %3px; }")
                      .arg(QLatin1String(kObjectName), toQColor(background).name(QColor::HexArgb))
                      .arg(spec.cornerRadius));
    m_label->setWordWrap(true);
    m_label->setFont(appFont(spec.text));
    m_label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(toQColor(ink).name(QColor::HexArgb)));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(m_label);
    window->installEventFilter(this);
}

QString SnackBar::message() const
{
    return m_label->text();
}

void SnackBar::place()
{
    const QWidget *window = parentWidget();
    const int width = std::min(window->width() - 2 * kMargin, kMaxWidth);
    // The label wraps, so the height depends on the width; the size hint stands in when the layout
    // gives no height for it.
    const int height = layout()->heightForWidth(width) > 0 ? layout()->heightForWidth(width) : sizeHint().height();
    // Centred, with the margin below: in a window of 1000 by 700 a bar 48 high is 600 wide at x
    // 200, y 636. At a window width of 400 it is 368 wide at x 16.
    setGeometry((window->width() - width) / 2, window->height() - height - kMargin, width, height);
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

} // namespace kivoru
