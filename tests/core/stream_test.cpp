/*
 * Exercises push streams from the producer's sink to the listener's callbacks: delivery order,
 * pausing, cancelling, errors, operators, delivery across threads and broadcasting. Source plays
 * the producer and exposes its sinks, so a test can send events by hand, while Recorder writes
 * down what arrives. Events sent on the listener's own thread arrive within the add call, but
 * those added during listen or from another thread wait for the listener's event loop. Tests of
 * the second kind therefore run the loop before they look at the result.
 */
#include "core/stream.h"

#include "support/event_loop.h"

#include <QObject>
#include <QThread>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace kivoru {

using test::processPendingEvents;
using test::waitUntil;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Records what a listener receives, as text, with the thread of each delivery.
struct Recorder {
    // Both vectors grow together, one entry per delivery. They have no lock, so read them on the
    // thread on which the listener runs.
    std::vector<std::string> events;
    std::vector<QThread *> threads;

    // The callbacks keep a pointer to this recorder, so it must stay in place and outlive the
    // subscription. The tests declare the recorder before the handle, which is then destroyed
    // first and cancels.
    Subscription listen(const Stream<int> &stream)
    {
        return stream.listen(
            [this](const int &value) {
                events.push_back(std::to_string(value));
                threads.push_back(QThread::currentThread());
            },
            [this](std::exception_ptr error) {
                events.push_back("error:" + errorText(error).toStdString());
                threads.push_back(QThread::currentThread());
            },
            [this] {
                events.push_back("done");
                threads.push_back(QThread::currentThread());
            });
    }
};

// A stream whose producer hands each listener's sink to the test and counts the controls.
struct Source {
    // One sink per listen call, in listening order, so sinks[0] belongs to the first listener.
    std::vector<StreamSink<int>> sinks;
    int starts = 0;
    int pauses = 0;
    int resumes = 0;
    int cancels = 0;

    Stream<int> stream()
    {
        // The producer runs once for each listener and keeps a pointer to this Source, which must
        // therefore outlive the listening. The counters add up the controls of all its listeners.
        return Stream<int>([this](const StreamSink<int> &sink) {
            ++starts;
            sinks.push_back(sink);
            sink.onPause([this] { ++pauses; });
            sink.onResume([this] { ++resumes; });
            sink.onCancel([this] { ++cancels; });
        });
    }
    // Gives the sink of the newest listener. It needs at least one listen call before it, and a
    // later listen may move the vector's storage, so the reference should not be kept.
    const StreamSink<int> &sink() const { return sinks.back(); }
};

// Builds the exception pointer without throwing; the text is what Recorder later writes after
// "error:".
std::exception_ptr failure(const char *text)
{
    return std::make_exception_ptr(std::runtime_error(text));
}

// Collects what reaches the unhandled-error handler while it lives.
class CapturedUnhandledErrors {
public:
    CapturedUnhandledErrors()
    {
        // Installing a handler gives back the one before it, which is kept for the destructor. The
        // lock is there because the handler can be called on another thread than the one that
        // reads the texts.
        m_previous = setUnhandledErrorHandler([this](std::exception_ptr error) {
            std::lock_guard lock(m_mutex);
            m_texts.push_back(errorText(error).toStdString());
        });
    }
    // The installed handler points to this object, so it has to be replaced before the members are
    // destroyed; a destructor's body runs before that.
    ~CapturedUnhandledErrors() { setUnhandledErrorHandler(m_previous); }
    // Returns a copy made under the lock, so the caller can compare it while further errors are
    // stored.
    std::vector<std::string> texts()
    {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }

private:
    UnhandledErrorHandler m_previous;
    std::mutex m_mutex;
    std::vector<std::string> m_texts;
};

} // namespace

