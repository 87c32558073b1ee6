#pragma once

// Whether a tile has a picture to lay out (the picture layout, not text only). Deciding this
// needs the identifier map and the picture catalogue's state; the picture views still fall
// back to their placeholders when a file or asset then fails to load.

#include "data/providers/settings_providers.h"
#include "domain/tile_entity.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kivoru {

class ConceptCatalog;
class KivoruIdMap;
class ProviderContainer;

// What the rule reads besides the tile.
struct RenderablePictureInputs {
    // The identifier map has loaded: catalogue tiles count as text only until then.
    bool idMapReady = false;
    // Null: KivoruIdMap::instance().
    const KivoruIdMap *idMap = nullptr;
    // effectiveImagePackIdProvider.
    QString packId = QStringLiteral("kivoru");
    // The own pictogram set; none while it loads.
    std::optional<QSet<int>> ownIds;
    // The concept catalogue; null while it loads.
    std::shared_ptr<const ConceptCatalog> concepts;
    ImagePreferences preferences;
    bool fallbackToArasaac = false;
    // Another pack's picture of an own identifier (activePackImagePathProvider); none when it
    // has none or is not known yet. Unset: never.
    std::function<std::optional<QString>(int)> packImagePath;
};

bool hasRenderableImage(const TileEntity &tile, const RenderablePictureInputs &inputs);

// The inputs as the container holds them now (reading starts the loads that are missing).
RenderablePictureInputs renderablePictureInputs(ProviderContainer &container, bool idMapReady);

} // namespace kivoru
