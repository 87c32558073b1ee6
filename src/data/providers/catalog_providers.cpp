/*
 * Builds the word catalogue in two layers: a bundled provider over the shipped words, wrapped by
 * one that asks for the current picture resolver. Both get callbacks, so language, pictogram ids
 * and resolver are fetched on demand and not fixed at construction.
 */
#include "data/providers/catalog_providers.h"

#include "data/providers/picture_providers.h"
#include "data/providers/provider_callbacks.h"
#include "data/providers/vocabulary_providers.h"
#include "data/repositories/preferred_catalog_image_provider.h"
#include "data/services/kivoru_pictogram_set.h"

#include <stdexcept>

namespace kivoru {

namespace {

// The set is taken by value, so the coroutine frame keeps it alive until loading ends.
QCoro::Task<QSet<int>> loadShipped(std::shared_ptr<KivoruPictogramSet> set)
{
    QCoro::Task<QSet<int>> loading = set->load();
    QSet<int> ids = co_await std::move(loading);
    co_return ids;
}

QCoro::Task<std::shared_ptr<const CatalogImageResolver>> currentResolver(ProviderContainer *container,
                                                                         std::weak_ptr<const void> lifetime)
{
    // The raw container pointer does not keep the container alive, so this test must come before
    // it is used.
    if (lifetime.expired())
        throw std::runtime_error("the picture catalogue is gone: the application is shutting down");
    // The future is taken before the suspension; after it, only the coroutine's own pending value
    // is used.
    auto pending = container->read(catalogImageResolverProvider.future());
    std::shared_ptr<const CatalogImageResolver> resolver = co_await pending;
    co_return resolver;
}

} // namespace

const Provider<std::shared_ptr<AacImageProvider>> aacImageProvider(QStringLiteral("aacImageProvider"), [](Ref &ref) {
    ProviderContainer &container = ref.container();
    // Read, not watched, like the other inputs here, so none of them causes a rebuild.
    const std::shared_ptr<KivoruPictogramSet> pictograms = ref.read(kivoruPictogramSetServiceProvider);
    BundledCatalogImageProvider::Options options;
    options.overrides = ref.read(wordOverridesProvider);
    options.replacements = ref.read(wordReplacementsProvider);
    options.languageCode = languageCodeCallback(container);
    options.shippedKivoruIds = [pictograms] { return loadShipped(pictograms); };
    auto inner = std::make_shared<BundledCatalogImageProvider>(std::move(options));
    ProviderContainer *handle = &container;
    std::weak_ptr<const void> lifetime = container.lifetime();
    return std::shared_ptr<AacImageProvider>(std::make_shared<PreferredCatalogImageProvider>(
        std::move(inner), [handle, lifetime] { return currentResolver(handle, lifetime); },
        ref.read(kivoruIdMapProvider)));
});

} // namespace kivoru
