#include "data/services/image_pack_availability_notifier.h"

namespace kivoru {

QCoro::Task<ImagePackAvailability> ImagePackAvailabilityNotifier::build(Ref &)
{
    co_return ImagePackAvailability{};
}

QCoro::Task<> ImagePackAvailabilityNotifier::refresh()
{
    // Until the pack service exists there is nobody to ask: only the built-in pack is offered.
    setState(AsyncValue<ImagePackAvailability>::data(ImagePackAvailability{}));
    co_return;
}

} // namespace kivoru
