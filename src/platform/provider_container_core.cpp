/*
 * Keeps a graph of cached provider values, in which an element knows what it watches, who watches
 * it and who listens. A change marks the watching elements dirty, and once the outermost busy
 * scope ends, a flush remakes or drops them, shallowest first. Remaking a value first ends the old
 * one, with its callbacks, edges and Ref, then builds again under a fresh Ref. Listener calls made
 * during a build are queued until no build is running. Idle auto-dispose elements go in a check
 * posted to the event loop, and disposing the container ends users before what they use.
 */
#include "platform/provider_container_core.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

namespace kivoru {

namespace detail {

// Orders by origin address, then keyless before keyed, then by key. Keys are compared only within
// one origin, because FamilyKeyOf::less casts the other key to its own type without checking.
bool ProviderIdentityLess::operator()(const ProviderIdentity &a, const ProviderIdentity &b) const
{
    // std::less gives a total order even for pointers to unrelated objects, which the built-in <
    // does not promise.
    std::less<const void *> before;
    if (a.origin.get() != b.origin.get())
        return before(a.origin.get(), b.origin.get());
    // Two null keys give false both ways and so count as equal.
    if (!a.key || !b.key)
        return !a.key && b.key;
    return a.key->less(*b.key);
}

BusyScope::BusyScope(ProviderContainer &container) : m_container(container)
{
    ++m_container.m_busy;
}

BusyScope::~BusyScope()
{
    // The count drops before flush runs, and flush raises it again itself, so scopes that end
    // during a flush never get here with zero.
    if (--m_container.m_busy == 0 && !m_container.m_dirty.empty())
        m_container.flush();
}

void resumeLater(std::coroutine_handle<> handle)
{
    // Never inside the container's own bookkeeping: the awaiting code may use it at once.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [handle] { handle.resume(); }, Qt::QueuedConnection);
    else
        handle.resume();
}

// ---- ElementBase ----

ElementBase::ElementBase(ProviderContainer &container, const ProviderBase &provider)
    : m_container(container), m_identity(provider.identity())
{
}

// Ref objects and listener records are shared and can outlive the element. Clearing their back
// pointers makes a late Ref throw and a late subscription read as inactive.
ElementBase::~ElementBase()
{
    if (m_ref)
        m_ref->m_element = nullptr;
    for (const auto &record : m_listeners)
        record->element = nullptr;
}

void ElementBase::ensureReady()
{
    if (m_disposed)
        throw ProviderStateError("provider used after disposal: " + name().toStdString());
    // Being asked for while still building means the build has come back to itself through other
    // values.
    if (m_building)
        throw ProviderStateError("circular dependency on " + name().toStdString());
    if (m_built && !m_dirty && m_container.hasPendingChanges())
        catchUp();
    if (!m_built || m_dirty)
        rebuild();
}

// Example: C watches B, B watches A, and A's change has so far marked only B. Reading C remakes B
// here; if B's value differs, setValue marks C and ensureReady then rebuilds it, otherwise C can
// keep its value.
void ElementBase::catchUp()
{
    // A change on its way through the graph (read from a listener) may not have reached this
    // value yet: what it watches is made current first, which marks it when that changed.
    const std::vector<Edge> dependencies = m_dependencies;
    // Walks a copy, since making a dependency current can run listeners that rebuild this element
    // and replace its edges.
    for (const Edge &edge : dependencies) {
        if (m_dirty)
            return;
        if (!edge.element->m_building && !edge.element->m_disposed)
            edge.element->ensureReady();
    }
}

void ElementBase::rebuild()
{
    // Holds back any flush until this value is complete; marks made by the build wait in the dirty
    // list.
    BusyScope busy(m_container);
    if (m_built)
        disposeValue();
    // Set before the build because markDirty ignores unbuilt elements: a change that arrives
    // during the build must still be able to mark this one.
    m_built = true;
    m_dirty = false;
    m_building = true;
    ++m_generation;
    m_ref = std::shared_ptr<Ref>(new Ref(m_container, *this));
    // A second owner keeps the Ref alive to the end of build, even if the element is disposed from
    // inside it and m_ref is reset.
    std::shared_ptr<Ref> ref = m_ref;
    ++m_container.m_buildDepth;
    try {
        build(*ref);
    } catch (...) {
        reportUnhandledError(std::current_exception());
    }
    --m_container.m_buildDepth;
    m_building = false;
    // Computed afresh from the final edges, so the depth can also shrink. Watching values of depth
    // 0 and 2 gives 3.
    m_depth = 0;
    for (const Edge &edge : m_dependencies)
        m_depth = std::max(m_depth, edge.element->m_depth + 1);
    // The first build has generation 1 and replaces nothing; later ones replace the task that
    // future watchers were given.
    if (m_generation > 1)
        notifyDependents(Aspect::future);
    // Only the outermost build delivers, as listeners may read values that an enclosing build is
    // still making.
    if (m_container.m_buildDepth == 0)
        m_container.deliverNotices();
}

// The element stays in the container with its listeners and generation; the next ensureReady finds
// it unbuilt and builds it.
void ElementBase::unbuild()
{
    disposeValue();
    clearStoredValue();
    m_built = false;
    m_dirty = false;
}

// Callbacks run first, while the Ref is still mounted and the dependencies are still attached.
// Each list is swapped out before it is walked, so code called from the loop cannot change the
// list under it.
void ElementBase::disposeValue()
{
    for (auto &callback : std::exchange(m_disposeCallbacks, {})) {
        try {
            callback();
        } catch (...) {
            reportUnhandledError(std::current_exception());
        }
    }
    for (const Edge &edge : std::exchange(m_dependencies, {}))
        edge.element->removeDependent(*this, edge.aspect);
    m_uses.clear();
    for (const auto &weak : std::exchange(m_ownListens, {})) {
        if (auto record = weak.lock(); record && record->element)
            record->element->removeListener(*record);
    }
    if (m_ref) {
        // Copies of the Ref held elsewhere now report mounted() as false and throw when used.
        m_ref->m_element = nullptr;
        m_ref.reset();
    }
    onValueDisposed();
}

void ElementBase::disposeElement()
{
    if (m_disposed)
        return;
    if (m_built)
        disposeValue();
    m_disposed = true;
    m_built = false;
    for (const auto &record : std::exchange(m_listeners, {}))
        record->element = nullptr;
    // Dependents go first; should one remain, it must not point here any more.
    for (const Edge &edge : std::exchange(m_dependents, {})) {
        std::erase_if(edge.element->m_dependencies,
                      [this](const Edge &dependency) { return dependency.element == this; });
    }
    onElementDisposed();
    // The dirty list holds raw pointers, so the entry must go before the element is freed.
    m_container.forgetDirty(*this);
}

// Edges are kept on both sides and must be added and removed in pairs. Watching the same element
// for its value and its future gives two edges, as each aspect is notified separately.
void ElementBase::addDependency(ElementBase &dependency, Aspect aspect)
{
    for (const Edge &edge : m_dependencies) {
        if (edge.element == &dependency && edge.aspect == aspect)
            return;
    }
    m_dependencies.push_back({&dependency, aspect});
    dependency.m_dependents.push_back({this, aspect});
    m_depth = std::max(m_depth, dependency.m_depth + 1);
}

// Stores identities, not pointers: the used element may be gone by the time the container is
// disposed, and the lookup there then skips it.
void ElementBase::addUse(const ElementBase &used)
{
    if (&used == this)
        return;
    const ProviderIdentityLess less;
    for (const ProviderIdentity &identity : m_uses) {
        if (!less(identity, used.m_identity) && !less(used.m_identity, identity))
            return;
    }
    m_uses.push_back(used.m_identity);
}

void ElementBase::removeDependent(ElementBase &dependent, Aspect aspect)
{
    std::erase_if(m_dependents, [&](const Edge &edge) { return edge.element == &dependent && edge.aspect == aspect; });
    releaseIfUnneeded();
}

// The listened element owns the record, while the owner keeps only a weak pointer, to end the
// listening when its own value is disposed. The owner is null for container.listen().
void ElementBase::addListener(std::shared_ptr<ListenerRecordBase> record, ElementBase *owner)
{
    record->element = this;
    if (owner)
        owner->m_ownListens.push_back(record);
    m_listeners.push_back(std::move(record));
}

void ElementBase::removeListener(ListenerRecordBase &record)
{
    // Queued notices hold their own copies of the record and check this pointer before calling, so
    // a closed listener hears nothing more.
    record.element = nullptr;
    std::erase_if(m_listeners, [&](const auto &listener) { return listener.get() == &record; });
    releaseIfUnneeded();
}

void ElementBase::addDisposeCallback(std::function<void()> callback)
{
    m_disposeCallbacks.push_back(std::move(callback));
}

void ElementBase::invalidate()
{
    BusyScope busy(m_container);
    m_container.markDirty(*this);
}

void ElementBase::releaseIfUnneeded()
{
    // The check is posted, not run here, so a value that finds a new user before then survives.
    if (isAutoDispose() && !isNeeded()) {
        m_lastUse = ++m_container.m_nextUse; // used until now
        m_container.scheduleAutoDisposeCheck();
    }
}

void ElementBase::notifyDependents(Aspect aspect)
{
    // A copy, because markDirty flushes at once when the container is not busy, and rebuilt
    // dependents edit m_dependents.
    const std::vector<Edge> dependents = m_dependents;
    for (const Edge &edge : dependents) {
        if (edge.aspect == aspect)
            m_container.markDirty(*edge.element);
    }
}

void ElementBase::deliverNotice(std::function<void()> notice)
{
    if (m_container.m_buildDepth > 0) {
        m_container.m_notices.push_back(std::move(notice));
        return;
    }
    notice();
}

} // namespace detail

// ---- Ref ----

detail::ElementBase &Ref::element() const
{
    if (!m_element)
        throw ProviderStateError("provider ref used after its value was disposed");
    return *m_element;
}

void Ref::onDispose(std::function<void()> callback)
{
    element().addDisposeCallback(std::move(callback));
}

void Ref::invalidateSelf()
{
    // Called during the value's own build, this does not interrupt it: the mark waits until that
    // build has finished.
    element().invalidate();
}

// ---- ProviderSubscription ----

void ProviderSubscription::close()
{
    // The member is emptied first, so closing again does nothing, and the locked pointer keeps the
    // record alive while it is removed.
    if (auto record = std::exchange(m_record, {}).lock(); record && record->element)
        record->element->removeListener(*record);
}

bool ProviderSubscription::isActive() const
{
    auto record = m_record.lock();
    return record && record->element;
}

// ---- ProviderContainer ----

ProviderContainer::ProviderContainer(std::vector<Override> overrides)
    : m_overrides(std::move(overrides)), m_context(std::make_unique<QObject>())
{
}

ProviderContainer::~ProviderContainer()
{
    dispose();
}

// An override of the exact identity beats one for the whole family, wherever it stands in the
// list. With overrides for a family and for its key 7, key 7 gets its own and key 8 the family's.
// Of several whole-family overrides the last one counts.
const Override *ProviderContainer::overrideFor(const detail::ProviderIdentity &identity) const
{
    const Override *wholeFamily = nullptr;
    detail::ProviderIdentityLess less;
    for (const Override &candidate : m_overrides) {
        const detail::ProviderIdentity &target = candidate.target();
        if (target.origin != identity.origin)
            continue;
        if (!less(target, identity) && !less(identity, target))
            return &candidate;
        if (!target.key)
            wholeFamily = &candidate;
    }
    return wholeFamily;
}

// Finds or creates the element but does not build it; callers do that through ensureReady. An
// overridden provider is stored under its original identity.
detail::ElementBase &ProviderContainer::elementFor(const ProviderBase &provider)
{
    if (m_disposed)
        throw ProviderStateError("the provider container is disposed");
    detail::ProviderIdentity identity = provider.identity();
    if (auto found = m_elements.find(identity); found != m_elements.end()) {
        found->second->m_lastUse = ++m_nextUse;
        return *found->second;
    }
    const Override *replacement = overrideFor(identity);
    std::unique_ptr<detail::ElementBase> element =
        replacement ? replacement->make(*this, provider) : provider.createElement(*this);
    element->m_sequence = ++m_nextSequence;
    element->m_lastUse = ++m_nextUse;
    // The reference outlives the move into the map, because the map owns the element through a
    // pointer.
    detail::ElementBase &result = *element;
    m_elements.emplace(std::move(identity), std::move(element));
    if (result.isAutoDispose())
        scheduleAutoDisposeCheck();
    return result;
}

void ProviderContainer::invalidate(const ProviderBase &provider)
{
    if (m_disposed)
        return;
    if (auto found = m_elements.find(provider.identity()); found != m_elements.end())
        found->second->invalidate();
}

bool ProviderContainer::exists(const ProviderBase &provider) const
{
    return !m_disposed && m_elements.contains(provider.identity());
}

void ProviderContainer::markDirty(detail::ElementBase &element)
{
    // Unbuilt elements need no mark, as their next use builds them anyway.
    if (m_disposed || element.m_disposed || element.m_dirty || !element.m_built)
        return;
    element.m_dirty = true;
    m_dirty.push_back(&element);
    if (m_busy == 0)
        flush();
}

void ProviderContainer::flush() noexcept
{
    if (m_flushing)
        return;
    m_flushing = true;
    ++m_busy; // marks made meanwhile are taken by this loop
    // Shallowest first, so that a value is made anew after everything it watches.
    while (!m_dirty.empty() && !m_disposed) {
        // Chosen anew each round, since rebuilding changes depths and adds marks. If C watches
        // both A and B, and B watches A, B (depth 1) is remade before C (depth 2), so C sees both
        // current.
        auto next = std::min_element(m_dirty.begin(), m_dirty.end(), [](auto *a, auto *b) {
            return std::tie(a->m_depth, a->m_sequence) < std::tie(b->m_depth, b->m_sequence);
        });
        detail::ElementBase *element = *next;
        // Removed before the rebuild, so that a change during it can queue the element again.
        m_dirty.erase(next);
        // An entry can be stale: a read may have rebuilt the element since it was marked.
        if (!element->m_dirty || element->m_disposed)
            continue;
        try {
            // A value nobody watches is dropped now and made again on its next use.
            if (element->isNeeded())
                element->rebuild();
            else
                element->unbuild();
        } catch (...) {
            reportUnhandledError(std::current_exception());
        }
    }
    --m_busy;
    m_flushing = false;
}

void ProviderContainer::deliverNotices()
{
    if (m_delivering)
        return; // the loop below takes what was added meanwhile
    m_delivering = true;
    while (!m_notices.empty() && !m_disposed) {
        std::function<void()> notice = std::move(m_notices.front());
        // Taken off the queue before the call, because the notice may add others to the vector.
        m_notices.erase(m_notices.begin());
        notice();
    }
    m_delivering = false;
}

void ProviderContainer::forgetDirty(detail::ElementBase &element)
{
    std::erase(m_dirty, &element);
}

void ProviderContainer::scheduleAutoDisposeCheck()
{
    if (m_checkPosted || m_disposed)
        return;
    m_checkPosted = true;
    // Posted with m_context as receiver, so Qt drops the call if the container is destroyed first.
    QMetaObject::invokeMethod(
        m_context.get(), [this] { runAutoDisposeCheck(); }, Qt::QueuedConnection);
}

ProviderContainer::ElementMap::iterator ProviderContainer::nextDisposable()
{
    // Idle members of families that keep some, by family.
    std::map<const detail::ProviderOrigin *, std::vector<ElementMap::iterator>> kept;
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
        detail::ElementBase &element = *it->second;
        if (!element.isAutoDispose() || element.isNeeded() || element.m_building)
            continue;
        if (element.m_identity.origin->keepIdle == 0)
            return it;
        kept[element.m_identity.origin.get()].push_back(it);
    }
    for (const auto &[origin, idle] : kept) {
        // With keepIdle 2 and idle members last used at 4, 9 and 11, the one at 4 goes; the next
        // search finds two and leaves them.
        if (idle.size() > origin->keepIdle) {
            return *std::min_element(idle.begin(), idle.end(), [](const auto &a, const auto &b) {
                return a->second->m_lastUse < b->second->m_lastUse;
            });
        }
    }
    return m_elements.end();
}

