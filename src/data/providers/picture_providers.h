#pragma once

// The picture catalogue's services: identifiers and concepts, picture packs with their
// availability, the resolution of catalogue pictures, and the animated pictograms.

#include "data/services/animated_pictograms.h"
#include "data/services/catalog_image_resolver.h"
#include "data/services/concept_catalog.h"
#include "data/services/image_pack_availability_notifier.h"
#include "data/services/image_pack_service.h"
#include "data/services/kivoru_pictogram_set.h"
#include "data/services/pack_download_service.h"
#include "platform/provider_container.h"

#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kivoru {

class KivoruIdMap;

// Always "kivoru", the built-in pack; it reads nothing.
extern const Provider<QString> activeImagePackIdProvider;
// The one catalogue of concepts of the process.
extern const FutureProvider<std::shared_ptr<const ConceptCatalog>> conceptCatalogProvider;
// A new set of own pictogram identifiers.
extern const Provider<std::shared_ptr<KivoruPictogramSet>> kivoruPictogramSetServiceProvider;
// The own pictogram identifiers, loaded once per container.
extern const FutureProvider<QSet<int>> kivoruPictogramIdsProvider;
// The identifier map the resolver reads: KivoruIdMap::instance().
extern const Provider<KivoruIdMap *> kivoruIdMapProvider;

// The installed picture packs, below the application's documents directory (on the desktop,
// the application data directory).
extern const Provider<std::shared_ptr<PackDownloadService>> packDownloadServiceProvider;
// installedVersions() of the watched service.
extern const FutureProvider<std::map<QString, int>> installedPackVersionsProvider;
// The active pack when it is the built-in one or installed (also while the installed packs are
// not read yet), else "kivoru".
extern const Provider<QString> effectiveImagePackIdProvider;
// Per own pictogram: the active pack's picture of it or of its first alias that has one; none
// for the built-in pack or a pack that is not installed. Dropped once unwatched.
extern const FutureProviderFamily<std::optional<QString>, int> activePackImagePathProvider;

// Over the backend client and the settings repository, with the session's administrator and
// settled flags read when they are needed.
extern const Provider<std::shared_ptr<ImagePackService>> imagePackServiceProvider;
// The stored availability until refresh() brings the backend's.
extern const AsyncNotifierProvider<ImagePackAvailabilityNotifier> imagePackAvailabilityProvider;

// Made anew whenever the pack in use (the active pack when it is "kivoru" or installed, else
// "kivoru"), the shipped pictograms, the concept catalogue, the installed packs or the picture
// preferences change.
extern const FutureProvider<std::shared_ptr<const CatalogImageResolver>> catalogImageResolverProvider;
// One resolution per key, shared by its watchers, made anew with the resolver and dropped once
// nothing watches it.
extern const FutureProviderFamily<std::optional<ResolvedCatalogImage>, CatalogImageKey> catalogImageResolutionProvider;

// The one clip list reader.
extern const Provider<std::shared_ptr<AnimatedPictogramSet>> animatedPictogramSetServiceProvider;
// Its load().
extern const FutureProvider<std::vector<AnimatedPictogram>> animatedPictogramsProvider;

} // namespace kivoru
