#include "platform/completion.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <exception>
#include <utility>

namespace kivoru {

void Completion::complete()
{
    if (m_state->done)
        return;
    m_state->done = true;
    std::vector<std::coroutine_handle<>> waiters = std::exchange(m_state->waiters, {});
    for (const std::coroutine_handle<> waiter : waiters)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

namespace {

struct Race {
    Completion settled;
    bool finished = false;
    std::exception_ptr error;
};

QCoro::Task<> runInto(QCoro::Task<> work, std::shared_ptr<Race> race)
{
    try {
        co_await std::move(work);
        race->finished = true;
    } catch (...) {
        race->finished = true;
        race->error = std::current_exception();
    }
    race->settled.complete();
}

} // namespace

QCoro::Task<bool> finishesWithin(QCoro::Task<> work, std::chrono::milliseconds limit)
{
    const std::shared_ptr<Race> race = std::make_shared<Race>();
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [race] { race->settled.complete(); });
    timer.start(limit);
    // Not awaited: it reports into the race, which outlives this wait.
    runInto(std::move(work), race);
    Completion settled = race->settled;
    co_await settled;
    if (!race->finished)
        co_return false;
    if (race->error)
        std::rethrow_exception(race->error);
    co_return true;
}

} // namespace kivoru