TEST(StreamTest, NothingRunsUntilListenedAndEachListenRunsItsOwnProducer)
{
    Source source;
    Stream<int> stream = source.stream();
    // Making the stream must not run the producer; the count rises with the listen calls below.
    EXPECT_EQ(source.starts, 0);

    Recorder first;
    Recorder second;
    Subscription a = first.listen(stream);
    Subscription b = second.listen(stream);
    ASSERT_EQ(source.starts, 2);

    source.sinks[0].add(1);
    source.sinks[1].add(2);
    EXPECT_THAT(first.events, ElementsAre("1"));
    EXPECT_THAT(second.events, ElementsAre("2"));
}

TEST(StreamTest, ErrorsDoNotEndTheSubscriptionAndDoneDoes)
{
    Source source;
    Recorder recorder;
    Subscription subscription = recorder.listen(source.stream());

    source.sink().add(1);
    source.sink().addError(failure("boom"));
    source.sink().add(2);
    // An error is an ordinary event here: values still follow it, and only close ends the
    // subscription.
    EXPECT_TRUE(subscription.isActive());
    source.sink().close();
    // Both events after close are dropped, so done stays the last entry.
    source.sink().add(3);
    source.sink().addError(failure("late"));

    EXPECT_THAT(recorder.events, ElementsAre("1", "error:boom", "2", "done"));
    EXPECT_FALSE(subscription.isActive());
    EXPECT_FALSE(source.sink().isActive());
    subscription.cancel();
    EXPECT_EQ(source.cancels, 0) << "a finished subscription is not cancelled";
}

TEST(StreamTest, ListenNeverDeliversItselfButLaterAddsOnTheListenersThreadArriveAtOnce)
{
    std::vector<StreamSink<int>> sinks;
    // These two adds run inside listen, before the caller holds its handle, so they are held back.
    Stream<int> stream([&sinks](const StreamSink<int> &sink) {
        sink.add(1);
        sink.add(2);
        sinks.push_back(sink);
    });
    Recorder recorder;
    Subscription subscription = recorder.listen(stream);
    EXPECT_THAT(recorder.events, IsEmpty());

    sinks[0].add(3); // the two held events go first
    EXPECT_THAT(recorder.events, ElementsAre("1", "2", "3"));
    // The held events have already gone out with the 3; running the loop must not deliver them
    // again.
    processPendingEvents();
    EXPECT_THAT(recorder.events, ElementsAre("1", "2", "3"));
}

TEST(StreamTest, EventsAddedWhileStartingArriveThroughTheEventLoop)
{
    Recorder recorder;
    // The stream is a temporary and is gone after this statement, yet the subscription goes on.
    // fromValues also closes after its last value, hence the done.
    Subscription subscription = recorder.listen(Stream<int>::fromValues({4, 5}));
    EXPECT_THAT(recorder.events, IsEmpty());
    processPendingEvents();
    EXPECT_THAT(recorder.events, ElementsAre("4", "5", "done"));
}

TEST(StreamTest, AnAddFromInsideAListenerComesAfterTheCurrentEvent)
{
    Source source;
    std::vector<std::string> events;
    Subscription subscription = source.stream().listen([&](const int &value) {
        events.push_back(std::to_string(value));
        // This add happens while the callback for 1 is still running. A nested delivery would give
        // "1", "2", "end 2", "end 1"; instead 2 waits until the callback returns.
        if (value == 1)
            source.sink().add(2);
        events.push_back("end " + std::to_string(value));
    });
    // Both values are delivered before this call returns, as no event loop runs before the check.
    source.sink().add(1);
    EXPECT_THAT(events, ElementsAre("1", "end 1", "2", "end 2"));
}

