#pragma once

// The time that the shared controls' delays count on: how long a toast or a snack bar stays,
// when an untouched help bubble closes. Real time unless a clock is installed; tests install
// one that they move on by hand. (Animations take their time from Qt's animation driver,
// which such a test replaces too.)

#include <QObject>
#include <QTimer>

#include <chrono>

namespace kivoru {

class UiDelay;

class UiClock {
public:
    virtual ~UiClock() = default;

    // The installed clock; none means real time.
    static UiClock *installed();
    // Delays started from now on run on `clock`; nullptr returns to real time. A clock that
    // goes away must uninstall itself and drop() what it still holds.
    static void install(UiClock *clock);

protected:
    // `delay` was started on this clock and is due `after` from now.
    virtual void schedule(UiDelay *delay, std::chrono::milliseconds after) = 0;
    // `delay` was stopped, started again or deleted before it was due.
    virtual void cancel(UiDelay *delay) = 0;

    // For the clock's owner: lets a due delay go off, or forgets one that will never be due.
    static void fire(UiDelay *delay);
    static void drop(UiDelay *delay);

    friend class UiDelay;
};

// A one-shot delay, the shared controls' timer: timeout() once, interval() after start(),
// unless stopped or deleted first; on the clock installed when it starts, else real time.
class UiDelay : public QObject {
    Q_OBJECT
public:
    explicit UiDelay(std::chrono::milliseconds interval, QObject *parent = nullptr);
    ~UiDelay() override;

    std::chrono::milliseconds interval() const { return m_interval; }
    // Takes effect at the next start().
    void setInterval(std::chrono::milliseconds interval) { m_interval = interval; }
    bool isActive() const { return m_active; }
    // Starts, or starts again from now.
    void start();
    void stop();

signals:
    void timeout();

private:
    friend class UiClock;
    void fire();

    std::chrono::milliseconds m_interval;
    QTimer m_realTime;
    UiClock *m_clock = nullptr;
    bool m_active = false;
};

} // namespace kivoru
