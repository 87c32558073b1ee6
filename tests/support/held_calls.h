#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <utility>
#include <vector>

namespace kivoru::test {

// Lets a fake hold its calls until the test releases them: while `holding` is set, pass()
// waits; release() lets every waiting call go on, in order.
class HeldCalls {
public:
    bool holding = false;

    int waiting() const { return int(m_waiting.size()); }
    void release()
    {
        holding = false;
        for (std::coroutine_handle<> call : std::exchange(m_waiting, {}))
            call.resume();
    }

    QCoro::Task<> pass()
    {
        if (!holding)
            co_return;
        // A named awaiter: g++ 12 may destroy a temporary one twice.
        Awaiter awaiter{this};
        co_await awaiter;
    }

private:
    struct Awaiter {
        HeldCalls *calls;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { calls->m_waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };

    std::vector<std::coroutine_handle<>> m_waiting;
};

} // namespace kivoru::test
