/*
 * Creates media storage and picture search and connects them to the session and language through
 * callbacks, so neither has to be rebuilt when those values change.
 */
#include "data/providers/media_providers.h"

#include "data/providers/provider_callbacks.h"
#include "data/providers/session_providers.h"

namespace kivoru {

std::shared_ptr<MediaStorageService> makeMediaStorageService(Ref &ref)
{
    auto service = std::make_shared<MediaStorageService>();
    // The setter is static: the token callback belongs to the class, not to this service object.
    MediaStorageService::setAuthTokenProvider(authTokenCallback(ref.container()));
    ref.onDispose([service] { service->dispose(); });
    return service;
}

const Provider<std::shared_ptr<ImageSearchService>>
    imageSearchServiceProvider(QStringLiteral("imageSearchServiceProvider"), [](Ref &ref) {
        return std::make_shared<ImageSearchService>(ref.watch(kivoruApiClientProvider),
                                                    languageCodeCallback(ref.container()));
    });

} // namespace kivoru