void ProviderContainer::runAutoDisposeCheck()
{
    // Cleared first, so that disposals in the loop can post another check.
    m_checkPosted = false;
    while (!m_disposed) {
        const auto it = nextDisposable();
        if (it == m_elements.end())
            break;
        it->second->disposeElement(); // may free what it watched: look again
        m_elements.erase(it);
    }
}

void ProviderContainer::dispose()
{
    if (m_disposed)
        return;
    // From here elementFor throws and markDirty does nothing, so dispose callbacks can use only
    // objects they already hold, not look up providers.
    m_disposed = true;
    m_lifetime.reset();
    m_dirty.clear();
    m_notices.clear();
    std::vector<detail::ElementBase *> remaining;
    for (const auto &[identity, element] : m_elements)
        remaining.push_back(element.get());
    std::sort(remaining.begin(), remaining.end(), [](auto *a, auto *b) { return a->m_sequence < b->m_sequence; });
    // A value goes before everything it watched, read or listened to: its disposal may still
    // use them (a repository that reads the database it does not watch).
    std::map<detail::ElementBase *, std::vector<detail::ElementBase *>> uses;
    std::map<detail::ElementBase *, int> users;
    for (detail::ElementBase *element : remaining) {
        std::vector<detail::ElementBase *> &used = uses[element];
        for (const auto &edge : element->m_dependencies)
            used.push_back(edge.element);
        for (const detail::ProviderIdentity &identity : element->m_uses) {
            if (auto found = m_elements.find(identity); found != m_elements.end())
                used.push_back(found->second.get());
        }
        // A value both watched and read appears twice; it is reduced to one entry, so users counts
        // distinct users.
        std::sort(used.begin(), used.end(), std::less<>());
        used.erase(std::unique(used.begin(), used.end()), used.end());
        for (detail::ElementBase *dependency : used)
            ++users[dependency];
    }
    // A value often creates what it watches during its own build, so creation order alone is not
    // enough. If A (sequence 1) watches B (sequence 2), B is newer but has one user, so A goes
    // first and B follows at zero.
    while (!remaining.empty()) {
        // The newest value nobody left uses; should they use each other, the newest.
        auto next =
            std::find_if(remaining.rbegin(), remaining.rend(), [&users](auto *element) { return users[element] == 0; });
        // A reverse iterator's base() lies one past its element, hence the step back. When every
        // remaining value has a user, the last and newest is taken.
        auto position = next != remaining.rend() ? std::prev(next.base()) : std::prev(remaining.end());
        detail::ElementBase *element = *position;
        element->disposeElement();
        for (detail::ElementBase *dependency : uses[element])
            --users[dependency];
        remaining.erase(position);
    }
    // Elements are freed only now, so the raw pointers in the maps and edges stayed valid
    // throughout the loop.
    m_elements.clear();
}

} // namespace kivoru
