#pragma once

// The provider container: services, repositories and derived state are made, held and shared
// by named providers instead of by the screens that use them.
//
// - A provider object is a global description: a name and a create function that takes a Ref.
//   Its value lives in a ProviderContainer, made on first read, watch or listen.
// - ref.watch(p) makes the value depend on p: when p's value changes, the dependent value is
//   disposed (its onDispose callbacks run, its subscriptions end) and made anew. A change that
//   leaves the value equal (operator==, where the type has one) does not spread further.
//   ref.read(p) is a one-time look-up without a dependency; ref.listen(p, f) calls f on changes.
// - Kinds: Provider<T> (plain), StateProvider<T> (a value set from outside through its
//   notifier()), FutureProvider<T> (a QCoro::Task<T>), StreamProvider<T> (the latest event of a
//   Stream<T>), AsyncNotifierProvider<N> (a notifier object whose build() gives the value). The
//   asynchronous kinds hold an AsyncValue<T> (loading, data or error) and offer future(): a task
//   for the first outcome (data, or the error rethrown).
// - ProviderFamily<P, Key>: one provider of kind P per key, made on first use of the key. Keys
//   are ordered with operator<.
// - autoDispose(): the value is dropped once nothing watches or listens to it; the check runs
//   from the event loop, so re-watching within one turn keeps the value.
// - A container can be made with overrides (tests): a provider's create function or value
//   replaced, for one provider, a whole family or one family member.
// - dispose() (also on destruction) disposes every value: dependents before what they watch,
//   otherwise the newest first.
// - Everything runs on the UI thread. Callbacks handed to long-lived objects should capture
//   ref.container(), not the Ref: a Ref is valid only until its value is disposed, after which
//   its operations throw ProviderStateError (this is how an outdated async build is stopped).
//   When such an object may outlive the container, the callback also checks lifetime().
// - A create function that is itself a coroutine lambda must not capture anything: the frame
//   outlives a rebuild. Capture in a plain lambda that calls a coroutine function instead.

#include "core/stream.h"
#include "core/unhandled_error.h"

#include <QCoroTask>
#include <QString>

#include <algorithm>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

class QObject;

namespace kivoru {

class ProviderContainer;
class ProviderBase;
class Ref;

// Misuse of the container: a circular dependency, a Ref used after its value was disposed, a
// disposed container used.
class ProviderStateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The outcome of awaiting future() of a provider that was disposed before it had one.
class ProviderDisposedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- AsyncValue ----

// The value of an asynchronous provider: loading, data or error.
template <typename T> class AsyncValue {
public:
    AsyncValue() = default; // loading
    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value) { return AsyncValue(std::in_place_index<1>, std::move(value)); }
    static AsyncValue error(std::exception_ptr error)
    {
        return AsyncValue(std::in_place_index<2>, Failure{std::move(error)});
    }

    bool isLoading() const { return m_state.index() == 0; }
    bool hasValue() const { return m_state.index() == 1; }
    bool hasError() const { return m_state.index() == 2; }

    std::optional<T> value() const
    {
        if (hasValue())
            return std::get<1>(m_state);
        return std::nullopt;
    }
    T valueOr(T fallback) const { return hasValue() ? std::get<1>(m_state) : std::move(fallback); }
    // The data; rethrows the error; throws ProviderStateError while loading.
    const T &requireValue() const
    {
        if (hasError())
            std::rethrow_exception(std::get<2>(m_state).error);
        if (isLoading())
            throw ProviderStateError("the value is still loading");
        return std::get<1>(m_state);
    }
    std::exception_ptr error() const { return hasError() ? std::get<2>(m_state).error : nullptr; }

    // Loading equals loading, errors are equal when they are the same error, data when the
    // values compare equal (never, for a type without operator==).
    friend bool operator==(const AsyncValue &a, const AsyncValue &b)
    {
        if (a.m_state.index() != b.m_state.index())
            return false;
        if (a.hasError())
            return std::get<2>(a.m_state).error == std::get<2>(b.m_state).error;
        if (a.hasValue()) {
            if constexpr (std::equality_comparable<T>)
                return std::get<1>(a.m_state) == std::get<1>(b.m_state);
            else
                return false;
        }
        return true;
    }

private:
    struct Loading {};
    struct Failure {
        std::exception_ptr error;
    };
    template <std::size_t I, typename V>
    AsyncValue(std::in_place_index_t<I> index, V &&value) : m_state(index, std::forward<V>(value))
    {
    }

    std::variant<Loading, T, Failure> m_state;
};

// ---- Internals shared by providers and the container ----

