/*
 * Exercises the provider graph: values are made on first use inside a container, remade when a
 * watched input changes, and disposed with their dependents first. A test declares providers,
 * reads or listens through a ProviderContainer, changes a StateProvider through its notifier, and
 * compares counters or logs with exact expectations. Async cases hold a computation at a Gate and
 * release it by hand, while code awaiting a provider's future resumes from the event loop. Logs
 * written by disposal callbacks must outlive the callbacks' last run, which can be the container's
 * destructor.
 */
#include "platform/provider_container.h"

#include "support/event_loop.h"

#include <QCoroTimer>
#include <QString>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace kivoru {

using test::processPendingEvents;
using test::waitUntil;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// A stand-in for a service whose disposal must be seen (a database that gets closed).
struct Resource {
    std::string name;
};

// A value a test hands to a waiting provider computation when it chooses.
template <typename T> class Gate {
public:
    // Holds a plain pointer to the gate, so the gate must outlive a computation that waits on it.
    // If the outcome is already there, the coroutine does not suspend at all. await_resume()
    // throws the stored error after fail().
    struct Awaiter {
        Gate *gate;
        bool await_ready() const noexcept { return gate->m_outcome.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { gate->m_handle = handle; }
        T await_resume() { return gate->m_outcome->requireValue(); }
    };
    Awaiter wait() { return Awaiter{this}; }
    // True between suspension and release. There is room for one handle, so a gate serves one
    // waiting coroutine at a time.
    bool isWaiting() const { return bool(m_handle); }
    void open(T value) { finish(AsyncValue<T>::data(std::move(value))); }
    void fail(const char *text) { finish(AsyncValue<T>::error(std::make_exception_ptr(std::runtime_error(text)))); }

private:
    // The outcome is stored before resuming, because the resumed coroutine reads it straight away.
    // The handle is emptied first with std::exchange, so it cannot be resumed a second time. The
    // coroutine runs inside this call, which is why tests can check the provider's state right
    // after open() or fail().
    void finish(AsyncValue<T> outcome)
    {
        m_outcome = std::move(outcome);
        if (m_handle)
            std::exchange(m_handle, {}).resume();
    }
    std::optional<AsyncValue<T>> m_outcome;
    std::coroutine_handle<> m_handle;
};

// Wraps the gate's awaiter in the QCoro task type that a FutureProvider's create function returns.
// The gate is held by reference and must outlive the task.
QCoro::Task<int> awaitGate(Gate<int> &gate)
{
    co_return co_await gate.wait();
}

// Stores the outcome of awaiting a task, for tests that await a provider's future.
struct ReadOutcome {
    std::optional<int> value;
    std::string error;
    bool finished = false;
};

// The task is taken by value so that this coroutine's frame keeps it alive while waiting. The
// outcome is a reference, so it must outlive the wait.
QCoro::Task<> collectRead(QCoro::Task<int> task, ReadOutcome &outcome)
{
    try {
        outcome.value = co_await task;
    } catch (const std::exception &e) {
        outcome.error = e.what();
    }
    // Set last on both paths, so a true flag means that either value or error has been filled in.
    outcome.finished = true;
}

std::string describe(const AsyncValue<int> &value)
{
    if (value.isLoading())
        return "loading";
    if (value.hasError())
        return "error:" + errorText(value.error()).toStdString();
    // Dereferencing is allowed here because loading and error have been ruled out above.
    return "data:" + std::to_string(*value.value());
}

struct Key {
    QString board;
    int page = 0;
    // The ordering by board, then page, is what tells family members apart: {"b", 1} and {"c", 1}
    // share a page but are different keys.
    bool operator<(const Key &other) const { return std::tie(board, page) < std::tie(other.board, other.page); }
};

} // namespace

// ---- Plain and state providers, watch and read ----

TEST(ProviderContainerTest, APlainValueIsMadeOnceAndSharedByEveryReader)
{
    int builds = 0;
    Provider<std::shared_ptr<Resource>> database("databaseProvider", [&](Ref &) {
        ++builds;
        return std::make_shared<Resource>(Resource{"db"});
    });
    Provider<std::string> dao("boardDaoProvider", [&](Ref &ref) { return ref.watch(database)->name + "/dao"; });
    ProviderContainer container;
    // Declaring providers and creating a container makes nothing; the first read does.
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(container.read(dao), "db/dao");
    auto first = container.read(database);
    EXPECT_EQ(container.read(database), first);
    // One build serves the watch inside dao and both direct reads.
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(database.name(), "databaseProvider");

    ProviderContainer other;
    // first still holds the old object, so the two pointers cannot match through a reused address.
    EXPECT_NE(other.read(database), first) << "each container holds its own values";
}

TEST(ProviderContainerTest, AWatchedChangeDisposesTheOldValueAndMakesANewOne)
{
    std::vector<std::string> events;
    StateProvider<int> language("languageProvider", [](Ref &) { return 1; });
    Provider<std::shared_ptr<Resource>> service("serviceProvider", [&](Ref &ref) {
        int value = ref.watch(language);
        auto made = std::make_shared<Resource>(Resource{"service " + std::to_string(value)});
        events.push_back("made " + made->name);
        // The name is copied into the callback, since the local made is gone when disposal runs.
        ref.onDispose([&events, name = made->name] { events.push_back("disposed " + name); });
        return made;
    });
    ProviderContainer container;
    std::vector<std::string> seen;
    // The listener keeps service in use, so a change remakes it at once instead of on the next
    // read. Listening itself does not call back, hence the single entry in seen.
    ProviderSubscription subscription = container.listen(
        service, [&](const std::optional<std::shared_ptr<Resource>> &previous, const std::shared_ptr<Resource> &next) {
            seen.push_back((previous ? (*previous)->name : std::string("none")) + " -> " + next->name);
        });

    container.read(language.notifier())->setState(2);
    // The old value is disposed before its replacement is made, so the two never hold their
    // resource at the same time.
    EXPECT_THAT(events, ElementsAre("made service 1", "disposed service 1", "made service 2"));
    EXPECT_THAT(seen, ElementsAre("service 1 -> service 2"));
    EXPECT_EQ(container.read(service)->name, "service 2");
}

