#pragma once

// The word catalogue the program uses.

#include "domain/repositories/aac_image_provider.h"
#include "platform/provider_container.h"

#include <memory>

namespace kivoru {

// A PreferredCatalogImageProvider over the shipped word lists, with the interface language,
// the shipped pictograms, the word overrides and replacements of the container, and the
// current catalogImageResolverProvider at each search. One for the container's life.
extern const Provider<std::shared_ptr<AacImageProvider>> aacImageProvider;

} // namespace kivoru
