#pragma once

#include "platform/async_element.h"

#include <QCoroTask>

#include <utility>

namespace kivoru {

namespace detail {

template <typename T> class FutureProviderElement;

} // namespace detail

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

namespace detail {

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

} // namespace detail

} // namespace kivoru