TEST(ProviderContainerTest, AnEqualValueDoesNotSpreadFurther)
{
    int parityBuilds = 0;
    int labelBuilds = 0;
    StateProvider<int> number("numberProvider", [](Ref &) { return 1; });
    Provider<bool> odd("oddProvider", [&](Ref &ref) {
        ++parityBuilds;
        return ref.watch(number) % 2 == 1;
    });
    Provider<std::string> label("labelProvider", [&](Ref &ref) {
        ++labelBuilds;
        return std::string(ref.watch(odd) ? "odd" : "even");
    });
    ProviderContainer container;
    ProviderSubscription subscription = container.listen(label, [](const auto &, const auto &) {});

    auto controller = container.read(number.notifier());
    // From 1 to 3 the parity is computed again but stays true, so the change stops there and label
    // is not rebuilt.
    controller->setState(3);
    EXPECT_EQ(parityBuilds, 2);
    EXPECT_EQ(labelBuilds, 1);
    // From 3 to 4 the parity turns false, which does reach label.
    controller->update([](int n) { return n + 1; });
    EXPECT_EQ(labelBuilds, 2);
    EXPECT_EQ(container.read(label), "even");
    controller->setState(4); // the same state: nothing is made anew
    EXPECT_EQ(parityBuilds, 3);
}

TEST(ProviderContainerTest, ReadMakesNoDependency)
{
    int builds = 0;
    StateProvider<int> number("numberProvider", [](Ref &) { return 1; });
    Provider<int> snapshot("snapshotProvider", [&](Ref &ref) {
        ++builds;
        // ref.read() takes the value of the moment, so snapshot stays 1 after number has become 5.
        return ref.read(number);
    });
    ProviderContainer container;
    ProviderSubscription subscription = container.listen(snapshot, [](const auto &, const auto &) {});
    container.read(number.notifier())->setState(5);
    EXPECT_EQ(container.read(snapshot), 1);
    EXPECT_EQ(builds, 1);
}

TEST(ProviderContainerTest, AnUnwatchedStaleValueIsDroppedAtOnceAndMadeAgainOnItsNextUse)
{
    int builds = 0;
    int disposals = 0;
    StateProvider<int> number("numberProvider", [](Ref &) { return 1; });
    Provider<int> doubled("doubledProvider", [&](Ref &ref) {
        ++builds;
        ref.onDispose([&] { ++disposals; });
        return ref.watch(number) * 2;
    });
    ProviderContainer container;
    EXPECT_EQ(container.read(doubled), 2);
    // Nothing listens to doubled, so the change disposes its value immediately but does not make a
    // new one: one disposal and still one build. The next read makes 4 * 2 = 8.
    container.read(number.notifier())->setState(4);
    EXPECT_EQ(disposals, 1);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(container.read(doubled), 8);
    EXPECT_EQ(builds, 2);
}

TEST(ProviderContainerTest, ACreateFailureFailsTheReadAndTheWatchersUntilTheInputChanges)
{
    StateProvider<int> number("numberProvider", [](Ref &) { return -1; });
    Provider<int> checked("checkedProvider", [&](Ref &ref) {
        int value = ref.watch(number);
        if (value < 0)
            throw std::invalid_argument("negative");
        return value;
    });
    Provider<int> plusOne("plusOneProvider", [&](Ref &ref) { return ref.watch(checked) + 1; });
    ProviderContainer container;
    // The exception from checked passes through plusOne's watch with its type intact.
    EXPECT_THROW(container.read(plusOne), std::invalid_argument);
    EXPECT_THROW(container.read(checked), std::invalid_argument);

    // The failed build still counts as watching number, so a new number clears the failure in both
    // providers: 3 gives 4.
    container.read(number.notifier())->setState(3);
    EXPECT_EQ(container.read(plusOne), 4);
}

TEST(ProviderContainerTest, ACircularDependencyIsRefused)
{
    struct Cycle {
        std::unique_ptr<Provider<int>> a;
        std::unique_ptr<Provider<int>> b;
    } cycle;
    // The lambda captures the struct by reference because b does not exist yet when a is created;
    // it is looked up when the provider is built.
    cycle.a = std::make_unique<Provider<int>>("aProvider", [&](Ref &ref) { return ref.watch(*cycle.b); });
    cycle.b = std::make_unique<Provider<int>>("bProvider", [&](Ref &ref) { return ref.watch(*cycle.a); });
    ProviderContainer container;
    // Building a needs b, which needs a while a is still being made. The container has to detect
    // this instead of recursing without end.
    EXPECT_THROW(container.read(*cycle.a), ProviderStateError);
}

