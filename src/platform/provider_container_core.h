#pragma once

// The provider container's core: provider identity, Ref, the container, and the element that
// holds one provider's value in one container (dependencies, listeners, disposal). The provider
// kinds build on it; include platform/provider_container.h to use them.

#include "core/unhandled_error.h"
#include "platform/provider_errors.h"

#include <QCoroTask>
#include <QString>

#include <concepts>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QObject;

namespace kivoru {

class ProviderContainer;
class ProviderBase;
class Ref;

// ---- Internals shared by providers and the container ----

namespace detail {

enum class Aspect { value, future, notifier };

// One per defined provider or family; its address is the provider's identity.
struct ProviderOrigin {
    QString name;
    bool autoDispose = false;
    // Auto-dispose families: how many of the members that nothing needs stay, the most
    // recently used ones.
    std::size_t keepIdle = 0;
};

class FamilyKey {
public:
    virtual ~FamilyKey() = default;
    virtual bool less(const FamilyKey &other) const = 0;
};

template <typename Key> class FamilyKeyOf final : public FamilyKey {
public:
    explicit FamilyKeyOf(Key value) : key(std::move(value)) {}
    bool less(const FamilyKey &other) const override { return key < static_cast<const FamilyKeyOf &>(other).key; }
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
        : m_origin(std::make_shared<const detail::ProviderOrigin>(detail::ProviderOrigin{std::move(name), autoDispose}))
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
    using Make = std::function<std::unique_ptr<detail::ElementBase>(ProviderContainer &, const ProviderBase &original)>;
    Override(detail::ProviderIdentity target, Make make) : m_target(std::move(target)), m_make(std::move(make)) {}
    const detail::ProviderIdentity &target() const { return m_target; }
    std::unique_ptr<detail::ElementBase> make(ProviderContainer &container, const ProviderBase &original) const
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
    template <typename P, typename F> void listen(const P &provider, F callback, bool fireImmediately = false);
    // Runs when this value is disposed: before it is made anew, or with the container.
    void onDispose(std::function<void()> callback);
    // Makes this value anew.
    void invalidateSelf();

    ProviderContainer &container() const { return *m_container; }
    // False once the value this Ref was made for has been disposed.
    bool mounted() const { return m_element != nullptr; }

private:
    friend class detail::ElementBase;
    Ref(ProviderContainer &container, detail::ElementBase &element) : m_container(&container), m_element(&element) {}
    detail::ElementBase &element() const;

    ProviderContainer *m_container;
    detail::ElementBase *m_element;
};

// ---- Container ----

// A container.listen() registration; closes on destruction.
class ProviderSubscription {
public:
    ProviderSubscription() = default;
    explicit ProviderSubscription(std::weak_ptr<detail::ListenerRecordBase> record) : m_record(std::move(record)) {}
    ProviderSubscription(ProviderSubscription &&other) noexcept : m_record(std::exchange(other.m_record, {})) {}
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
    std::shared_ptr<detail::ListenerRecordBase> addListener(const P &provider, F callback, bool fireImmediately,
                                                            detail::ElementBase *owner);
    void markDirty(detail::ElementBase &element);
    // Some value is marked to be made anew and has not been yet.
    bool hasPendingChanges() const { return !m_dirty.empty(); }
    void flush() noexcept;
    void deliverNotices();
    void forgetDirty(detail::ElementBase &element);
    void scheduleAutoDisposeCheck();
    void runAutoDisposeCheck();
    using ElementMap =
        std::map<detail::ProviderIdentity, std::unique_ptr<detail::ElementBase>, detail::ProviderIdentityLess>;
    // The next auto-dispose value nothing needs that may go, or end().
    ElementMap::iterator nextDisposable();

    ElementMap m_elements;
    std::vector<Override> m_overrides;
    std::vector<detail::ElementBase *> m_dirty;
    // Listener calls held back while values are being made: a listener may read any value,
    // and one in the making cannot be read.
    std::vector<std::function<void()>> m_notices;
    std::uint64_t m_nextSequence = 0;
    std::uint64_t m_nextUse = 0; // orders the uses of values (kept idle members)
    int m_busy = 0;
    int m_buildDepth = 0; // values being made, nested
    bool m_delivering = false;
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
    // The current value read or listened to `used` (watching is a dependency): it is disposed
    // before `used`.
    void addUse(const ElementBase &used);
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
    // Calls listeners now, or once no value is being made any more.
    void deliverNotice(std::function<void()> notice);
    std::shared_ptr<Ref> currentRef() const { return m_ref; }
    std::vector<std::shared_ptr<ListenerRecordBase>> listeners() const { return m_listeners; }

private:
    friend class kivoru::ProviderContainer;

    struct Edge {
        ElementBase *element;
        Aspect aspect;
    };

    void rebuild();
    void catchUp();
    void unbuild();
    void disposeValue();
    void disposeElement();
    void removeDependent(ElementBase &dependent, Aspect aspect);

    ProviderContainer &m_container;
    ProviderIdentity m_identity;
    std::uint64_t m_sequence = 0;
    std::uint64_t m_lastUse = 0; // read, watched, listened to, or left by its last user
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
    std::vector<ProviderIdentity> m_uses;                        // read or listened to by this value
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
    // Stores the value; when it differs from the one before, tells dependents, then listeners.
    // Dependents are marked first so that a listener reading one gets it made anew.
    void setValue(V next)
    {
        if (!m_error && m_value && !shouldNotify(*m_value, next))
            return;
        BusyScope busy(container());
        std::optional<V> previous = std::exchange(m_value, std::move(next));
        m_error = nullptr;
        notifyDependents(Aspect::value);
        if (!listeners().empty()) {
            // Copies: a listener may set the value again.
            deliverNotice([records = listeners(), previous = std::move(previous), current = *m_value] {
                for (const auto &record : records) {
                    auto &typed = static_cast<ListenerRecord<V> &>(*record);
                    if (!typed.element || !typed.callback)
                        continue; // closed meanwhile
                    try {
                        typed.callback(previous, current);
                    } catch (...) {
                        reportUnhandledError(std::current_exception());
                    }
                }
            });
        }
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
    // Whether `next` replacing `previous` is a change that dependents and listeners hear of:
    // by default when the two differ (operator==, where the type has one).
    virtual bool shouldNotify(const V &previous, const V &next) const { return !sameValue(previous, next); }

private:
    std::optional<V> m_value;
    std::exception_ptr m_error;
};

} // namespace detail

// ---- What the provider kinds share ----

namespace detail {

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
    CreatedProvider(QString name, Create create) : ProviderBase(std::move(name), false), m_create(std::move(create)) {}
    CreatedProvider(FamilyMember member, Create create) : ProviderBase(std::move(member)), m_create(std::move(create))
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
    detail::ElementBase &self = element();
    self.addUse(m_container->elementFor(selector.provider()));
    return m_container->read(selector);
}

template <typename P, typename F> void Ref::listen(const P &provider, F callback, bool fireImmediately)
{
    detail::ElementBase &self = element();
    self.addUse(m_container->elementFor(provider.provider()));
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
std::shared_ptr<detail::ListenerRecordBase>
ProviderContainer::addListener(const P &provider, F callback, bool fireImmediately, detail::ElementBase *owner)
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