namespace detail {

enum class Aspect { value, future, notifier };

// One per defined provider or family; its address is the provider's identity.
struct ProviderOrigin {
    QString name;
    bool autoDispose = false;
};

class FamilyKey {
public:
    virtual ~FamilyKey() = default;
    virtual bool less(const FamilyKey &other) const = 0;
};

template <typename Key> class FamilyKeyOf final : public FamilyKey {
public:
    explicit FamilyKeyOf(Key value) : key(std::move(value)) {}
    bool less(const FamilyKey &other) const override
    {
        return key < static_cast<const FamilyKeyOf &>(other).key;
    }
    Key key;
};

struct ProviderIdentity {
    std::shared_ptr<const ProviderOrigin> origin;
    std::shared_ptr<const FamilyKey> key; // null outside families
};

struct ProviderIdentityLess {
    bool operator()(const ProviderIdentity &a, const ProviderIdentity &b) const;
};

// What a family hands to the provider it makes for one key.
struct FamilyMember {
    std::shared_ptr<const ProviderOrigin> origin;
    std::shared_ptr<const FamilyKey> key;
};

class ElementBase;

struct ListenerRecordBase {
    virtual ~ListenerRecordBase() = default;
    ElementBase *element = nullptr; // the listened element; null once closed
};

template <typename V> struct ListenerRecord final : ListenerRecordBase {
    std::function<void(const std::optional<V> &, const V &)> callback;
};

// Holds the container busy; when the outermost scope ends, pending recomputations run.
class BusyScope {
public:
    explicit BusyScope(ProviderContainer &container);
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    ProviderContainer &m_container;
};

// Resumes a suspended coroutine from the event loop.
void resumeLater(std::coroutine_handle<> handle);

template <typename T> QCoro::Task<T> readyTask(T value)
{
    co_return value;
}

} // namespace detail

// ---- Provider objects ----

class ProviderBase {
public:
    virtual ~ProviderBase() = default;

    const QString &name() const { return m_origin->name; }
    bool isAutoDispose() const { return m_origin->autoDispose; }

    // Used by the container, overrides and families.
    detail::ProviderIdentity identity() const { return {m_origin, m_key}; }
    const std::shared_ptr<const detail::FamilyKey> &familyKey() const { return m_key; }
    virtual std::unique_ptr<detail::ElementBase> createElement(ProviderContainer &container) const = 0;
    // A provider read or watched as such gives its value.
    const ProviderBase &provider() const { return *this; }
    static constexpr detail::Aspect aspect = detail::Aspect::value;

protected:
    ProviderBase(QString name, bool autoDispose)
        : m_origin(std::make_shared<const detail::ProviderOrigin>(
              detail::ProviderOrigin{std::move(name), autoDispose}))
    {
    }
    explicit ProviderBase(detail::FamilyMember member)
        : m_origin(std::move(member.origin)), m_key(std::move(member.key))
    {
    }

    std::shared_ptr<const detail::ProviderOrigin> m_origin;
    std::shared_ptr<const detail::FamilyKey> m_key;
};

// A replacement of a provider's value in one container.
class Override {
public:
    using Make = std::function<std::unique_ptr<detail::ElementBase>(ProviderContainer &,
                                                                    const ProviderBase &original)>;
    Override(detail::ProviderIdentity target, Make make)
        : m_target(std::move(target)), m_make(std::move(make))
    {
    }
    const detail::ProviderIdentity &target() const { return m_target; }
    std::unique_ptr<detail::ElementBase> make(ProviderContainer &container,
                                              const ProviderBase &original) const
    {
        return m_make(container, original);
    }

private:
    detail::ProviderIdentity m_target;
    Make m_make;
};

// ---- Ref ----

// What a create function gets: access to other providers on behalf of the value being made.
class Ref {
public:
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;

    // The selector's value (a provider, p.future() or p.notifier()), with a dependency on it.
    template <typename S> auto watch(const S &selector);
    // The selector's current value, without a dependency.
    template <typename S> auto read(const S &selector);
    // Calls callback(previous, next) on every change of the provider's value, until this
    // value is disposed.
    template <typename P, typename F>
    void listen(const P &provider, F callback, bool fireImmediately = false);
    // Runs when this value is disposed: before it is made anew, or with the container.
    void onDispose(std::function<void()> callback);
    // Makes this value anew.
    void invalidateSelf();

    ProviderContainer &container() const { return *m_container; }
    // False once the value this Ref was made for has been disposed.
    bool mounted() const { return m_element != nullptr; }

private:
    friend class detail::ElementBase;
    Ref(ProviderContainer &container, detail::ElementBase &element)
        : m_container(&container), m_element(&element)
    {
    }
    detail::ElementBase &element() const;

