/*
 * Runs one-shot delays on a QTimer or on an installed clock. A delay picks its source in start()
 * and remembers it, so a later install() does not move a running delay and stop() cancels on the
 * clock that holds it.
 */
#include "presentation/widgets/ui_clock.h"

namespace kivoru {

namespace {

UiClock *&installedClock()
{
    static UiClock *clock = nullptr;
    return clock;
}

} // namespace

UiClock *UiClock::installed()
{
    return installedClock();
}

void UiClock::install(UiClock *clock)
{
    installedClock() = clock;
}

void UiClock::fire(UiDelay *delay)
{
    delay->fire();
}

// Clears the link without calling cancel(), so the delay no longer reaches for a clock that is
// going away.
void UiClock::drop(UiDelay *delay)
{
    delay->m_clock = nullptr;
    delay->m_active = false;
}

UiDelay::UiDelay(std::chrono::milliseconds interval, QObject *parent) : QObject(parent), m_interval(interval)
{
    m_realTime.setSingleShot(true);
    connect(&m_realTime, &QTimer::timeout, this, [this] { fire(); });
}

UiDelay::~UiDelay()
{
    stop();
}

void UiDelay::start()
{
    stop();
    m_active = true;
    m_clock = UiClock::installed();
    if (m_clock)
        m_clock->schedule(this, m_interval);
    else
        m_realTime.start(m_interval);
}

void UiDelay::stop()
{
    if (m_clock)
        m_clock->cancel(this);
    m_clock = nullptr;
    m_realTime.stop();
    m_active = false;
}

void UiDelay::fire()
{
    if (!m_active)
        return;
    // The state is cleared before the signal, so a slot may call start() again without having its
    // new run wiped out.
    m_active = false;
    m_clock = nullptr;
    emit timeout();
}

} // namespace kivoru