TEST(ProviderContainerTest, RefListenCallsBackOnChangesUntilItsValueIsDisposed)
{
    std::vector<std::string> heard;
    StateProvider<int> number("numberProvider", [](Ref &) { return 1; });
    StateProvider<int> generation("generationProvider", [](Ref &) { return 0; });
    Provider<int> logger("loggerProvider", [&](Ref &ref) {
        int current = ref.watch(generation);
        // current is copied so that each listener reports the generation it was made in, even
        // after logger has been remade.
        ref.listen(number, [&heard, current](const std::optional<int> &, const int &next) {
            heard.push_back(std::to_string(current) + ":" + std::to_string(next));
        });
        return current;
    });
    ProviderContainer container;
    container.read(logger);
    container.read(number.notifier())->setState(2);
    // Drops logger's value and its listener with it. Nothing listens to logger, so a new one needs
    // the read below.
    container.read(generation.notifier())->setState(1);
    container.read(logger); // made anew, with a new listener; the old one is closed
    container.read(number.notifier())->setState(3);
    // The number 3 is heard once, as "1:3"; an entry "0:3" would mean that the old listener had
    // survived.
    EXPECT_THAT(heard, ElementsAre("0:2", "1:3"));
}

TEST(ProviderContainerTest, ContainerListenCanFireImmediatelyAndStopsWhenClosed)
{
    StateProvider<int> number("numberProvider", [](Ref &) { return 7; });
    ProviderContainer container;
    std::vector<std::string> seen;
    // The final argument asks for an immediate first call, which has no previous value and is
    // therefore logged as "none->7".
    ProviderSubscription subscription = container.listen(
        number,
        [&](const std::optional<int> &previous, const int &next) {
            seen.push_back((previous ? std::to_string(*previous) : "none") + "->" + std::to_string(next));
        },
        true);
    container.read(number.notifier())->setState(8);
    EXPECT_TRUE(subscription.isActive());
    subscription.close();
    EXPECT_FALSE(subscription.isActive());
    // Sent after closing, so it must leave no entry.
    container.read(number.notifier())->setState(9);
    EXPECT_THAT(seen, ElementsAre("none->7", "7->8"));
}