    ProviderContainer *m_container;
    detail::ElementBase *m_element;
};

// ---- Container ----

// A container.listen() registration; closes on destruction.
class ProviderSubscription {
public:
    ProviderSubscription() = default;
    explicit ProviderSubscription(std::weak_ptr<detail::ListenerRecordBase> record)
        : m_record(std::move(record))
    {
    }
    ProviderSubscription(ProviderSubscription &&other) noexcept : m_record(std::exchange(other.m_record, {}))
    {
    }
    ProviderSubscription &operator=(ProviderSubscription &&other) noexcept
    {
        if (this != &other) {
            close();
            m_record = std::exchange(other.m_record, {});
        }
        return *this;
    }
    ProviderSubscription(const ProviderSubscription &) = delete;
    ProviderSubscription &operator=(const ProviderSubscription &) = delete;
    ~ProviderSubscription() { close(); }

    void close();
    bool isActive() const;

private:
    std::weak_ptr<detail::ListenerRecordBase> m_record;
};

class ProviderContainer {
public:
    explicit ProviderContainer(std::vector<Override> overrides = {});
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer &) = delete;
    ProviderContainer &operator=(const ProviderContainer &) = delete;

    // The selector's current value: a provider's value, p.future() or p.notifier(). A plain
    // provider whose create function failed rethrows the failure.
    template <typename S> auto read(const S &selector);
    // Calls callback(previous, next) on every change of the provider's value until the
    // subscription closes. Keeps an auto-dispose provider alive.
    template <typename P, typename F>
    ProviderSubscription listen(const P &provider, F callback, bool fireImmediately = false);

    // Makes the provider's value anew (when it exists).
    void invalidate(const ProviderBase &provider);
    // Whether the provider has a value (or an element) in this container.
    bool exists(const ProviderBase &provider) const;

    void dispose();
    bool isDisposed() const { return m_disposed; }
    // Expires when disposal begins (at the latest, when the container is destroyed). Whatever
    // may still hold a pointer to the container after that checks this before using it.
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

private:
    friend class detail::ElementBase;
    friend class detail::BusyScope;
    friend class Ref;

    detail::ElementBase &elementFor(const ProviderBase &provider);
    const Override *overrideFor(const detail::ProviderIdentity &identity) const;
    template <typename P, typename F>
    std::shared_ptr<detail::ListenerRecordBase> addListener(const P &provider, F callback,
                                                            bool fireImmediately, detail::ElementBase *owner);
    void markDirty(detail::ElementBase &element);
    void flush() noexcept;
    void forgetDirty(detail::ElementBase &element);
    void scheduleAutoDisposeCheck();
    void runAutoDisposeCheck();

    std::map<detail::ProviderIdentity, std::unique_ptr<detail::ElementBase>, detail::ProviderIdentityLess>
        m_elements;
    std::vector<Override> m_overrides;
    std::vector<detail::ElementBase *> m_dirty;
    std::uint64_t m_nextSequence = 0;
    int m_busy = 0;
    bool m_flushing = false;
    bool m_disposed = false;
    bool m_checkPosted = false;
    std::unique_ptr<QObject> m_context; // deferred auto-dispose checks are posted to it
    std::shared_ptr<const void> m_lifetime = std::make_shared<int>(0);
};

// ---- Elements: a provider's state inside one container ----

namespace detail {

class ElementBase {
public:
    ElementBase(ProviderContainer &container, const ProviderBase &provider);
    virtual ~ElementBase();
    ElementBase(const ElementBase &) = delete;
    ElementBase &operator=(const ElementBase &) = delete;

    const QString &name() const { return m_identity.origin->name; }
    bool isAutoDispose() const { return m_identity.origin->autoDispose; }
    ProviderContainer &container() const { return m_container; }

    // Builds the value when it was never built or a watched value changed.
    void ensureReady();
    void addDependency(ElementBase &dependency, Aspect aspect);
    void addListener(std::shared_ptr<ListenerRecordBase> record, ElementBase *owner);
    void removeListener(ListenerRecordBase &record);
    void addDisposeCallback(std::function<void()> callback);
    void invalidate();
    bool isBuilding() const { return m_building; }
    // Watched, listened to, or awaited.
    bool isNeeded() const { return !m_dependents.empty() || !m_listeners.empty() || isAwaited(); }

protected:
    // Makes the value; reports failures through the value, never by throwing.
    virtual void build(Ref &ref) = 0;
    // Ends what the last build started (subscriptions, running tasks).
    virtual void onValueDisposed() {}
    // Forgets the value (the element is unbuilt until its next use).
    virtual void clearStoredValue() = 0;
    // The element ends: release what lives for the element's whole life.
    virtual void onElementDisposed() {}

