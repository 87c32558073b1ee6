#pragma once

// What the asynchronous provider kinds share: an element holding an AsyncValue, and future().

#include "platform/async_value.h"
#include "platform/provider_container_core.h"

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kivoru {

namespace detail {

template <typename T> struct AsyncWaiter {
    std::optional<AsyncValue<T>> outcome; // data or error
    std::coroutine_handle<> handle;

    void complete(AsyncValue<T> value)
    {
        outcome = std::move(value);
        if (handle)
            resumeLater(std::exchange(handle, {}));
    }
};

template <typename T> struct WaiterAwaitable {
    std::shared_ptr<AsyncWaiter<T>> waiter;

    bool await_ready() const noexcept { return waiter->outcome.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { waiter->handle = handle; }
    T await_resume() { return waiter->outcome->requireValue(); }
};

template <typename T> QCoro::Task<T> awaitOutcome(std::shared_ptr<AsyncWaiter<T>> waiter)
{
    // A named awaiter: g++ 12 mishandles non-trivial temporaries in a co_await expression.
    WaiterAwaitable<T> awaitable{std::move(waiter)};
    T value = co_await awaitable;
    co_return value;
}

template <typename T> class AsyncElement;

// Awaits a provider's task and stores its outcome, unless that build has been disposed since.
template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::shared_ptr<Ref> keepRef, std::weak_ptr<int> alive,
                     AsyncElement<T> *element)
{
    std::optional<AsyncValue<T>> outcome;
    try {
        T value = co_await task;
        outcome.emplace(AsyncValue<T>::data(std::move(value)));
    } catch (...) {
        outcome.emplace(AsyncValue<T>::error(std::current_exception()));
    }
    keepRef.reset();
    if (!alive.expired())
        element->assign(std::move(*outcome));
}

// An element that holds an AsyncValue<T> and offers future().
template <typename T> class AsyncElement : public ValueElement<AsyncValue<T>> {
public:
    using ValueElement<AsyncValue<T>>::ValueElement;

    AsyncValue<T> asyncValue() const
    {
        const AsyncValue<T> *value = this->valueIfAny();
        return value ? *value : AsyncValue<T>::loading();
    }
    void assign(AsyncValue<T> value) { this->setValue(std::move(value)); }

    // The current data or error, or else the next one.
    QCoro::Task<T> future()
    {
        auto waiter = std::make_shared<AsyncWaiter<T>>();
        AsyncValue<T> value = asyncValue();
        if (value.isLoading())
            m_waiters.push_back(waiter);
        else
            waiter->outcome = std::move(value);
        return awaitOutcome(std::move(waiter));
    }

protected:
    // Runs a task as this build's value: loading until it ends (unless it already has).
    void runTask(std::function<QCoro::Task<T>()> start)
    {
        m_alive = std::make_shared<int>(0);
        std::optional<QCoro::Task<T>> task;
        try {
            task.emplace(start());
        } catch (...) {
            assign(AsyncValue<T>::error(std::current_exception()));
            return;
        }
        if (!task->isReady())
            assign(AsyncValue<T>::loading());
        settle<T>(std::move(*task), this->currentRef(), m_alive, this);
    }

    void onValueChanged() override
    {
        AsyncValue<T> value = asyncValue();
        if (value.isLoading())
            return;
        if (m_waiters.empty())
            return;
        for (auto &waiter : std::exchange(m_waiters, {}))
            waiter->complete(value);
        this->releaseIfUnneeded();
    }
    bool isAwaited() const override { return !m_waiters.empty(); }
    void onValueDisposed() override { m_alive.reset(); }
    void onElementDisposed() override
    {
        auto error = std::make_exception_ptr(ProviderDisposedError("provider disposed: " + this->name().toStdString()));
        for (auto &waiter : std::exchange(m_waiters, {}))
            waiter->complete(AsyncValue<T>::error(error));
    }

private:
    std::vector<std::shared_ptr<AsyncWaiter<T>>> m_waiters;
    std::shared_ptr<int> m_alive; // expires when the build that started the task is disposed
};

} // namespace detail

} // namespace kivoru