TEST(StreamTest, APausedSubscriptionHoldsEventsAndDeliversThemInOrderOnResume)
{
    Source source;
    Recorder recorder;
    Subscription subscription = recorder.listen(source.stream());

    // Pauses are not counted: the producer hears of the first one only, and a single resume below
    // ends both.
    subscription.pause();
    subscription.pause();
    EXPECT_TRUE(subscription.isPaused());
    EXPECT_EQ(source.pauses, 1);
    source.sink().add(1);
    source.sink().addError(failure("held"));
    source.sink().add(2);
    // Running the loop shows that a pause really holds the events and does not just delay them to
    // the next turn.
    processPendingEvents();
    EXPECT_THAT(recorder.events, IsEmpty());

    // What the producer sends when told of the resume comes after the held events.
    source.sinks[0].onResume([&source] {
        ++source.resumes;
        source.sink().add(3);
    });
    subscription.resume();
    EXPECT_FALSE(subscription.isPaused());
    // The handler set above replaces the one from Source; if both ran, this count would be 2.
    EXPECT_EQ(source.resumes, 1);
    EXPECT_THAT(recorder.events, ElementsAre("1", "error:held", "2", "3"));

    // Resuming a subscription that is not paused does nothing, so the producer is not told again.
    subscription.resume();
    EXPECT_EQ(source.resumes, 1);
}

TEST(StreamTest, DoneIsHeldWhilePausedToo)
{
    Source source;
    Recorder recorder;
    Subscription subscription = recorder.listen(source.stream());
    subscription.pause();
    source.sink().add(1);
    source.sink().close();
    // Although the producer has closed, the subscription stays active until done has been
    // delivered.
    EXPECT_TRUE(subscription.isActive());
    subscription.resume();
    EXPECT_THAT(recorder.events, ElementsAre("1", "done"));
    EXPECT_FALSE(subscription.isActive());
}

TEST(StreamTest, CancelTellsTheProducerOnceAndDropsEverythingAfter)
{
    Source source;
    Recorder recorder;
    Subscription subscription = recorder.listen(source.stream());
    source.sink().add(1);
    subscription.cancel();
    // A second cancel has no effect, so the producer is told once.
    subscription.cancel();
    EXPECT_EQ(source.cancels, 1);
    EXPECT_FALSE(source.sink().isActive());
    source.sink().add(2);
    // A cancelled listener gets no done either, so done means that the stream ended by itself.
    source.sink().close();
    processPendingEvents();
    EXPECT_THAT(recorder.events, ElementsAre("1"));
}

TEST(StreamTest, DroppingTheHandleCancelsAndDetachLetsTheSubscriptionRunOn)
{
    Source source;
    Recorder dropped;
    Recorder detached;
    {
        Subscription a = dropped.listen(source.stream());
        Subscription b = detached.listen(source.stream());
        // After detach the handle no longer controls the subscription, so leaving the block
        // cancels a alone.
        b.detach();
    }
    EXPECT_EQ(source.cancels, 1);
    source.sinks[0].add(1);
    source.sinks[1].add(2);
    // No handle is left to cancel this subscription; closing ends it while its recorder still
    // exists.
    source.sinks[1].close();
    EXPECT_THAT(dropped.events, IsEmpty());
    EXPECT_THAT(detached.events, ElementsAre("2", "done"));
}

TEST(StreamTest, MovingAHandleKeepsTheSubscriptionAndOverwritingOneCancelsIt)
{
    Source source;
    Recorder recorder;
    Subscription first = recorder.listen(source.stream());
    // The emptied handle must not cancel when it is destroyed, or the moved subscription would end
    // with it.
    Subscription moved = std::move(first);
    source.sink().add(1);
    EXPECT_THAT(recorder.events, ElementsAre("1"));
    EXPECT_EQ(source.cancels, 0);

    // The new listen runs first; the assignment then cancels the subscription that the handle
    // held. From here sinks[0] is dead and sinks[1] is live, so 2 is lost and 3 arrives.
    moved = recorder.listen(source.stream());
    EXPECT_EQ(source.cancels, 1);
    source.sinks[0].add(2);
    source.sinks[1].add(3);
    EXPECT_THAT(recorder.events, ElementsAre("1", "3"));
}

TEST(StreamTest, CancelFromInsideAListenerStopsTheEventsStillHeld)
{
    Source source;
    std::vector<int> received;
    // Declared before listening because the callback cancels through it. As listen itself delivers
    // nothing, the handle is assigned before the callback can run.
    Subscription subscription;
    subscription = source.stream().listen([&](const int &value) {
        received.push_back(value);
        subscription.cancel();
    });
    // The pause collects three values, so that two are still waiting when the first one cancels.
    subscription.pause();
    source.sink().add(1);
    source.sink().add(2);
    source.sink().add(3);
    // Resume delivers 1, whose callback cancels; 2 and 3 are then dropped although they were
    // already held.
    subscription.resume();
    EXPECT_THAT(received, ElementsAre(1));
    EXPECT_EQ(source.cancels, 1);
}

