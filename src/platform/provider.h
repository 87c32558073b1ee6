#pragma once

#include "platform/provider_container_core.h"

#include <optional>
#include <utility>

namespace kivoru {

namespace detail {

template <typename T> class ProviderElement;

} // namespace detail

// Computes its value on first use and keeps it until a watched value changes.
template <typename T> class Provider : public detail::CreatedProvider<Provider<T>, T, detail::ProviderElement<T>> {
    using Base = detail::CreatedProvider<Provider<T>, T, detail::ProviderElement<T>>;

public:
    using Value = T;
    Provider(QString name, typename Base::Create create) : Base(std::move(name), std::move(create)) {}
    Provider(detail::FamilyMember member, typename Base::Create create) : Base(std::move(member), std::move(create)) {}

    Override overrideWithValue(T value) const
    {
        return this->overrideWith([value](Ref &) { return value; });
    }
    T get(detail::ProviderElement<T> &element) const { return element.currentValue(); }
};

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

} // namespace detail

} // namespace kivoru
