#pragma once

#include "platform/async_element.h"

#include <QCoroTask>

#include <memory>
#include <utility>

namespace kivoru {

namespace detail {

template <typename N> class AsyncNotifierElement;

} // namespace detail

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
class AsyncNotifierProvider
    : public detail::CreatedProvider<AsyncNotifierProvider<N>, std::shared_ptr<N>, detail::AsyncNotifierElement<N>> {
    using Base = detail::CreatedProvider<AsyncNotifierProvider<N>, std::shared_ptr<N>, detail::AsyncNotifierElement<N>>;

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

    NotifierSelector<AsyncNotifierProvider> notifier() const { return NotifierSelector<AsyncNotifierProvider>(*this); }
    FutureSelector<AsyncNotifierProvider> future() const { return FutureSelector<AsyncNotifierProvider>(*this); }
    AsyncValue<T> get(detail::AsyncNotifierElement<N> &element) const { return element.asyncValue(); }
};

namespace detail {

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

} // namespace kivoru