TEST(StreamTest, ThrowingListenersAndUnheardErrorsGoToTheUnhandledErrorHandler)
{
    // Declared first and so destroyed last: the capturing handler stays in place while the
    // subscription exists.
    CapturedUnhandledErrors unhandled;
    Source source;
    std::vector<int> received;
    // No error callback is given, so errors from the stream have nowhere else to go than the
    // handler.
    Subscription subscription = source.stream().listen([&](const int &value) {
        if (value == 1)
            throw std::runtime_error("listener failed");
        received.push_back(value);
    });
    // The exception from the callback does not come out of this call, and the subscription goes on
    // to receive 2.
    source.sink().add(1);
    source.sink().addError(failure("nobody listens"));
    source.sink().add(2);
    EXPECT_THAT(received, ElementsAre(2));
    EXPECT_THAT(unhandled.texts(), ElementsAre("listener failed", "nobody listens"));
    EXPECT_TRUE(subscription.isActive());
}

TEST(StreamTest, AProducerThatThrowsWhileStartingGivesAnErrorEvent)
{
    Recorder recorder;
    // The exception does not leave listen. It becomes an error event, which is held like any event
    // added while starting and needs the event loop to arrive.
    Subscription subscription =
        recorder.listen(Stream<int>([](const StreamSink<int> &) { throw std::runtime_error("no start"); }));
    processPendingEvents();
    EXPECT_THAT(recorder.events, ElementsAre("error:no start"));
    // A failed start is an error, not an end, so done has not been sent.
    EXPECT_TRUE(subscription.isActive());
}

TEST(StreamTest, AnEmptyStreamClosesAtOnce)
{
    Recorder recorder;
    // A default-made stream ends without values, but its done still waits for the event loop.
    Subscription subscription = recorder.listen(Stream<int>());
    processPendingEvents();
    EXPECT_THAT(recorder.events, ElementsAre("done"));
}

TEST(StreamOperatorsTest, MapTransformsValuesAndTurnsAThrowIntoAnErrorEvent)
{
    Source source;
    std::vector<std::string> events;
    Subscription subscription =
        source.stream()
            .map([](int value) {
                // The exception takes the place of this one value; the next value is mapped as
                // usual.
                if (value < 0)
                    throw std::invalid_argument("negative");
                return std::to_string(value * 10);
            })
            .listen([&](const std::string &text) { events.push_back(text); },
                    [&](std::exception_ptr error) { events.push_back("error:" + errorText(error).toStdString()); },
                    [&] { events.push_back("done"); });
    source.sink().add(1);
    source.sink().add(-1);
    source.sink().add(2);
    // An error from the source goes past the mapping function and reaches the listener as it is.
    source.sink().addError(failure("upstream"));
    source.sink().close();
    EXPECT_THAT(events, ElementsAre("10", "error:negative", "20", "error:upstream", "done"));
}

TEST(StreamOperatorsTest, DistinctDropsOnlyConsecutiveRepeatsAndKeepsComparingAcrossErrors)
{
    Source source;
    Recorder recorder;
    Subscription subscription = recorder.listen(source.stream().distinct());
    for (int value : {1, 1, 2})
        source.sink().add(value);
    source.sink().addError(failure("gap"));
    // The first 2 is still compared with the 2 from before the error and dropped. After that 1
    // passes, its repeat is dropped, and 2 passes again.
    for (int value : {2, 1, 1, 2})
        source.sink().add(value);
    EXPECT_THAT(recorder.events, ElementsAre("1", "2", "error:gap", "1", "2"));
}

