#pragma once

#include "core/unhandled_error.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <type_traits>
#include <utility>

namespace kivoru {

namespace owned_task_detail {

template <typename T, typename Then> QCoro::Task<> runOwned(QCoro::Task<T> task, QPointer<QObject> owner, Then then)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            if (owner)
                std::invoke(then);
        } else {
            T value = co_await std::move(task);
            if (owner)
                std::invoke(then, std::move(value));
        }
    } catch (...) {
        // The one place where a failure of work that nobody awaits ends up.
        reportUnhandledError(std::current_exception());
    }
}

} // namespace owned_task_detail

// Continues after asynchronous work on behalf of `owner`: when `task` ends, `then` runs with its
// value, but only while `owner` still exists. A failure of the work or of `then` goes to
// reportUnhandledError, never to the caller. The caller keeps no handle: the work belongs to the
// owner's lifetime, so code after an await never checks whether its object is still there.
template <typename T, typename Then> void continueWith(QCoro::Task<T> task, QObject *owner, Then then)
{
    owned_task_detail::runOwned(std::move(task), QPointer<QObject>(owner), std::move(then));
}

// Starts work whose end nobody waits for; its failure is reported like continueWith's.
inline void startOwned(QCoro::Task<> task, QObject *owner)
{
    continueWith(std::move(task), owner, [] {});
}

} // namespace kivoru