    // Someone awaits the next outcome (an auto-dispose value is kept for it).
    virtual bool isAwaited() const { return false; }
    // Lets an auto-dispose value go once nothing needs it any more.
    void releaseIfUnneeded();
    void notifyDependents(Aspect aspect);
    std::shared_ptr<Ref> currentRef() const { return m_ref; }
    std::vector<std::shared_ptr<ListenerRecordBase>> listeners() const { return m_listeners; }

private:
    friend class kivoru::ProviderContainer;

    struct Edge {
        ElementBase *element;
        Aspect aspect;
    };

    void rebuild();
    void unbuild();
    void disposeValue();
    void disposeElement();
    void removeDependent(ElementBase &dependent, Aspect aspect);

    ProviderContainer &m_container;
    ProviderIdentity m_identity;
    std::uint64_t m_sequence = 0;
    int m_depth = 0;
    bool m_built = false;
    bool m_dirty = false;
    bool m_building = false;
    bool m_disposed = false;
    std::uint64_t m_generation = 0;
    std::vector<Edge> m_dependencies; // what this value watches
    std::vector<Edge> m_dependents;   // who watches this value
    std::vector<std::shared_ptr<ListenerRecordBase>> m_listeners;
    std::vector<std::weak_ptr<ListenerRecordBase>> m_ownListens; // made through this value's Ref
    std::shared_ptr<Ref> m_ref;
    std::vector<std::function<void()>> m_disposeCallbacks;

protected:
    std::uint64_t generation() const { return m_generation; }
};

template <typename V> bool sameValue(const V &a, const V &b)
{
    if constexpr (std::equality_comparable<V>)
        return a == b;
    else
        return false;
}

// An element whose value has the type V.
template <typename V> class ValueElement : public ElementBase {
public:
    using ElementBase::ElementBase;

    // The value; rethrows a failed build.
    const V &currentValue() const
    {
        if (m_error)
            std::rethrow_exception(m_error);
        if (!m_value)
            throw ProviderStateError("provider has no value: " + name().toStdString());
        return *m_value;
    }
    const V *valueIfAny() const { return m_value ? &*m_value : nullptr; }

protected:
    // Stores the value; when it differs from the one before, tells listeners and dependents.
    void setValue(V next)
    {
        if (!m_error && m_value && sameValue(*m_value, next))
            return;
        BusyScope busy(container());
        std::optional<V> previous = std::exchange(m_value, std::move(next));
        m_error = nullptr;
        const V current = *m_value; // a listener may change the value again
        for (const auto &record : listeners()) {
            auto &typed = static_cast<ListenerRecord<V> &>(*record);
            if (!typed.element || !typed.callback)
                continue;
            try {
                typed.callback(previous, current);
            } catch (...) {
                reportUnhandledError(std::current_exception());
            }
        }
        notifyDependents(Aspect::value);
        onValueChanged();
    }

    // A failed build: readers get the failure, dependents are made anew.
    void setError(std::exception_ptr error)
    {
        if (error == m_error)
            return; // the same failure again (passed on by what this watches)
        BusyScope busy(container());
        m_value.reset();
        m_error = error;
        if (!listeners().empty())
            reportUnhandledError(error);
        notifyDependents(Aspect::value);
    }

    void clearStoredValue() override
    {
        m_value.reset();
        m_error = nullptr;
    }
    virtual void onValueChanged() {}

private:
    std::optional<V> m_value;
    std::exception_ptr m_error;
};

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
        auto error = std::make_exception_ptr(
            ProviderDisposedError("provider disposed: " + this->name().toStdString()));
        for (auto &waiter : std::exchange(m_waiters, {}))
            waiter->complete(AsyncValue<T>::error(error));
    }

private:
    std::vector<std::shared_ptr<AsyncWaiter<T>>> m_waiters;
    std::shared_ptr<int> m_alive; // expires when the build that started the task is disposed
};

template <typename T> class ProviderElement;
template <typename T> class StateProviderElement;
template <typename T> class FutureProviderElement;
template <typename T> class StreamProviderElement;
template <typename N> class AsyncNotifierElement;

