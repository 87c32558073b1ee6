#pragma once

#include "data/services/image_pack_service.h"
#include "domain/services/image_pack_availability.h"
#include "platform/provider_container.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>

namespace kivoru {

// Holds which picture packs may be used: first the stored availability of the pack service
// (which it watches), then whatever refresh() brings. Its value is always data; a refresh never
// passes through loading.
class ImagePackAvailabilityNotifier : public AsyncNotifier<ImagePackAvailability> {
public:
    ImagePackAvailabilityNotifier() = default;
    ImagePackAvailabilityNotifier(const ImagePackAvailabilityNotifier &) = delete;
    ImagePackAvailabilityNotifier &operator=(const ImagePackAvailabilityNotifier &) = delete;

    // Publishes the result of the service's sync(). Refreshes may overlap: a refresh that ends
    // after a newer one has published leaves the newer value. The sync's failures reach the
    // caller and change nothing. Callers need not wait.
    virtual QCoro::Task<> refresh();

protected:
    QCoro::Task<ImagePackAvailability> build(Ref &ref) override;

private:
    std::shared_ptr<ImagePackService> m_service;
    // Numbers refreshes in the order they start.
    std::uint64_t m_started = 0;
    // The number of the refresh whose value is published; 0 for none.
    std::uint64_t m_published = 0;
    // Expires with the notifier, which a running refresh may outlive.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace kivoru