TEST(ProviderContainerTest, AListenerReadsEveryValueAlreadyFollowingTheChange)
{
    // source -> mirror, source -> tens -> tensPlusOne; mirror is made before tens, so a change
    // reaches mirror's listener while tens and tensPlusOne are still to be made anew.
    StateProvider<int> source("sourceProvider", [](Ref &) { return 1; });
    Provider<int> mirror("mirrorProvider", [&](Ref &ref) { return ref.watch(source); });
    Provider<int> tens("tensProvider", [&](Ref &ref) { return ref.watch(source) * 10; });
    Provider<int> tensPlusOne("tensPlusOneProvider", [&](Ref &ref) { return ref.watch(tens) + 1; });
    using Listener = std::function<void(const std::optional<int> &, const int &)>;
    // listen is stored as a function because each case subscribes to a different provider in a
    // container that does not exist until the loop creates it.
    struct Case {
        const char *listened;
        std::function<ProviderSubscription(ProviderContainer &, Listener)> listen;
        const char *expected; // the listener's new value: then tensPlusOne, tens, mirror, source
    };
    const Case cases[] = {
        {"a state provider that was set", [&](auto &c, Listener l) { return c.listen(source, l); }, "2: 21 20 2 2"},
        {"a plain value made anew before a sibling", [&](auto &c, Listener l) { return c.listen(mirror, l); },
         "2: 21 20 2 2"},
        {"a plain value made anew", [&](auto &c, Listener l) { return c.listen(tens, l); }, "20: 21 20 2 2"},
        {"a value two steps from the change", [&](auto &c, Listener l) { return c.listen(tensPlusOne, l); },
         "21: 21 20 2 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.listened);
        ProviderContainer container;
        // These two reads fix the creation order described above: mirror first, then tens by way
        // of tensPlusOne. The later listen() finds them already made.
        container.read(mirror);
        container.read(tensPlusOne);
        std::vector<std::string> seen;
        // Farthest first: reading tens first would make tensPlusOne anew on the way.
        ProviderSubscription subscription = c.listen(container, [&](const auto &, const int &next) {
            // Reading inside the callback must give values from after the change whatever is
            // listened to: source 2, mirror 2, tens 20, tensPlusOne 21.
            seen.push_back(std::to_string(next) + ": " + std::to_string(container.read(tensPlusOne)) + " " +
                           std::to_string(container.read(tens)) + " " + std::to_string(container.read(mirror)) + " " +
                           std::to_string(container.read(source)));
        });
        container.read(source.notifier())->setState(2);
        // Exactly one entry, so the reads made inside the callback must not trigger the listener
        // again.
        EXPECT_THAT(seen, ElementsAre(c.expected));
    }
}

TEST(ProviderContainerTest, AListenerWaitsUntilNoValueIsBeingMade)
{
    // summary is made before detail and reads it: a change makes detail anew inside summary's
    // build, and detail's listener reads summary.
    StateProvider<int> source("sourceProvider", [](Ref &) { return 1; });
    Provider<int> detail("detailProvider", [&](Ref &ref) { return ref.watch(source); });
    Provider<std::string> summary("summaryProvider", [&](Ref &ref) {
        // detail is only read, so a change of detail alone would not rebuild summary; source,
        // which is watched, does.
        return std::to_string(ref.watch(source)) + "/" + std::to_string(ref.read(detail));
    });
    ProviderContainer container;
    ProviderSubscription summarySub = container.listen(summary, [](const auto &, const auto &) {});
    std::vector<std::string> seen;
    ProviderSubscription detailSub = container.listen(detail, [&](const auto &, const int &next) {
        // Were this called while summary is still being built, the read would ask for a value in
        // the making. Deferred until the build ends, it finds "2/2".
        seen.push_back(std::to_string(next) + ": " + container.read(summary));
    });
    container.read(source.notifier())->setState(2);
    EXPECT_THAT(seen, ElementsAre("2: 2/2"));
}

namespace {

// Waits for the gate, then uses the Ref, as an async build that outlived its value would.
QCoro::Task<int> readAfterGate(Gate<int> &gate, Ref &ref, const StateProvider<int> &number,
                               std::vector<std::string> &log)
{
    // By the time the gate opens, the value this Ref belongs to may have been disposed and
    // replaced.
    int opened = co_await gate.wait();
    log.push_back(ref.mounted() ? "mounted" : "not mounted");
    try {
        log.push_back("read " + std::to_string(ref.read(number)));
    } catch (const ProviderStateError &) {
        log.push_back("refused");
        // Thrown on so that the outdated computation ends in failure, which must not reach the
        // provider's current state.
        throw;
    }
    co_return opened;
}

} // namespace

TEST(ProviderContainerTest, ARefUsedAfterItsValueWasDisposedIsRefused)
{
    std::vector<std::string> log;
    // Gates are held by pointer because the vector grows while a coroutine still waits on an
    // earlier one; moving the gate itself would leave that coroutine with a dangling reference.
    std::vector<std::unique_ptr<Gate<int>>> gates;
    StateProvider<int> number("numberProvider", [](Ref &) { return 1; });
    StateProvider<int> trigger("triggerProvider", [](Ref &) { return 0; });
    FutureProvider<int> slow("slowProvider", [&](Ref &ref) {
        ref.watch(trigger);
        gates.push_back(std::make_unique<Gate<int>>());
        return readAfterGate(*gates.back(), ref, number, log);
    });
    ProviderContainer container;
    ProviderSubscription subscription = container.listen(slow, [](const auto &, const auto &) {});
    // Remakes slow, leaving its first computation waiting with a Ref whose value is gone.
    container.read(trigger.notifier())->setState(1);
    ASSERT_EQ(gates.size(), 2u);

    gates[0]->open(10);
    gates[1]->open(20);
    // Only the second computation may use its Ref: the first sees "not mounted" and is refused,
    // the second reads 1.
    EXPECT_THAT(log, ElementsAre("not mounted", "refused", "mounted", "read 1"));
    EXPECT_EQ(describe(container.read(slow)), "data:20");
}

// ---- Families ----

TEST(ProviderFamilyTest, OneValuePerKeyMadeOnFirstUse)
{
    std::vector<std::string> made;
    ProviderFamily<Provider<std::string>, QString> titleProvider("titleProvider", [&](Ref &, const QString &boardId) {
        made.push_back(boardId.toStdString());
        return "title of " + boardId.toStdString();
    });
    ProviderContainer container;
    EXPECT_EQ(container.read(titleProvider(QStringLiteral("b1"))), "title of b1");
    EXPECT_EQ(container.read(titleProvider(QStringLiteral("b2"))), "title of b2");
    EXPECT_EQ(container.read(titleProvider(QStringLiteral("b1"))), "title of b1");
    EXPECT_THAT(made, ElementsAre("b1", "b2"));
    EXPECT_TRUE(container.exists(titleProvider(QStringLiteral("b2"))));
    // exists() asks without making the member: b3 was never read and still is not there.
    EXPECT_FALSE(container.exists(titleProvider(QStringLiteral("b3"))));
}

TEST(ProviderFamilyTest, RecordKeysAndInvalidatingOneMember)
{
    int builds = 0;
    FutureProviderFamily<int, Key> pageProvider("pageProvider", [&](Ref &, const Key &key) {
        ++builds;
        // A task that is already finished, so a read gives data without passing through the event
        // loop.
        return detail::readyTask<int>(key.page * 10);
    });
    ProviderContainer container;
    EXPECT_EQ(describe(container.read(pageProvider(Key{"b", 1}))), "data:10");
    EXPECT_EQ(describe(container.read(pageProvider(Key{"b", 2}))), "data:20");
    EXPECT_EQ(describe(container.read(pageProvider(Key{"c", 1}))), "data:10");
    EXPECT_EQ(builds, 3);
    // Affects this key alone: of the two reads below only page 2 is built again, taking the count
    // from 3 to 4.
    container.invalidate(pageProvider(Key{"b", 2}));
    container.read(pageProvider(Key{"b", 1}));
    container.read(pageProvider(Key{"b", 2}));
    EXPECT_EQ(builds, 4);
}

// ---- Auto-dispose ----

TEST(AutoDisposeTest, AValueNobodyListensToAnyMoreIsDropped)
{
    int builds = 0;
    int disposals = 0;
    auto resolution = Provider<int>("resolutionProvider", [&](Ref &ref) {
                          ref.onDispose([&] { ++disposals; });
                          return ++builds;
                      }).autoDispose();
    ASSERT_TRUE(resolution.isAutoDispose());
    ProviderContainer container;
    ProviderSubscription subscription = container.listen(resolution, [](const auto &, const auto &) {});
    processPendingEvents();
    EXPECT_TRUE(container.exists(resolution));

    // Closing schedules the drop and does not perform it. A new listener that arrives before the
    // event loop turns cancels it, so switching from one listener to another does not remake the
    // value.
    subscription.close();
    ProviderSubscription again = container.listen(resolution, [](const auto &, const auto &) {});
    processPendingEvents();
    EXPECT_EQ(disposals, 0) << "listened again within the same turn";

    again.close();
    // Still there after the last close, until the event loop has run.
    EXPECT_TRUE(container.exists(resolution));
    processPendingEvents();
    EXPECT_FALSE(container.exists(resolution));
    EXPECT_EQ(disposals, 1);
    // The build counter is the value, so 2 proves that it was made afresh.
    EXPECT_EQ(container.read(resolution), 2);
}

TEST(AutoDisposeTest, AMemberNoLongerWatchedIsDroppedAndWhatItWatchedFollows)
{
    std::vector<std::string> disposed;
    auto inner = Provider<int>("innerProvider", [&](Ref &ref) {
                     ref.onDispose([&] { disposed.push_back("inner"); });
                     return 1;
                 }).autoDispose();
    auto resolutionFamily =
        ProviderFamily<Provider<int>, int>("resolutionProvider", [&](Ref &ref, const int &id) {
            ref.onDispose([&disposed, id] { disposed.push_back("resolution " + std::to_string(id)); });
            // Watching inner keeps it alive for as long as this member exists, so dropping the
            // member is what frees inner.
            return ref.watch(inner) + id;
        }).autoDispose();
    StateProvider<bool> showPicture("showPictureProvider", [](Ref &) { return true; });
    // The watched set depends on the branch taken: 1 + 5 = 6 while the picture is shown, and no
    // interest in the family member afterwards.
    Provider<int> view("viewProvider",
                       [&](Ref &ref) { return ref.watch(showPicture) ? ref.watch(resolutionFamily(5)) : 0; });
    ProviderContainer container;
    ProviderSubscription subscription = container.listen(view, [](const auto &, const auto &) {});
    EXPECT_EQ(container.read(view), 6);

    // view is rebuilt at once and no longer watches member 5, but the member stays until the event
    // loop turns.
    container.read(showPicture.notifier())->setState(false);
    EXPECT_TRUE(container.exists(resolutionFamily(5)));
    processPendingEvents();
    EXPECT_FALSE(container.exists(resolutionFamily(5)));
    EXPECT_FALSE(container.exists(inner));
    // The member goes before the value it watched, and one round of events is enough for both.
    EXPECT_THAT(disposed, ElementsAre("resolution 5", "inner"));
}

TEST(AutoDisposeTest, AnAwaitedFutureKeepsItsValueUntilTheOutcome)
{
    Gate<int> gate;
    auto resolution =
        FutureProvider<int>("catalogImageResolutionProvider", [&](Ref &) { return awaitGate(gate); }).autoDispose();
    ProviderContainer container;
    ReadOutcome outcome;
    // No listener is attached; the pending future alone has to keep the value alive through the
    // round of events below.
    auto waiting = collectRead(container.read(resolution.future()), outcome);
    processPendingEvents();
    EXPECT_TRUE(container.exists(resolution));

    gate.open(8);
    processPendingEvents();
    EXPECT_EQ(outcome.value, 8);
    // The value may go once the outcome has been delivered.
    processPendingEvents();
    EXPECT_FALSE(container.exists(resolution));
}

// ---- Overrides ----

TEST(OverrideTest, ProvidersCanBeReplacedByValueOrByAnotherCreateFunction)
{
    Provider<std::string> database("databaseProvider", [](Ref &) { return std::string("real db"); });
    Provider<std::string> clock("clockProvider", [](Ref &) { return std::string("real clock"); });
    Provider<std::string> repository("repositoryProvider", [&](Ref &ref) { return "repo on " + ref.watch(database); });
    StateProvider<int> counter("counterProvider", [](Ref &) { return 0; });
    FutureProvider<int> bank("bankProvider", [](Ref &) { return detail::readyTask<int>(1); });
    StreamProvider<int> settings("settingsProvider", [](Ref &) { return Stream<int>(); });

    // An override by value needs no create function: the future provider takes a plain 99 and
    // shows it as data, while the stream provider takes a whole AsyncValue. An override by
    // function still gets a Ref, and its watches see the other overrides, as the clock does with
    // the fake database.
    ProviderContainer container({
        database.overrideWithValue("fake db"),
        clock.overrideWith([&](Ref &ref) { return "clock beside " + ref.watch(database); }),
        counter.overrideWithValue(41),
        bank.overrideWithValue(99),
        settings.overrideWithValue(AsyncValue<int>::data(3)),
    });
    EXPECT_EQ(container.read(repository), "repo on fake db");
    EXPECT_EQ(container.read(clock), "clock beside fake db");
    EXPECT_EQ(container.read(counter), 41);
    EXPECT_EQ(describe(container.read(bank)), "data:99");
    EXPECT_EQ(describe(container.read(settings)), "data:3");

    ProviderContainer plain;
    // Overrides belong to one container; the provider objects themselves are unchanged.
    EXPECT_EQ(plain.read(repository), "repo on real db");
}

TEST(OverrideTest, AFamilyIsReplacedWholeOrForOneKey)
{
    ProviderFamily<Provider<std::string>, int> pathProvider(
        "pathProvider", [](Ref &, const int &id) { return "real " + std::to_string(id); });
    ProviderContainer container({
        pathProvider.overrideWith([](Ref &, const int &id) { return "fake " + std::to_string(id); }),
        pathProvider(2).overrideWithValue("only two"),
    });
    EXPECT_EQ(container.read(pathProvider(1)), "fake 1");
    // For key 2 both overrides apply, and the one for the single key wins over the one for the
    // whole family.
    EXPECT_EQ(container.read(pathProvider(2)), "only two");
}

// ---- Disposal ----

TEST(DisposalTest, DependentsGoFirstAndOtherwiseTheNewestFirst)
{
    std::vector<std::string> order;
    // The callback copies the name pointer, which is valid for string literals, and refers to the
    // log, which is declared before the container.
    auto disposing = [&order](Ref &ref, const char *name) { ref.onDispose([&order, name] { order.push_back(name); }); };
    Provider<int> database("databaseProvider", [&](Ref &ref) {
        disposing(ref, "database");
        return 1;
    });
    Provider<int> dao("boardDaoProvider", [&](Ref &ref) {
        disposing(ref, "dao");
        return ref.watch(database);
    });
    Provider<int> repository("boardRepositoryProvider", [&](Ref &ref) {
        disposing(ref, "repository");
        return ref.watch(dao);
    });
    Provider<int> analytics("analyticsServiceProvider", [&](Ref &ref) {
        disposing(ref, "analytics");
        return 0;
    });
    auto container = std::make_unique<ProviderContainer>();
    container->read(repository); // registered before the database it watches
    container->read(analytics);
    container->dispose();
    // Reverse order of registration alone would put database before repository. Dependence takes
    // precedence: each value goes before the one it watches, and analytics, being unrelated and
    // newest, goes first.
    EXPECT_THAT(order, ElementsAre("analytics", "repository", "dao", "database"));
    EXPECT_TRUE(container->isDisposed());
    EXPECT_THROW(container->read(database), ProviderStateError);
    container.reset();
    // Four entries as before, so the destructor has not run the callbacks again.
    EXPECT_EQ(order.size(), 4u) << "destruction after dispose() disposes nothing twice";
}

TEST(DisposalTest, WhatAValueUsedWhileBeingMadeIsDisposedAfterIt)
{
    struct Case {
        const char *use;
        std::function<void(Ref &, const Provider<int> &)> useDatabase;
        bool databaseFirst;
    };
    // Although read() causes no rebuild when the database changes, it still counts as use for the
    // order of disposal, just like watch() and listen().
    const auto read = [](Ref &ref, const Provider<int> &database) { ref.read(database); };
    const auto watch = [](Ref &ref, const Provider<int> &database) { ref.watch(database); };
    const auto listen = [](Ref &ref, const Provider<int> &database) {
        ref.listen(database, [](const auto &, const auto &) {});
    };
    const Case cases[] = {
        {"read, the repository made first", read, false},
        {"read, the database made first", read, true},
        {"watch, the repository made first", watch, false},
        {"listen, the repository made first", listen, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.use);
        std::vector<std::string> order;
        bool closed = false;
        Provider<int> database("databaseProvider", [&](Ref &ref) {
            ref.onDispose([&] {
                closed = true;
                order.push_back("database");
            });
            return 1;
        });
        Provider<int> repository("boardRepositoryProvider", [&](Ref &ref) {
            c.useDatabase(ref, database);
            // Looks at the flag at disposal time, so a database closed too early shows up in the
            // log text itself.
            ref.onDispose([&] { order.push_back(closed ? "repository, database closed" : "repository"); });
            return 2;
        });
        Provider<int> analytics("analyticsServiceProvider", [&](Ref &ref) {
            ref.onDispose([&] { order.push_back("analytics"); });
            return 3;
        });
        ProviderContainer container;
        // Made first and used by nothing, so it has to be disposed last in each case.
        container.read(analytics);
        // Covers both creation orders, since a rule based on age alone could get one of them right
        // by accident.
        if (c.databaseFirst)
            container.read(database);
        container.read(repository);
        container.dispose();
        EXPECT_THAT(order, ElementsAre("repository", "database", "analytics"));
    }
}

TEST(DisposalTest, DestroyingTheContainerDisposesAndEndsStreams)
{
    int cancels = 0;
    std::vector<std::string> order;
    StreamProvider<int> settings("userSettingsProvider", [&](Ref &) {
        // The stream's function gets a sink when listening starts; onCancel registers what runs
        // when the listening ends.
        return Stream<int>([&cancels](const StreamSink<int> &sink) { sink.onCancel([&cancels] { ++cancels; }); });
    });
    {
        ProviderContainer container;
        container.read(settings);
    }
    // Leaving the scope destroyed the container, which must cancel the stream exactly once.
    EXPECT_EQ(cancels, 1);
}

TEST(DisposalTest, TheLifetimeTokenExpiresWhenDisposalBegins)
{
    struct Ending {
        const char *how;
        void (*end)(std::unique_ptr<ProviderContainer> &);
    };
    const Ending endings[] = {
        {"dispose()", [](std::unique_ptr<ProviderContainer> &c) { c->dispose(); }},
        {"destruction", [](std::unique_ptr<ProviderContainer> &c) { c.reset(); }},
    };
    for (const Ending &ending : endings) {
        auto container = std::make_unique<ProviderContainer>();
        // A weak pointer observes the container's token without keeping it alive.
        const std::weak_ptr<const void> lifetime = container->lifetime();
        // Optional, so that a callback that never ran is not mistaken for one that saw false.
        std::optional<bool> expiredWhileDisposing;
        Provider<int> service("mediaStorageServiceProvider", [&](Ref &ref) {
            ref.onDispose([&] { expiredWhileDisposing = lifetime.expired(); });
            return 1;
        });
        container->read(service);
        EXPECT_FALSE(lifetime.expired()) << ending.how;
        ending.end(container);
        // The token must have expired by the time a disposal callback runs, not merely afterwards,
        // so that late work can tell that the container is going away.
        EXPECT_EQ(expiredWhileDisposing, true) << ending.how;
        EXPECT_TRUE(lifetime.expired()) << ending.how;
    }
}

// ---- Asynchronous providers ----

TEST(FutureProviderTest, LoadingThenDataOrErrorAndTheFutureGivesTheOutcome)
{
    struct Case {
        const char *name;
        bool fails;
        const char *expected;
    };
    for (const Case &c : {Case{"data", false, "data:5"}, Case{"error", true, "error:offline"}}) {
        SCOPED_TRACE(c.name);
        Gate<int> gate;
        FutureProvider<int> bank("recordedAudioBankProvider", [&](Ref &) { return awaitGate(gate); });
        ProviderContainer container;
        std::vector<std::string> transitions;
        // The immediate first call records "loading", making the whole sequence of states visible.
        ProviderSubscription subscription = container.listen(
            bank, [&](const auto &, const AsyncValue<int> &next) { transitions.push_back(describe(next)); }, true);
        ReadOutcome outcome;
        auto waiting = collectRead(container.read(bank.future()), outcome);
        EXPECT_EQ(describe(container.read(bank)), "loading");

        if (c.fails)
            gate.fail("offline");
        else
            gate.open(5);
        // The provider's state has already changed when open() or fail() returns; no event loop
        // turn is needed for that.
        EXPECT_EQ(describe(container.read(bank)), c.expected);
        EXPECT_THAT(transitions, ElementsAre("loading", c.expected));
        EXPECT_FALSE(outcome.finished) << "the awaiting code resumes from the event loop";
        processPendingEvents();
        // The awaiting coroutine has run now, and the test stops here if not, since the outcome
        // would still be empty.
        ASSERT_TRUE(outcome.finished);
        if (c.fails)
            EXPECT_EQ(outcome.error, "offline");
        else
            EXPECT_EQ(outcome.value, 5);
    }
}

TEST(FutureProviderTest, AnOutdatedComputationIsIgnored)
{
    std::vector<std::unique_ptr<Gate<int>>> gates;
    StateProvider<int> packId("activeImagePackIdProvider", [](Ref &) { return 1; });
    FutureProvider<int> resolver("catalogImageResolverProvider", [&](Ref &ref) {
        ref.watch(packId);
        gates.push_back(std::make_unique<Gate<int>>());
        return awaitGate(*gates.back());
    });
    ProviderContainer container;
    ProviderSubscription subscription = container.listen(resolver, [](const auto &, const auto &) {});
    ASSERT_EQ(gates.size(), 1u);
    // Starts a second computation while the first is still held at its own gate.
    container.read(packId.notifier())->setState(2);
    ASSERT_EQ(gates.size(), 2u);

    // The first result arrives late and must be discarded: the state stays loading, because the
    // second gate is still closed.
    gates[0]->open(100);
    EXPECT_EQ(describe(container.read(resolver)), "loading");
    gates[1]->open(200);
    EXPECT_EQ(describe(container.read(resolver)), "data:200");
}

TEST(FutureProviderTest, WaitsOnARealTimer)
{
    FutureProvider<int> slow("slowProvider", [](Ref &) -> QCoro::Task<int> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return 42;
    });
    ProviderContainer container;
    EXPECT_TRUE(container.read(slow).isLoading());
    // Reading started the timer; the event loop has to run for it to fire, which waitUntil
    // provides.
    ASSERT_TRUE(waitUntil([&] { return container.read(slow).hasValue(); }));
    EXPECT_EQ(describe(container.read(slow)), "data:42");
}