TEST(StreamOperatorsTest, DistinctWithAnEqualityOfOurOwn)
{
    Source source;
    Recorder recorder;
    Subscription subscription =
        recorder.listen(source.stream().distinct([](int a, int b) { return a / 10 == b / 10; }));
    // Values are equal when their tens are: 15 falls under 11 and 29 under 21, while the last 11
    // differs from the twenties and passes.
    for (int value : {11, 15, 21, 29, 11})
        source.sink().add(value);
    EXPECT_THAT(recorder.events, ElementsAre("11", "21", "11"));
}

TEST(StreamOperatorsTest, EachListenerOfAnOperatorHasItsOwnState)
{
    Source source;
    // One operator stream with two listeners. The remembered value must belong to the
    // subscription; kept in the stream, the first listener's 7 would swallow the second one's.
    Stream<int> distinct = source.stream().distinct();
    Recorder first;
    Recorder second;
    Subscription a = first.listen(distinct);
    source.sinks[0].add(7);
    Subscription b = second.listen(distinct);
    source.sinks[1].add(7);
    // A repeat for the first listener, so it is dropped there.
    source.sinks[0].add(7);
    EXPECT_THAT(first.events, ElementsAre("7"));
    EXPECT_THAT(second.events, ElementsAre("7"));
}

