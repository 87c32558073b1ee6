#pragma once

// The catalogue picture of a tile: the container's shared resolution of the tile's catalogue
// key, watched for as long as the resolver holds that key.

#include "data/providers/picture_providers.h"
#include "domain/tile_entity.h"
#include "platform/provider_container.h"
#include "presentation/tiles/tile_picture_cache.h"

#include <functional>
#include <optional>

namespace kivoru {

// The key the catalogue resolves a tile's picture by. A picture not taken from the catalogue
// (own, web, clip) is pinned: only its own identifier counts.
CatalogImageKey catalogKeyOf(const TileEntity &tile);

class CataloguePictureResolver {
public:
    CataloguePictureResolver() = default;
    // Its listener refers to it: it stays where it was made.
    CataloguePictureResolver(const CataloguePictureResolver &) = delete;
    CataloguePictureResolver &operator=(const CataloguePictureResolver &) = delete;

    // Watches the resolution of `key` (unless it already does), dropping the one watched before;
    // `changed` runs on every new value, also at once with the current one.
    void watch(ProviderContainer &container, const CatalogImageKey &key, std::function<void()> changed);
    void close();

    bool watches(const CatalogImageKey &key) const { return m_key == key; }
    // Still resolving (or not yet asked).
    bool isLoading() const { return !m_key || m_resolution.isLoading(); }
    // The picture to load, none when nothing resolves.
    std::optional<PictureKey> picture() const;

private:
    std::optional<CatalogImageKey> m_key;
    ProviderSubscription m_watch;
    AsyncValue<std::optional<ResolvedCatalogImage>> m_resolution;
};

} // namespace kivoru
