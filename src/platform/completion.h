#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <memory>
#include <vector>

namespace kivoru {

// A one-time event that coroutines on the interface thread wait for. Copies share the event.
// Waiters are resumed through the event loop, never inside complete(), so whoever completes
// it finishes its own step first.
//
// Await a named Completion (`Completion done = x; co_await done;`): it is its own awaiter, so no
// temporary awaiter is made (g++ 12 may destroy such a temporary twice).
class Completion {
public:
    Completion() : m_state(std::make_shared<State>()) {}

    bool isDone() const { return m_state->done; }
    // Marks the event; later calls do nothing.
    void complete();

    bool await_ready() const noexcept { return m_state->done; }
    void await_suspend(std::coroutine_handle<> waiter) { m_state->waiters.push_back(waiter); }
    void await_resume() const noexcept {}

private:
    struct State {
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
    };
    std::shared_ptr<State> m_state;
};

// Runs `work` and waits for it at most `limit`. True when it ended in time (a failure of it is
// rethrown); false when the limit came first: the work then runs on, and its end or failure is
// ignored.
QCoro::Task<bool> finishesWithin(QCoro::Task<> work, std::chrono::milliseconds limit);

} // namespace kivoru
