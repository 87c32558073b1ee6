/*
 * Tests continuing with the result of a coroutine on behalf of an owner object. Each test starts
 * work that is held at a shared Completion, changes something while it waits, then completes it
 * and turns the event loop. Failures have no caller to reach, so they are checked through the
 * texts that UnhandledErrors collects.
 */
#include "platform/owned_task.h"

#include "platform/completion.h"
#include "support/event_loop.h"
#include "support/unhandled_errors.h"

#include <QObject>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace kivoru {

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Work that ends when `done` completes, with `value` or with a failure.
QCoro::Task<int> heldWork(Completion done, int value, bool fails)
{
    // The Completion is taken by value, yet completing the fixture's object releases this copy:
    // copies share one state.
    co_await done;
    if (fails)
        throw std::runtime_error("store unavailable");
    co_return value;
}

QCoro::Task<> heldVoidWork(Completion done)
{
    co_await done;
}

class OwnedTaskTest : public testing::Test {
protected:
    test::UnhandledErrors unhandled;
    // Held by pointer so that a test can destroy the owner while work is still waiting.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    Completion done;
};

TEST_F(OwnedTaskTest, ContinuesWithTheValueOnlyAfterTheWorkEnds)
{
    std::optional<int> received;
    continueWith(heldWork(done, 7, false), owner.get(), [&](int value) { received = value; });
    // Gives a premature continuation the chance to run, so that the empty value below means
    // something.
    test::processPendingEvents();
    EXPECT_FALSE(received.has_value());

    done.complete();
    ASSERT_TRUE(test::waitUntil([&] { return received.has_value(); }));
    EXPECT_EQ(*received, 7);
    EXPECT_THAT(unhandled.texts, IsEmpty());
}

TEST_F(OwnedTaskTest, DropsTheContinuationWhenTheOwnerIsGone)
{
    bool continued = false;
    continueWith(heldWork(done, 7, false), owner.get(), [&](int) { continued = true; });
    bool voidContinued = false;
    continueWith(heldVoidWork(done), owner.get(), [&] { voidContinued = true; });
    owner.reset();

    done.complete();
    // There is no condition to wait for when nothing should happen, so the loop is turned twice to
    // let a wrongly kept continuation show itself.
    test::processPendingEvents();
    test::processPendingEvents();
    EXPECT_FALSE(continued);
    EXPECT_FALSE(voidContinued);
    EXPECT_THAT(unhandled.texts, IsEmpty());
}

TEST_F(OwnedTaskTest, ReportsFailuresOfTheWorkAndOfTheContinuation)
{
    bool continued = false;
    continueWith(heldWork(done, 0, true), owner.get(), [&](int) { continued = true; });
    // Here the work succeeds and the continuation throws; that error must be reported just like
    // the failure of the work above.
    continueWith(heldVoidWork(done), owner.get(), [] { throw std::runtime_error("view closed"); });

    done.complete();
    ASSERT_TRUE(test::waitUntil([&] { return unhandled.texts.size() == 2; }));
    EXPECT_FALSE(continued);
    EXPECT_THAT(unhandled.texts, ElementsAre("store unavailable", "view closed"));
}

TEST_F(OwnedTaskTest, StartedWorkReportsItsFailureEvenWithoutAnOwner)
{
    // With no owner and no continuation, the failure must still be reported. The Completion is a
    // parameter, so it lives in the coroutine's frame after the lambda object is gone.
    startOwned(
        [](Completion wait) -> QCoro::Task<> {
            co_await wait;
            throw std::runtime_error("disk full");
        }(done),
        nullptr);

    done.complete();
    ASSERT_TRUE(test::waitUntil([&] { return !unhandled.texts.empty(); }));
    EXPECT_THAT(unhandled.texts, ElementsAre("disk full"));
}

} // namespace
} // namespace kivoru
