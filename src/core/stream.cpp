/*
 * Implements the parts of streams that do not depend on the event type: the Qt receiver that
 * carries deliveries to the listener's thread, and the Subscription handle. The handle forwards to
 * a shared control and does nothing once it is empty, as after a move, a cancel or a detach.
 */
#include "core/stream.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

namespace kivoru {

namespace detail {

QObject *makeStreamReceiver()
{
    return new QObject;
}

void postToReceiver(QObject *receiver, std::function<void()> task)
{
    // The queued connection defers the task even when the caller is already on the receiver's
    // thread, so it does not run inside this call.
    QMetaObject::invokeMethod(receiver, std::move(task), Qt::QueuedConnection);
}

void releaseStreamReceiver(QObject *receiver, bool now)
{
    // Deleting the receiver also discards the deliveries still queued to it.
    if (now)
        delete receiver;
    else
        receiver->deleteLater();
}

} // namespace detail

Subscription::Subscription(std::shared_ptr<detail::SubscriptionControl> control) : m_control(std::move(control)) {}

Subscription::Subscription(Subscription &&other) noexcept : m_control(std::move(other.m_control)) {}

Subscription &Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        // Cancel before the pointer is replaced, since dropping the control alone does not cancel
        // the subscription.
        cancel();
        m_control = std::move(other.m_control);
    }
    return *this;
}

Subscription::~Subscription()
{
    cancel();
}

void Subscription::pause()
{
    if (m_control)
        m_control->pause();
}

void Subscription::resume()
{
    if (m_control)
        m_control->resume();
}

void Subscription::cancel()
{
    // Moving the control out first empties the handle before any cancel hook runs, so a nested or
    // repeated cancel does nothing.
    if (auto control = std::move(m_control))
        control->cancel();
}

bool Subscription::isPaused() const
{
    return m_control && m_control->isPaused();
}

bool Subscription::isActive() const
{
    return m_control && m_control->isActive();
}

void Subscription::detach()
{
    m_control.reset();
}

} // namespace kivoru