// The parts every provider kind with a create function shares.
template <typename Derived, typename Result, typename ElementT> class CreatedProvider : public ProviderBase {
public:
    using CreateResult = Result;
    using Create = std::function<Result(Ref &)>;
    using Element = ElementT;

    // The same create function as a distinct provider that is dropped once nothing watches or
    // listens to it.
    Derived autoDispose() const
    {
        Derived copy = derived();
        copy.m_origin = std::make_shared<const ProviderOrigin>(ProviderOrigin{name(), true});
        return copy;
    }
    // In a container made with this override, the value comes from `create`.
    Override overrideWith(Create create) const
    {
        return Override(identity(), [create](ProviderContainer &container, const ProviderBase &original) {
            return static_cast<const Derived &>(original).withCreate(create).createElement(container);
        });
    }
    Derived withCreate(Create create) const
    {
        Derived copy = derived();
        copy.m_create = std::move(create);
        return copy;
    }
    const Create &createFunction() const { return m_create; }

    std::unique_ptr<ElementBase> createElement(ProviderContainer &container) const override
    {
        return std::make_unique<ElementT>(container, derived());
    }

protected:
    CreatedProvider(QString name, Create create)
        : ProviderBase(std::move(name), false), m_create(std::move(create))
    {
    }
    CreatedProvider(FamilyMember member, Create create)
        : ProviderBase(std::move(member)), m_create(std::move(create))
    {
    }

    const Derived &derived() const { return static_cast<const Derived &>(*this); }

    Create m_create;
};

} // namespace detail

// p.future(): a task for the provider's first outcome, the data or the error rethrown. Watched,
// it makes the dependent anew only when the provider itself is made anew.
template <typename P> class FutureSelector {
public:
    using Element = typename P::Element;
    static constexpr detail::Aspect aspect = detail::Aspect::future;
    explicit FutureSelector(P provider) : m_provider(std::move(provider)) {}
    const ProviderBase &provider() const { return m_provider; }
    auto get(Element &element) const { return element.future(); }

private:
    P m_provider;
};

// p.notifier(): the object that sets the provider's value. Stays the same for the value's life.
template <typename P> class NotifierSelector {
public:
    using Element = typename P::Element;
    static constexpr detail::Aspect aspect = detail::Aspect::notifier;
    explicit NotifierSelector(P provider) : m_provider(std::move(provider)) {}
    const ProviderBase &provider() const { return m_provider; }
    auto get(Element &element) const { return element.notifier(); }

private:
    P m_provider;
};

// ---- Plain provider ----

// Computes its value on first use and keeps it until a watched value changes.
template <typename T>
class Provider : public detail::CreatedProvider<Provider<T>, T, detail::ProviderElement<T>> {
    using Base = detail::CreatedProvider<Provider<T>, T, detail::ProviderElement<T>>;

public:
    using Value = T;
    Provider(QString name, typename Base::Create create) : Base(std::move(name), std::move(create)) {}
    Provider(detail::FamilyMember member, typename Base::Create create)
        : Base(std::move(member), std::move(create))
    {
    }

    Override overrideWithValue(T value) const
    {
        return this->overrideWith([value](Ref &) { return value; });
    }
    T get(detail::ProviderElement<T> &element) const { return element.currentValue(); }
};

// ---- State provider ----

// Sets the value of a StateProvider; reached through container.read(p.notifier()).
template <typename T> class StateController {
public:
    const T &state() const { return *m_state; }
    void setState(T value)
    {
        m_state = value;
        if (m_element)
            m_element->assign(std::move(value));
    }
    template <typename F> void update(F change) { setState(change(state())); }

private:
    friend class detail::StateProviderElement<T>;
    std::optional<T> m_state;
    detail::StateProviderElement<T> *m_element = nullptr;
};

// Holds a value that consumers set; the create function gives the initial one.
template <typename T>
class StateProvider : public detail::CreatedProvider<StateProvider<T>, T, detail::StateProviderElement<T>> {
    using Base = detail::CreatedProvider<StateProvider<T>, T, detail::StateProviderElement<T>>;

public:
    using Value = T;
    StateProvider(QString name, typename Base::Create create) : Base(std::move(name), std::move(create)) {}
    StateProvider(detail::FamilyMember member, typename Base::Create create)
        : Base(std::move(member), std::move(create))
    {
    }

    NotifierSelector<StateProvider> notifier() const { return NotifierSelector<StateProvider>(*this); }
    Override overrideWithValue(T initial) const
    {
        return this->overrideWith([initial](Ref &) { return initial; });
    }
    T get(detail::StateProviderElement<T> &element) const { return element.currentValue(); }
};

// ---- Future provider ----