TEST(StreamOperatorsTest, OperatorsPassPauseResumeAndCancelToTheirSource)
{
    // An operator chain under test with a name for the failure trace.
    struct Case {
        const char *name;
        std::function<Stream<int>(const Stream<int> &)> apply;
    };
    const std::vector<Case> cases = {
        {"map", [](const Stream<int> &s) { return s.map([](int v) { return v; }); }},
        {"distinct", [](const Stream<int> &s) { return s.distinct(); }},
        {"map then distinct", [](const Stream<int> &s) { return s.map([](int v) { return v; }).distinct(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the counters start at zero.
        Source source;
        Recorder recorder;
        Subscription subscription = recorder.listen(c.apply(source.stream()));
        subscription.pause();
        // The pause has to travel up through the operators to the producer, not just stop the last
        // step.
        EXPECT_EQ(source.pauses, 1);
        source.sink().add(1);
        // Values sent in spite of the pause are kept in order, not lost.
        source.sink().add(2);
        EXPECT_THAT(recorder.events, IsEmpty());
        subscription.resume();
        EXPECT_EQ(source.resumes, 1);
        EXPECT_THAT(recorder.events, ElementsAre("1", "2"));
        subscription.cancel();
        EXPECT_EQ(source.cancels, 1);
        EXPECT_FALSE(source.sink().isActive());
    }
}

TEST(StreamThreadTest, EventsFromAWorkerThreadReachTheListenerOnItsThreadInOrder)
{
    constexpr int count = 2000;
    Source source;
    Recorder recorder;
    Subscription subscription = recorder.listen(source.stream().map([](int v) { return v; }));
    // A copy for the worker, which then never touches the vector in Source.
    StreamSink<int> sink = source.sink();

    std::unique_ptr<QThread> worker(QThread::create([sink] {
        for (int i = 0; i < count; ++i)
            sink.add(i);
        sink.addError(failure("worker"));
        sink.close();
    }));
    worker->start();
    // Waiting for done is enough, as it is sent last and order is kept. The recorder can be read
    // without a lock because deliveries happen on this thread.
    ASSERT_TRUE(waitUntil([&] { return !recorder.events.empty() && recorder.events.back() == "done"; }));
    // A QThread must have finished before it is destroyed, so wait before the pointer goes out of
    // scope.
    worker->wait();

    // 2000 values, one error and done make 2002 entries.
    ASSERT_EQ(recorder.events.size(), static_cast<size_t>(count + 2));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(recorder.events[i], std::to_string(i));
    EXPECT_EQ(recorder.events[count], "error:worker");
    for (QThread *thread : recorder.threads)
        ASSERT_EQ(thread, QThread::currentThread());
}

TEST(StreamThreadTest, CancelDropsEventsAlreadyQueuedFromAnotherThread)
{
    Source source;
    auto received = std::make_unique<std::vector<int>>();
    // Shared with the callback, so the count can still be read after the vector has been freed.
    auto deliveries = std::make_shared<int>(0);
    // The callback holds a bare pointer to the vector; a delivery after the reset below would
    // write to freed memory.
    Subscription subscription = source.stream().listen([target = received.get(), deliveries](const int &value) {
        ++*deliveries;
        target->push_back(value);
    });
    StreamSink<int> sink = source.sink();

    std::unique_ptr<QThread> worker(QThread::create([sink] {
        for (int i = 0; i < 100; ++i)
            sink.add(i);
    }));
    worker->start();
    worker->wait(); // all queued, none delivered: this thread has not run its event loop

    // Cancelling must also reach the events already posted to this thread, not just later ones.
    subscription.cancel();
    received.reset(); // what the callback wrote into is gone
    processPendingEvents();
    EXPECT_EQ(*deliveries, 0);
    EXPECT_FALSE(sink.isActive());
    EXPECT_EQ(source.cancels, 1);
}

TEST(StreamThreadTest, EventsFromAnotherThreadWhilePausedWaitForResume)
{
    Source source;
    Recorder recorder;
    Subscription subscription = recorder.listen(source.stream());
    subscription.pause();
    StreamSink<int> sink = source.sink();
    std::unique_ptr<QThread> worker(QThread::create([sink] {
        for (int i = 0; i < 5; ++i)
            sink.add(i);
    }));
    worker->start();
    worker->wait();
    // The posted events come through here, but the pause keeps them from the listener.
    processPendingEvents();
    EXPECT_THAT(recorder.events, IsEmpty());
    // The held values arrive within this call; no further run of the loop is needed.
    subscription.resume();
    EXPECT_THAT(recorder.events, ElementsAre("0", "1", "2", "3", "4"));
}

TEST(StreamThreadTest, AListenerOnAnotherThreadReceivesOnThatThread)
{
    QThread listenerThread;
    listenerThread.start();
    // Has no task but to live on the other thread, so that work can be run there through it.
    QObject context;
    context.moveToThread(&listenerThread);

    Source source;
    // The callback writes on the listener's thread while the test reads here, so both sides take
    // this lock.
    std::mutex mutex;
    std::vector<int> received;
    std::vector<QThread *> threads;
    Subscription subscription;
    // Listening happens on the other thread, which makes it the delivery thread. The blocking call
    // waits until the lambda has ended, so capturing locals by reference works and the handle is
    // set when the test goes on. Calling it from the target thread itself would deadlock.
    QMetaObject::invokeMethod(
        &context,
        [&] {
            subscription = source.stream().listen([&](const int &value) {
                std::lock_guard lock(mutex);
                received.push_back(value);
                threads.push_back(QThread::currentThread());
            });
        },
        Qt::BlockingQueuedConnection);

    for (int i = 0; i < 3; ++i)
        source.sink().add(i);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return received.size() == 3;
    }));
    {
        std::lock_guard lock(mutex);
        EXPECT_THAT(received, ElementsAre(0, 1, 2));
        for (QThread *thread : threads)
            EXPECT_EQ(thread, &listenerThread);
    }

    QThread *mainThread = QThread::currentThread();
    // The subscription is cancelled on the thread on which its callback runs, so no delivery runs
    // at the same moment. An object can only be moved away from the thread it lives on, so the
    // return of context happens there too; afterwards it can be destroyed here.
    QMetaObject::invokeMethod(
        &context,
        [&] {
            subscription.cancel();
            context.moveToThread(mainThread);
        },
        Qt::BlockingQueuedConnection);
    EXPECT_EQ(source.cancels, 1);
    // quit ends the thread's event loop and wait lets the thread finish, which must happen before
    // the QThread is destroyed.
    listenerThread.quit();
    listenerThread.wait();
}