TEST(FutureProviderTest, WatchingAFutureRebuildsOnlyWhenThatProviderIsMadeAnew)
{
    int builds = 0;
    StateProvider<int> version("versionProvider", [](Ref &) { return 1; });
    FutureProvider<int> installed("installedPackVersionsProvider",
                                  [&](Ref &ref) { return detail::readyTask<int>(ref.watch(version) * 10); });
    FutureProvider<int> imagePath("activePackImagePathProvider", [&](Ref &ref) {
        ++builds;
        // Passes on the task of the other provider, so its outcome becomes this provider's own
        // outcome.
        return ref.watch(installed.future());
    });
    ProviderContainer container;
    ProviderSubscription subscription = container.listen(imagePath, [](const auto &, const auto &) {});
    EXPECT_EQ(describe(container.read(imagePath)), "data:10");
    container.read(version.notifier())->setState(2);
    // One build at the start and one for the new version: the second comes from installed being
    // remade, which gives a new future to watch.
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(describe(container.read(imagePath)), "data:20");
}

TEST(FutureProviderTest, AwaitingTheFutureOfADisposedProviderFails)
{
    Gate<int> gate;
    FutureProvider<int> bank("bankProvider", [&](Ref &) { return awaitGate(gate); });
    ReadOutcome outcome;
    // Declared outside the scope so that the waiting coroutine outlives the container it waits on.
    QCoro::Task<> waiting;
    {
        ProviderContainer container;
        waiting = collectRead(container.read(bank.future()), outcome);
    }
    processPendingEvents();
    ASSERT_TRUE(outcome.finished);
    // Destroying the container must end the wait with an error; otherwise the awaiting code would
    // hang on a gate that is still closed.
    EXPECT_THAT(outcome.error, testing::HasSubstr("disposed"));
    gate.open(1); // the abandoned computation may still end; nothing is touched
}

