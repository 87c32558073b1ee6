#pragma once

#include "platform/provider_container_core.h"

#include <functional>
#include <memory>
#include <utility>

namespace kivoru {

namespace detail {

template <typename N> class StateNotifierElement;

} // namespace detail

// A state holder with operations of its own: each operation publishes its new state through
// setState(). Every setState() is a change that watchers and listeners hear of, also when the
// new state equals the old one (an operation that publishes always publishes). Outside a
// container (or after its provider was disposed) setState() only changes state().
template <typename T> class StateNotifier {
public:
    using ValueType = T;
    explicit StateNotifier(T initial) : m_state(std::move(initial)) {}
    virtual ~StateNotifier();
    StateNotifier(const StateNotifier &) = delete;
    StateNotifier &operator=(const StateNotifier &) = delete;

    const T &state() const { return m_state; }

protected:
    void setState(T next);

private:
    template <typename> friend class detail::StateNotifierElement;
    T m_state;
    // Hands the state to the element that publishes it; empty when detached.
    std::function<void(const T &)> m_publish;
};

// Holds the state of a StateNotifier N: watching or reading the provider gives N's state,
// p.notifier() gives the notifier object. The create function makes the notifier; a change of
// a watched value makes a new one.
template <typename N>
class StateNotifierProvider
    : public detail::CreatedProvider<StateNotifierProvider<N>, std::shared_ptr<N>, detail::StateNotifierElement<N>> {
    using Base = detail::CreatedProvider<StateNotifierProvider<N>, std::shared_ptr<N>, detail::StateNotifierElement<N>>;

public:
    using T = typename N::ValueType;
    using Value = T;
    explicit StateNotifierProvider(
        QString name, typename Base::Create create = [](Ref &) { return std::make_shared<N>(); })
        : Base(std::move(name), std::move(create))
    {
    }
    StateNotifierProvider(detail::FamilyMember member, typename Base::Create create)
        : Base(std::move(member), std::move(create))
    {
    }

    NotifierSelector<StateNotifierProvider> notifier() const { return NotifierSelector<StateNotifierProvider>(*this); }
    T get(detail::StateNotifierElement<N> &element) const { return element.currentValue(); }
};

namespace detail {

template <typename N> class StateNotifierElement final : public ValueElement<typename N::ValueType> {
    using T = typename N::ValueType;

public:
    StateNotifierElement(ProviderContainer &container, StateNotifierProvider<N> provider)
        : ValueElement<T>(container, provider), m_provider(std::move(provider))
    {
    }
    ~StateNotifierElement() override { detach(); }

    std::shared_ptr<N> notifier() const
    {
        if (!m_notifier)
            throw ProviderStateError("provider has no notifier: " + this->name().toStdString());
        return m_notifier;
    }

protected:
    void build(Ref &ref) override
    {
        std::shared_ptr<N> made;
        try {
            made = m_provider.createFunction()(ref);
        } catch (...) {
            m_notifier.reset();
            this->setError(std::current_exception());
            return;
        }
        m_notifier = std::move(made);
        StateNotifier<T> &base = *m_notifier;
        base.m_publish = [this](const T &state) { this->setValue(state); };
        if (this->generation() > 1)
            this->notifyDependents(Aspect::notifier);
        this->setValue(base.m_state);
    }
    // The notifier of a disposed value publishes nothing more.
    void onValueDisposed() override { detach(); }
    void onElementDisposed() override { detach(); }
    // Every publication is a change.
    bool shouldNotify(const T &, const T &) const override { return true; }

private:
    void detach()
    {
        if (!m_notifier)
            return;
        static_cast<StateNotifier<T> &>(*m_notifier).m_publish = nullptr;
    }

    StateNotifierProvider<N> m_provider;
    std::shared_ptr<N> m_notifier;
};

} // namespace detail

template <typename T> StateNotifier<T>::~StateNotifier() = default;

template <typename T> void StateNotifier<T>::setState(T next)
{
    m_state = std::move(next);
    if (m_publish)
        m_publish(m_state);
}

} // namespace kivoru
