#pragma once

#include "core/stream.h"
#include "platform/async_element.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace kivoru {

namespace detail {

template <typename T> class StreamProviderElement;

} // namespace detail

// Listens to a stream and holds its latest event: loading until the first one, then the data
// or the error. Errors do not end the stream; made anew, it stops listening to the old one.
template <typename T>
class StreamProvider : public detail::CreatedProvider<StreamProvider<T>, Stream<T>, detail::StreamProviderElement<T>> {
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
        return Override(this->identity(), [fixed](ProviderContainer &container, const ProviderBase &original) {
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

namespace detail {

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
        m_subscription =
            stream->listen([this](const T &value) { this->assign(AsyncValue<T>::data(value)); },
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

} // namespace detail

} // namespace kivoru
