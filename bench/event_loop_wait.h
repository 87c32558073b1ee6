#pragma once

// Waiting on the benchmark's thread as the interface thread would: idle in the event loop.

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <functional>
#include <type_traits>

// Sleeps in the event loop until `done` holds.
inline void waitFor(const std::function<bool()> &done)
{
    QEventLoop loop;
    while (!done())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

// Waits as a coroutine awaiting the future would: woken by the watcher's finished signal.
template <typename T> T awaitFuture(QFuture<T> future)
{
    QFutureWatcher<T> watcher;
    bool finished = false;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, [&finished] { finished = true; });
    watcher.setFuture(future);
    waitFor([&] { return finished; });
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}