TEST(StreamProviderTest, HoldsTheLatestEventAndStopsListeningWhenMadeAnew)
{
    std::vector<StreamSink<int>> sinks;
    int cancels = 0;
    StateProvider<int> account("accountProvider", [](Ref &) { return 1; });
    StreamProvider<int> settings("userSettingsProvider", [&](Ref &ref) {
        ref.watch(account);
        return Stream<int>([&](const StreamSink<int> &sink) {
            // Sinks are kept so that the test can send events by hand, including through an old
            // sink after the provider has been remade.
            sinks.push_back(sink);
            sink.onCancel([&] { ++cancels; });
        });
    });
    ProviderContainer container;
    std::vector<std::string> transitions;
    ProviderSubscription subscription = container.listen(
        settings, [&](const auto &, const AsyncValue<int> &next) { transitions.push_back(describe(next)); }, true);
    ReadOutcome first;
    auto waiting = collectRead(container.read(settings.future()), first);

    ASSERT_EQ(sinks.size(), 1u);
    sinks[0].add(1);
    sinks[0].addError(std::runtime_error("query failed"));
    sinks[0].add(2);
    // The repeated 2 equals the current state, so it adds no transition: five events sent or shown
    // at most, four recorded.
    sinks[0].add(2);
    EXPECT_THAT(transitions, ElementsAre("loading", "data:1", "error:query failed", "data:2"));

    // The change of account cancels the first stream and opens a second one, which starts at
    // loading again.
    container.read(account.notifier())->setState(2);
    EXPECT_EQ(cancels, 1);
    ASSERT_EQ(sinks.size(), 2u);
    // A late event from the cancelled stream must not reach the new state.
    sinks[0].add(99);
    EXPECT_EQ(describe(container.read(settings)), "loading");
    sinks[1].add(3);
    EXPECT_EQ(describe(container.read(settings)), "data:3");

    processPendingEvents();
    // The future gives the first event, even though an error, further values and a remake followed
    // before the awaiting code could resume.
    EXPECT_EQ(first.value, 1);
}

