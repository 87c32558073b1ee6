/*
 * Calls back on window size changes by filtering the events of two widgets, the owner and its
 * current window; follow() moves the second filter when the window changes.
 */
#include "presentation/widgets/window_resize_watch.h"

#include <QEvent>

namespace kivoru {

WindowResizeWatch::WindowResizeWatch(QWidget *owner, std::function<void()> onResize)
    : QObject(owner), m_owner(owner), m_onResize(std::move(onResize))
{
    owner->installEventFilter(this);
    follow();
}

void WindowResizeWatch::follow()
{
    QWidget *current = m_owner->window();
    if (current == m_window)
        return;
    // The owner's filter must stay even when the owner was its own window, since it reports the
    // next new parent.
    if (m_window && m_window != m_owner)
        m_window->removeEventFilter(this);
    m_window = current;
    if (current != m_owner)
        current->installEventFilter(this);
}

bool WindowResizeWatch::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_owner && (type == QEvent::ParentChange || type == QEvent::Show)) {
        follow();
        m_onResize();
    }
    if (watched == m_window && type == QEvent::Resize)
        m_onResize();
    return QObject::eventFilter(watched, event);
}

} // namespace kivoru
