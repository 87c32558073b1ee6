/*
 * Decides whether a tile is laid out with a picture, from the tile and a set of inputs gathered
 * beforehand. renderablePictureInputs reads those inputs from the container, and
 * hasRenderableImage applies the rule to them. Data still loading arrives as an empty optional or
 * null pointer, so an answer can change once it has loaded and callers must ask again.
 */
#include "presentation/tiles/tile_renderable.h"

#include "data/providers/picture_providers.h"
#include "data/services/catalog_image_aliases.h"
#include "data/services/concept_catalog.h"
#include "data/services/kivoru_id_map.h"

namespace kivoru {

bool hasRenderableImage(const TileEntity &tile, const RenderablePictureInputs &inputs)
{
    // A camera tile without a path still counts as having a picture; with a path it is judged by
    // its source below.
    if (tile.tileAction == TileAction::openCamera && tile.imagePath.isEmpty())
        return true;
    // Only the presence of a path counts here; the file is not opened.
    if (tile.imageSource != ImageSource::arasaac)
        return !tile.imagePath.isEmpty();
    if (!inputs.idMapReady)
        return false;
    const KivoruIdMap &map = inputs.idMap ? *inputs.idMap : KivoruIdMap::instance();
    const std::optional<int> k = canonicalKivoruId(map, tile.arasaacId, tile.kivoruId, tile.imagePath);
    if (!k)
        return false;
    if (inputs.packId == QStringLiteral("kivoru")) {
        if (!inputs.ownIds)
            return false;
        // For an unpinned tile the concept candidates alone decide: if none is in the own set the
        // answer is false, without trying the bundled path below.
        if (!tile.imagePinned && inputs.concepts) {
            const std::vector<int> candidates = inputs.concepts->candidates({
                .accessibleFirst = inputs.preferences.accessible,
                .kivoruId = *k,
                .conceptId = tile.conceptId,
                .gender = inputs.preferences.gender,
                .preferredStyle = inputs.preferences.style,
            });
            for (int id : candidates) {
                if (inputs.ownIds->contains(id))
                    return true;
            }
            return false;
        }
        // Reached by pinned tiles, and by unpinned ones while the concept catalogue is null.
        return resolveBundledImagePath(tile.arasaacId, *k, *inputs.ownIds, inputs.fallbackToArasaac, tile.imagePath)
            .has_value();
    }
    return inputs.packImagePath && inputs.packImagePath(*k).has_value();
}

RenderablePictureInputs renderablePictureInputs(ProviderContainer &container, bool idMapReady)
{
    RenderablePictureInputs inputs;
    inputs.idMapReady = idMapReady;
    inputs.idMap = container.read(kivoruIdMapProvider);
    inputs.packId = container.read(effectiveImagePackIdProvider);
    if (inputs.packId == QStringLiteral("kivoru")) {
        inputs.ownIds = container.read(kivoruPictogramIdsProvider).value();
        if (const auto concepts = container.read(conceptCatalogProvider).value())
            inputs.concepts = *concepts;
        inputs.preferences = container.read(imagePreferencesProvider);
        inputs.fallbackToArasaac = container.read(kivoruFallbackToArasaacProvider);
    } else {
        // The lambda keeps a bare pointer, so the inputs must not be used after the container is
        // gone. It reads at call time, unlike the other fields, which are fixed here.
        ProviderContainer *c = &container;
        inputs.packImagePath = [c](int id) -> std::optional<QString> {
            const auto value = c->read(activePackImagePathProvider(id)).value();
            return value ? *value : std::nullopt;
        };
    }
    return inputs;
}

} // namespace kivoru