TEST(StreamProviderTest, DependentsSeeEachValueAndGiveFallbacksWhileLoading)
{
    std::vector<StreamSink<int>> sinks;
    StreamProvider<int> settings("userSettingsProvider", [&](Ref &) {
        return Stream<int>([&](const StreamSink<int> &sink) { sinks.push_back(sink); });
    });
    // valueOr() hides loading and errors behind the fallback, so a dependent never has to handle
    // them.
    Provider<int> tileStyle("tileStyleProvider", [&](Ref &ref) { return ref.watch(settings).valueOr(-1); });
    ProviderContainer container;
    ProviderSubscription subscription = container.listen(tileStyle, [](const auto &, const auto &) {});
    EXPECT_EQ(container.read(tileStyle), -1);
    sinks[0].add(4);
    EXPECT_EQ(container.read(tileStyle), 4);
    sinks[0].addError(std::runtime_error("later failure"));
    // After an error the fallback returns; the earlier value 4 is not kept.
    EXPECT_EQ(container.read(tileStyle), -1);
}

namespace {

// Builds from a watched start value; increment() changes the state directly.
class CounterNotifier : public AsyncNotifier<int> {
public:
    // Static and shared by all notifiers of this class, but its state lives in the container, so
    // one test's change does not carry over to another container.
    static inline StateProvider<int> start{"startProvider", [](Ref &) { return 10; }};
    int builds = 0;

