#pragma once

#include "domain/services/image_pack_availability.h"
#include "platform/provider_container.h"

#include <QCoro/QCoroTask>

namespace kivoru {

// Holds which picture packs may be used; its value is always data.
class ImagePackAvailabilityNotifier : public AsyncNotifier<ImagePackAvailability> {
public:
    // Asks for the current availability and publishes it. Callers need not wait.
    virtual QCoro::Task<> refresh();

protected:
    QCoro::Task<ImagePackAvailability> build(Ref &ref) override;
};

} // namespace kivoru
