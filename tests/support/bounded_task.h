#pragma once

// Runs a task on the test's thread until it ends or a time limit passes, so a task that never
// ends fails its test instead of hanging the whole run. The task's error is rethrown.
#include "core/thread_handoff.h"
#include "support/event_loop.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace kivoru::test {

// True when the task ended within `timeoutMs`; a task still running is left to run on.
inline bool finishes(QCoro::Task<> task, int timeoutMs = 10000)
{
    struct State {
        bool done = false;
        std::exception_ptr error;
    };
    const auto state = std::make_shared<State>();
    QCoro::Task<> running = [](QCoro::Task<> inner, std::shared_ptr<State> out) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            out->error = std::current_exception();
        }
        out->done = true;
    }(std::move(task), state);
    waitUntil([&state] { return state->done; }, timeoutMs);
    markHandoffReceived();
    if (state->error)
        std::rethrow_exception(state->error);
    return state->done;
}

// The task's value when it ended within `timeoutMs`, else none.
template <typename T> std::optional<T> resultWithin(QCoro::Task<T> task, int timeoutMs = 10000)
{
    const auto out = std::make_shared<std::optional<T>>();
    const bool ended = finishes(
        [](QCoro::Task<T> inner, std::shared_ptr<std::optional<T>> result) -> QCoro::Task<> {
            T value = co_await std::move(inner);
            result->emplace(std::move(value));
        }(std::move(task), out),
        timeoutMs);
    if (!ended)
        return std::nullopt;
    return std::move(*out);
}

// A task that did not end in time, thrown by runWithin and valueWithin: the test fails with it.
class TaskTimedOut : public std::runtime_error {
public:
    TaskTimedOut() : std::runtime_error("the task did not end within its time limit") {}
};

// runTask with a time limit.
inline void runWithin(QCoro::Task<> task, int timeoutMs = 10000)
{
    if (!finishes(std::move(task), timeoutMs))
        throw TaskTimedOut();
}

// resultOf with a time limit.
template <typename T> T valueWithin(QCoro::Task<T> task, int timeoutMs = 10000)
{
    std::optional<T> value = resultWithin(std::move(task), timeoutMs);
    if (!value)
        throw TaskTimedOut();
    return std::move(*value);
}

} // namespace kivoru::test