    void increment()
    {
        // Works on the current state and bypasses build(), so the result lasts only until a
        // watched value changes.
        int current = state().valueOr(0);
        setState(AsyncValue<int>::data(current + 1));
    }

protected:
    // Runs again on the same object when start changes, which is why builds can count across
    // rebuilds.
    QCoro::Task<int> build(Ref &ref) override
    {
        ++builds;
        return detail::readyTask<int>(ref.watch(start));
    }
};

} // namespace

TEST(AsyncNotifierProviderTest, TheNotifierChangesTheValueAndIsBuiltAgainOnAWatchedChange)
{
    AsyncNotifierProvider<CounterNotifier> counter("imagePackAvailabilityProvider");
    ProviderContainer container;
    std::vector<std::string> transitions;
    ProviderSubscription subscription = container.listen(
        counter, [&](const auto &, const AsyncValue<int> &next) { transitions.push_back(describe(next)); });
    EXPECT_EQ(describe(container.read(counter)), "data:10");

    std::shared_ptr<CounterNotifier> notifier = container.read(counter.notifier());
    notifier->increment();
    EXPECT_EQ(describe(container.read(counter)), "data:11");

    // The rebuild replaces the incremented 11 with the new start value 20.
    container.read(CounterNotifier::start.notifier())->setState(20);
    EXPECT_EQ(describe(container.read(counter)), "data:20");
    // The notifier survives the rebuild, so code holding the pointer keeps a working object.
    EXPECT_EQ(container.read(counter.notifier()), notifier);
    EXPECT_EQ(notifier->builds, 2);
    // The initial 10 is missing because this listener did not ask for an immediate call.
    EXPECT_THAT(transitions, ElementsAre("data:11", "data:20"));
}

} // namespace kivoru
