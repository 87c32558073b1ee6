#pragma once

// Waiting on the benchmark's thread as the interface thread would: idle in the event loop.

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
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

// Waits for a coroutine's result in the event loop, as the interface thread would; its failure
// is rethrown.
template <typename T> T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr failure;
    auto collect = [](QCoro::Task<T> running, std::optional<T> *into, std::exception_ptr *failed) -> QCoro::Task<> {
        try {
            into->emplace(co_await running);
        } catch (...) {
            *failed = std::current_exception();
        }
    };
    QCoro::Task<> collecting = collect(std::move(task), &result, &failure);
    waitFor([&result, &failure] { return result.has_value() || failure; });
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}