// Runs an asynchronous computation once (per build) and holds its outcome.
template <typename T>
class FutureProvider
    : public detail::CreatedProvider<FutureProvider<T>, QCoro::Task<T>, detail::FutureProviderElement<T>> {
    using Base = detail::CreatedProvider<FutureProvider<T>, QCoro::Task<T>, detail::FutureProviderElement<T>>;

public:
    using Value = AsyncValue<T>;
    FutureProvider(QString name, typename Base::Create create) : Base(std::move(name), std::move(create)) {}
    FutureProvider(detail::FamilyMember member, typename Base::Create create)
        : Base(std::move(member), std::move(create))
    {
    }

    FutureSelector<FutureProvider> future() const { return FutureSelector<FutureProvider>(*this); }
    // The value is this data from the start.
    Override overrideWithValue(T value) const
    {
        return this->overrideWith([value](Ref &) { return detail::readyTask<T>(value); });
    }
    AsyncValue<T> get(detail::FutureProviderElement<T> &element) const { return element.asyncValue(); }
};

// ---- Stream provider ----

// Listens to a stream and holds its latest event: loading until the first one, then the data
// or the error. Errors do not end the stream; made anew, it stops listening to the old one.
template <typename T>
class StreamProvider
    : public detail::CreatedProvider<StreamProvider<T>, Stream<T>, detail::StreamProviderElement<T>> {
    using Base = detail::CreatedProvider<StreamProvider<T>, Stream<T>, detail::StreamProviderElement<T>>;

public:
    using Value = AsyncValue<T>;
    StreamProvider(QString name, typename Base::Create create) : Base(std::move(name), std::move(create)) {}
    StreamProvider(detail::FamilyMember member, typename Base::Create create)
        : Base(std::move(member), std::move(create))
    {
    }

    FutureSelector<StreamProvider> future() const { return FutureSelector<StreamProvider>(*this); }
    // The value is this one from the start; no stream is listened to.
    Override overrideWithValue(AsyncValue<T> value) const
    {
        auto fixed = std::make_shared<const AsyncValue<T>>(std::move(value));
        return Override(this->identity(),
                        [fixed](ProviderContainer &container, const ProviderBase &original) {
                            StreamProvider replacement = static_cast<const StreamProvider &>(original);
                            replacement.m_fixed = fixed;
                            return replacement.createElement(container);
                        });
    }
    AsyncValue<T> get(detail::StreamProviderElement<T> &element) const { return element.asyncValue(); }
    const std::shared_ptr<const AsyncValue<T>> &fixedValue() const { return m_fixed; }

private:
    std::shared_ptr<const AsyncValue<T>> m_fixed;
};

// ---- Asynchronous notifier provider ----

// A state holder whose build() gives the asynchronous value; its own operations change it
// through setState(). One object for the element's whole life: a change of a watched value
// runs build() again on the same object.
template <typename T> class AsyncNotifier {
public:
    using ValueType = T;
    virtual ~AsyncNotifier() = default;

    AsyncValue<T> state() const { return m_element ? m_element->asyncValue() : m_detachedState; }
    void setState(AsyncValue<T> value)
    {
        if (m_element)
            m_element->assign(std::move(value));
        else
            m_detachedState = std::move(value);
    }
    // The Ref of the current build; throws ProviderStateError outside a container.
    Ref &ref() const
    {
        if (!m_ref)
            throw ProviderStateError("notifier is not in a container");
        return *m_ref;
    }

protected:
    virtual QCoro::Task<T> build(Ref &ref) = 0;

private:
    template <typename> friend class detail::AsyncNotifierElement;
    detail::AsyncElement<T> *m_element = nullptr;
    std::shared_ptr<Ref> m_ref;
    AsyncValue<T> m_detachedState;
};

template <typename N>
class AsyncNotifierProvider : public detail::CreatedProvider<AsyncNotifierProvider<N>, std::shared_ptr<N>,
                                                             detail::AsyncNotifierElement<N>> {
    using Base = detail::CreatedProvider<AsyncNotifierProvider<N>, std::shared_ptr<N>,
                                         detail::AsyncNotifierElement<N>>;

public:
    using T = typename N::ValueType;
    using Value = AsyncValue<T>;
    // The create function makes the notifier object (by default N's default constructor).
    explicit AsyncNotifierProvider(
        QString name, typename Base::Create create = [](Ref &) { return std::make_shared<N>(); })
        : Base(std::move(name), std::move(create))
    {
    }
    AsyncNotifierProvider(detail::FamilyMember member, typename Base::Create create)
        : Base(std::move(member), std::move(create))
    {
    }

    NotifierSelector<AsyncNotifierProvider> notifier() const
    {
        return NotifierSelector<AsyncNotifierProvider>(*this);
    }
    FutureSelector<AsyncNotifierProvider> future() const
    {
        return FutureSelector<AsyncNotifierProvider>(*this);
    }
    AsyncValue<T> get(detail::AsyncNotifierElement<N> &element) const { return element.asyncValue(); }
};

