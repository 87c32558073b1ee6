/*
 * Publishes the pack service's stored availability at build and its synced one after each refresh,
 * numbering refreshes by start so that a late, older result cannot replace a newer one.
 */
#include "data/services/image_pack_availability_notifier.h"

#include "data/providers/picture_providers.h"

#include <stdexcept>

namespace kivoru {

QCoro::Task<ImagePackAvailability> ImagePackAvailabilityNotifier::build(Ref &ref)
{
    m_service = ref.watch(imagePackServiceProvider);
    co_return m_service->cached();
}

QCoro::Task<> ImagePackAvailabilityNotifier::refresh()
{
    const std::shared_ptr<ImagePackService> service = m_service;
    if (!service)
        throw std::logic_error("the picture-pack availability is not in a container");
    const std::uint64_t number = ++m_started;
    const std::weak_ptr<int> alive = m_alive;

    const ImagePackAvailability availability = co_await service->sync();
    // The expiry test comes first because the members are gone once the notifier is. If refresh 2
    // has published and refresh 1 ends later, 1 < 2 drops the late result.
    if (alive.expired() || number < m_published)
        co_return;
    m_published = number;
    setState(AsyncValue<ImagePackAvailability>::data(availability));
}

} // namespace kivoru
