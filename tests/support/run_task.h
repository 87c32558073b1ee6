#pragma once

// Runs a task to its end in a nested event loop. Unlike QCoro::waitFor, which never returns
// from a task that fails, this rethrows the task's error.
#include "core/thread_handoff.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <utility>

namespace kivoru::test {

inline void runTask(QCoro::Task<> task)
{
    std::exception_ptr error;
    QCoro::waitFor([](QCoro::Task<> inner, std::exception_ptr &failure) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            failure = std::current_exception();
        }
    }(std::move(task), error));
    // What the task awaited was finished on other threads, handed over through Qt.
    markHandoffReceived();
    if (error)
        std::rethrow_exception(error);
}

} // namespace kivoru::test
