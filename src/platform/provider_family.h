#pragma once

#include "platform/future_provider.h"
#include "platform/provider_container_core.h"
#include "platform/state_provider.h"
#include "platform/stream_provider.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace kivoru {

// One provider of kind P per key, made on first use of the key.
template <typename P, typename Key> class ProviderFamily {
public:
    using Create = std::function<typename P::CreateResult(Ref &, const Key &)>;

    ProviderFamily(QString name, Create create)
        : m_origin(std::make_shared<const detail::ProviderOrigin>(detail::ProviderOrigin{std::move(name), false})),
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
    // watches or listens to them. With `keepIdle`, that many of those members stay, the most
    // recently used ones (read, watched, listened to, or left by their last watcher or
    // listener); a dropped member is made again on its next use.
    ProviderFamily autoDispose(std::size_t keepIdle = 0) const
    {
        ProviderFamily copy = *this;
        copy.m_origin =
            std::make_shared<const detail::ProviderOrigin>(detail::ProviderOrigin{m_origin->name, true, keepIdle});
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
            return member.withCreate([create, key](Ref &ref) { return create(ref, key); }).createElement(container);
        });
    }

    const QString &name() const { return m_origin->name; }
    bool isAutoDispose() const { return m_origin->autoDispose; }
    std::size_t keepIdle() const { return m_origin->keepIdle; }

private:
    std::shared_ptr<const detail::ProviderOrigin> m_origin;
    Create m_create;
};

template <typename T, typename Key> using FutureProviderFamily = ProviderFamily<FutureProvider<T>, Key>;
template <typename T, typename Key> using StreamProviderFamily = ProviderFamily<StreamProvider<T>, Key>;
template <typename T, typename Key> using StateProviderFamily = ProviderFamily<StateProvider<T>, Key>;

} // namespace kivoru
