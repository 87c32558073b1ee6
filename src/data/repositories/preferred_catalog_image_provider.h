#pragma once

// The catalogue the program uses: search results show the picture a tile made from them would
// show (in the built-in pack, the user's preferred shipped artwork of the concept); picture
// choices only bring that artwork to the front; word lookups pass through.

#include "data/repositories/bundled_catalog_image_provider.h"
#include "data/services/catalog_image_resolver.h"

#include <functional>
#include <memory>

namespace kivoru {

class KivoruIdMap;

class PreferredCatalogImageProvider : public AacImageProvider {
public:
    using ResolverLoader = std::function<QCoro::Task<std::shared_ptr<const CatalogImageResolver>>()>;

    // The identifier map gives the ARASAAC identifier of an upgraded result;
    // KivoruIdMap::instance() when null.
    PreferredCatalogImageProvider(std::shared_ptr<AacImageProvider> inner, ResolverLoader resolverLoader,
                                  KivoruIdMap *idMap = nullptr);

    QCoro::Task<std::vector<ImageSuggestion>> searchImages(QString query) override;
    // The inner choices (limit 30 unless given), the one showing the preferred artwork of the
    // first choice moved to the front.
    QCoro::Task<std::vector<ImageSuggestion>> searchImageChoices(QString query, std::optional<QSet<int>> onlyKivoruIds,
                                                                 int limit = 30) override;
    QCoro::Task<QString> getImagePath(QString word, QString category, QString language = QStringLiteral("he")) override;
    QCoro::Task<std::vector<ImageSuggestion>> wordsForKivoruId(int kivoruId, QString language) override;

    // The suggestion with the resolver's shipped own pictogram, when it resolves to one.
    static QCoro::Task<ImageSuggestion>
    preferred(ImageSuggestion suggestion, std::shared_ptr<const CatalogImageResolver> resolver, KivoruIdMap *idMap);

private:
    std::shared_ptr<AacImageProvider> m_inner;
    ResolverLoader m_resolverLoader;
    KivoruIdMap *m_idMap;
};

} // namespace kivoru