// ---- Families ----

// One provider of kind P per key, made on first use of the key.
template <typename P, typename Key> class ProviderFamily {
public:
    using Create = std::function<typename P::CreateResult(Ref &, const Key &)>;

    ProviderFamily(QString name, Create create)
        : m_origin(
              std::make_shared<const detail::ProviderOrigin>(detail::ProviderOrigin{std::move(name), false})),
          m_create(std::move(create))
    {
    }

    P operator()(Key key) const
    {
        auto holder = std::make_shared<const detail::FamilyKeyOf<Key>>(key);
        return P(detail::FamilyMember{m_origin, std::move(holder)},
                 [create = m_create, key = std::move(key)](Ref &ref) { return create(ref, key); });
    }

    // The same create function as a distinct family whose members are dropped once nothing
    // watches or listens to them.
    ProviderFamily autoDispose() const
    {
        ProviderFamily copy = *this;
        copy.m_origin =
            std::make_shared<const detail::ProviderOrigin>(detail::ProviderOrigin{m_origin->name, true});
        return copy;
    }

    // Replaces the create function of every member; one member is overridden through
    // family(key).overrideWith(...), which takes precedence.
    Override overrideWith(Create create) const
    {
        return Override(detail::ProviderIdentity{m_origin, nullptr}, [create](ProviderContainer &container,
                                                                              const ProviderBase &original) {
            const P &member = static_cast<const P &>(original);
            const Key &key = static_cast<const detail::FamilyKeyOf<Key> &>(*member.familyKey()).key;
            return member.withCreate([create, key](Ref &ref) { return create(ref, key); })
                .createElement(container);
        });
    }

    const QString &name() const { return m_origin->name; }
    bool isAutoDispose() const { return m_origin->autoDispose; }

private:
    std::shared_ptr<const detail::ProviderOrigin> m_origin;
    Create m_create;
};

template <typename T, typename Key> using FutureProviderFamily = ProviderFamily<FutureProvider<T>, Key>;
template <typename T, typename Key> using StreamProviderFamily = ProviderFamily<StreamProvider<T>, Key>;
template <typename T, typename Key> using StateProviderFamily = ProviderFamily<StateProvider<T>, Key>;

// ---- Element kinds ----

namespace detail {

template <typename T> class ProviderElement final : public ValueElement<T> {
public:
    ProviderElement(ProviderContainer &container, Provider<T> provider)
        : ValueElement<T>(container, provider), m_provider(std::move(provider))
    {
    }

protected:
    void build(Ref &ref) override
    {
        std::optional<T> value;
        try {
            value.emplace(m_provider.createFunction()(ref));
        } catch (...) {
            this->setError(std::current_exception());
            return;
        }
        this->setValue(std::move(*value));
    }

private:
    Provider<T> m_provider;
};

template <typename T> class StateProviderElement final : public ValueElement<T> {
public:
    StateProviderElement(ProviderContainer &container, StateProvider<T> provider)
        : ValueElement<T>(container, provider), m_provider(std::move(provider)),
          m_controller(std::make_shared<StateController<T>>())
    {
        m_controller->m_element = this;
    }
    ~StateProviderElement() override { m_controller->m_element = nullptr; }

    std::shared_ptr<StateController<T>> notifier() const { return m_controller; }
    void assign(T value) { this->setValue(std::move(value)); }

protected:
    void build(Ref &ref) override
    {
        std::optional<T> value;
        try {
            value.emplace(m_provider.createFunction()(ref));
        } catch (...) {
            this->setError(std::current_exception());
            return;
        }
        m_controller->m_state = *value;
        this->setValue(std::move(*value));
    }
    void onElementDisposed() override { m_controller->m_element = nullptr; }

private:
    StateProvider<T> m_provider;
    std::shared_ptr<StateController<T>> m_controller;
};

template <typename T> class FutureProviderElement final : public AsyncElement<T> {
public:
    FutureProviderElement(ProviderContainer &container, FutureProvider<T> provider)
        : AsyncElement<T>(container, provider), m_provider(std::move(provider))
    {
    }

protected:
    void build(Ref &ref) override
    {
        this->runTask([this, &ref] { return m_provider.createFunction()(ref); });
    }

private:
    FutureProvider<T> m_provider;
};

template <typename T> class StreamProviderElement final : public AsyncElement<T> {
public:
    StreamProviderElement(ProviderContainer &container, StreamProvider<T> provider)
        : AsyncElement<T>(container, provider), m_provider(std::move(provider))
    {
    }

protected:
    void build(Ref &ref) override
    {
        if (const auto &fixed = m_provider.fixedValue()) {
            this->assign(*fixed);
            return;
        }
        std::optional<Stream<T>> stream;
        try {
            stream.emplace(m_provider.createFunction()(ref));
        } catch (...) {
            this->assign(AsyncValue<T>::error(std::current_exception()));
            return;
        }
        this->assign(AsyncValue<T>::loading());
        // The subscription ends with this build, so the callbacks never outlive the element.
        m_subscription = stream->listen(
            [this](const T &value) { this->assign(AsyncValue<T>::data(value)); },
            [this](std::exception_ptr error) { this->assign(AsyncValue<T>::error(std::move(error))); });
    }
    void onValueDisposed() override
    {
        m_subscription.cancel();
        AsyncElement<T>::onValueDisposed();
    }

private:
    StreamProvider<T> m_provider;
    Subscription m_subscription;
};

template <typename N> class AsyncNotifierElement final : public AsyncElement<typename N::ValueType> {
    using T = typename N::ValueType;

public:
    AsyncNotifierElement(ProviderContainer &container, AsyncNotifierProvider<N> provider)
        : AsyncElement<T>(container, provider), m_provider(std::move(provider))
    {
    }
    ~AsyncNotifierElement() override { detach(); }

    std::shared_ptr<N> notifier() const { return m_notifier; }

protected:
    void build(Ref &ref) override
    {
        if (!m_notifier) {
            try {
                m_notifier = m_provider.createFunction()(ref);
            } catch (...) {
                this->assign(AsyncValue<T>::error(std::current_exception()));
                return;
            }
        }
        AsyncNotifier<T> &base = *m_notifier;
        base.m_element = this;
        base.m_ref = this->currentRef();
        this->runTask([&base, &ref] { return base.build(ref); });
    }
    void onElementDisposed() override
    {
        AsyncElement<T>::onElementDisposed();
        detach();
    }

private:
    void detach()
    {
        if (!m_notifier)
            return;
        AsyncNotifier<T> &base = *m_notifier;
        if (base.m_element == this) {
            base.m_detachedState = this->asyncValue();
            base.m_element = nullptr;
            base.m_ref.reset();
        }
    }

    AsyncNotifierProvider<N> m_provider;
    std::shared_ptr<N> m_notifier;
};

} // namespace detail

