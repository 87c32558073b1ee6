/*
 * Pairs a settable value with a controller that callers can keep. The element's build() runs the
 * create function, copies the result into the controller and then publishes it with setValue().
 * Later writes go the other way: setState() stores the value in the controller, then passes it to
 * the element through a raw back pointer. Once the element is disposed or destroyed that pointer
 * is null, and a kept controller changes only its own copy.
 */
#pragma once

#include "platform/provider_container_core.h"

#include <memory>
#include <optional>
#include <utility>

namespace kivoru {

namespace detail {

template <typename T> class StateProviderElement;

} // namespace detail

// Sets the value of a StateProvider; reached through container.read(p.notifier()).
template <typename T> class StateController {
public:
    const T &state() const { return *m_state; }
    void setState(T value)
    {
        // Stored before assign(), so code that reacts to the published value already reads the new
        // state().
        m_state = value;
        if (m_element)
            m_element->assign(std::move(value));
    }
    // With state 2 and a change that adds 1, setState(3) runs.
    template <typename F> void update(F change) { setState(change(state())); }

private:
    friend class detail::StateProviderElement<T>;
    // Empty until the first successful build() or setState().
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

namespace detail {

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
        // The optional keeps setValue() outside the try block, so only a throwing create function
        // is recorded as the error.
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
    // Made once per element, so a rebuild keeps the controller and resets its state.
    std::shared_ptr<StateController<T>> m_controller;
};

} // namespace detail

} // namespace kivoru
