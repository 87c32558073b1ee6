#pragma once

// The picture catalogue's identifier services.

#include "data/services/concept_catalog.h"
#include "data/services/kivoru_pictogram_set.h"
#include "platform/provider_container.h"

#include <QSet>
#include <QString>

#include <memory>

namespace kivoru {

// Always "kivoru", the built-in pack; it reads nothing.
extern const Provider<QString> activeImagePackIdProvider;
// The one catalogue of concepts of the process.
extern const FutureProvider<std::shared_ptr<const ConceptCatalog>> conceptCatalogProvider;
// A new set of own pictogram identifiers.
extern const Provider<std::shared_ptr<KivoruPictogramSet>> kivoruPictogramSetServiceProvider;
// The own pictogram identifiers, loaded once per container.
extern const FutureProvider<QSet<int>> kivoruPictogramIdsProvider;

} // namespace kivoru