// ---- Template members of Ref and ProviderContainer ----

template <typename S> auto Ref::watch(const S &selector)
{
    detail::ElementBase &self = element();
    auto &dependency = static_cast<typename S::Element &>(m_container->elementFor(selector.provider()));
    if (&dependency == &self || dependency.isBuilding())
        throw ProviderStateError("circular dependency on " + dependency.name().toStdString());
    try {
        dependency.ensureReady();
    } catch (...) {
        self.addDependency(dependency, S::aspect);
        throw;
    }
    self.addDependency(dependency, S::aspect);
    return selector.get(dependency);
}

template <typename S> auto Ref::read(const S &selector)
{
    element();
    return m_container->read(selector);
}

template <typename P, typename F> void Ref::listen(const P &provider, F callback, bool fireImmediately)
{
    detail::ElementBase &self = element();
    m_container->addListener(provider, std::move(callback), fireImmediately, &self);
}

template <typename S> auto ProviderContainer::read(const S &selector)
{
    auto &element = static_cast<typename S::Element &>(elementFor(selector.provider()));
    element.ensureReady();
    if (element.isAutoDispose() && !element.isNeeded())
        scheduleAutoDisposeCheck();
    return selector.get(element);
}

template <typename P, typename F>
ProviderSubscription ProviderContainer::listen(const P &provider, F callback, bool fireImmediately)
{
    return ProviderSubscription(addListener(provider, std::move(callback), fireImmediately, nullptr));
}

template <typename P, typename F>
std::shared_ptr<detail::ListenerRecordBase> ProviderContainer::addListener(const P &provider, F callback,
                                                                           bool fireImmediately,
                                                                           detail::ElementBase *owner)
{
    using V = typename P::Value;
    auto &element = static_cast<typename P::Element &>(elementFor(provider.provider()));
    try {
        element.ensureReady();
    } catch (...) {
        reportUnhandledError(std::current_exception());
    }
    // Registered after the first build: a listener hears changes, not the initial value.
    auto record = std::make_shared<detail::ListenerRecord<V>>();
    record->callback = std::move(callback);
    element.addListener(record, owner);
    if (fireImmediately) {
        if (const V *value = element.valueIfAny()) {
            try {
                record->callback(std::nullopt, *value);
            } catch (...) {
                reportUnhandledError(std::current_exception());
            }
        }
    }
    return record;
}

} // namespace kivoru
