#pragma once

// Media storage's hooks and the web picture search.

#include "data/services/image_search_service.h"
#include "data/services/media_storage_service.h"
#include "platform/provider.h"

#include <memory>

namespace kivoru {

// What mediaStorageServiceProvider makes: the service over the host's picture picker and
// recorder, with the bearer token of the session installed as the picture cache's token
// callback, and disposed (its recorder released) when the provider goes.
std::shared_ptr<MediaStorageService> makeMediaStorageService(Ref &ref);

// The web picture search over the backend client, in the interface language.
extern const Provider<std::shared_ptr<ImageSearchService>> imageSearchServiceProvider;

} // namespace kivoru
