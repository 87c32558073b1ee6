/*
 * Turns a tile into a catalogue key and follows the resolution of one key at a time in a provider
 * container. watch() stores the key and subscribes, the listener keeps the newest value, and
 * picture() maps that value to an asset or file key.
 */
#include "presentation/tiles/catalogue_picture_resolver.h"

namespace kivoru {

CatalogImageKey catalogKeyOf(const TileEntity &tile)
{
    return CatalogImageKey{
        .arasaacId = tile.arasaacId,
        .conceptId = tile.conceptId,
        .kivoruId = tile.kivoruId,
        .imagePath = tile.imagePath,
        .imagePinned = tile.imagePinned || tile.imageSource != ImageSource::arasaac,
    };
}

void CataloguePictureResolver::watch(ProviderContainer &container, const CatalogImageKey &key,
                                     std::function<void()> changed)
{
    if (watches(key))
        return;
    m_watch.close();
    m_key = key;
    m_resolution = {};
    // Key and empty resolution are in place before listening: the listener runs at once, and a
    // `changed` that asks picture() would get none while no key is held.
    m_watch = container.listen(
        catalogImageResolutionProvider(key),
        [this, changed = std::move(changed)](const auto &,
                                             const AsyncValue<std::optional<ResolvedCatalogImage>> &next) {
            m_resolution = next;
            if (changed)
                changed();
        },
        true);
}

void CataloguePictureResolver::close()
{
    m_watch.close();
    m_key.reset();
    m_resolution = {};
}

std::optional<PictureKey> CataloguePictureResolver::picture() const
{
    if (isLoading())
        return std::nullopt;
    const std::optional<ResolvedCatalogImage> resolved = m_resolution.valueOr(std::nullopt);
    if (!resolved)
        return std::nullopt;
    return PictureKey{resolved->location == CatalogImageLocation::asset ? PictureOrigin::asset : PictureOrigin::file,
                      resolved->path};
}

} // namespace kivoru