TEST(BroadcastControllerTest, EveryCurrentListenerGetsEachEventAndNoneFromBeforeItListened)
{
    BroadcastController<int> controller;
    EXPECT_FALSE(controller.hasListener());
    controller.add(0); // nobody listens: dropped

    Recorder first;
    Recorder second;
    Subscription a = first.listen(controller.stream());
    EXPECT_TRUE(controller.hasListener());
    controller.add(1);
    // Joins after 1 was sent, and past events are not replayed, so its first event is 2.
    Subscription b = second.listen(controller.stream());
    controller.add(2);
    controller.addError(failure("shared"));

    EXPECT_THAT(first.events, ElementsAre("1", "2", "error:shared"));
    EXPECT_THAT(second.events, ElementsAre("2", "error:shared"));
}

TEST(BroadcastControllerTest, CancellingOneListenerLeavesTheOthers)
{
    BroadcastController<int> controller;
    Recorder first;
    Recorder second;
    Subscription a = first.listen(controller.stream());
    Subscription b = second.listen(controller.stream());
    a.cancel();
    controller.add(1);
    EXPECT_THAT(first.events, IsEmpty());
    EXPECT_THAT(second.events, ElementsAre("1"));
    // With the last listener gone the controller reports none, as it did before the first.
    b.cancel();
    EXPECT_FALSE(controller.hasListener());
}

TEST(BroadcastControllerTest, APausedListenerHoldsOnlyItsOwnEvents)
{
    BroadcastController<int> controller;
    Recorder paused;
    Recorder running;
    Subscription a = paused.listen(controller.stream());
    Subscription b = running.listen(controller.stream());
    // The pause belongs to one subscription: 1 is held for this listener and delivered at once to
    // the other.
    a.pause();
    controller.add(1);
    EXPECT_THAT(paused.events, IsEmpty());
    EXPECT_THAT(running.events, ElementsAre("1"));
    a.resume();
    EXPECT_THAT(paused.events, ElementsAre("1"));
}

TEST(BroadcastControllerTest, CloseEndsEveryListenerAndLaterListenersGetDoneAtOnce)
{
    // Held by pointer so that the test can destroy it while the stream made from it is still in
    // use.
    auto controller = std::make_unique<BroadcastController<int>>();
    Stream<int> stream = controller->stream();
    Recorder before;
    Recorder after;
    Recorder afterDestruction;
    Subscription a = before.listen(stream);
    controller->close();
    // Dropped, as the controller is closed.
    controller->add(1);
    EXPECT_TRUE(controller->isClosed());
    Subscription b = after.listen(stream);
    controller.reset();
    // The stream outlives its controller; listening to it now still ends with done.
    Subscription c = afterDestruction.listen(stream);
    // The two late listeners get done through the event loop, since listen itself delivers
    // nothing.
    processPendingEvents();
    EXPECT_THAT(before.events, ElementsAre("done"));
    EXPECT_THAT(after.events, ElementsAre("done"));
    EXPECT_THAT(afterDestruction.events, ElementsAre("done"));
}

TEST(BroadcastControllerTest, AddsFromSeveralThreadsReachAllListenersInOneOrder)
{
    constexpr int threadCount = 4;
    constexpr int perThread = 300;
    BroadcastController<int> controller;
    Recorder first;
    Recorder second;
    Subscription a = first.listen(controller.stream());
    Subscription b = second.listen(controller.stream());

    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < threadCount; ++t) {
        // t is copied because the loop changes it while the thread runs; the controller is taken
        // by reference and outlives the workers, which are waited for below. Each thread has its
        // own range of values: thread 1 sends 300 to 599.
        workers.emplace_back(QThread::create([&controller, t] {
            for (int i = 0; i < perThread; ++i)
                controller.add(t * perThread + i);
        }));
        workers.back()->start();
    }
    // The workers must be able to finish while this thread is not running its event loop, so add
    // may not wait for a delivery.
    for (auto &worker : workers)
        worker->wait();
    ASSERT_TRUE(waitUntil([&] { return second.events.size() == threadCount * perThread; }));
    // How the threads interleave is left open; both listeners just have to see the same sequence
    // of 4 * 300 = 1200 values.
    EXPECT_EQ(first.events, second.events);
}

} // namespace kivoru
