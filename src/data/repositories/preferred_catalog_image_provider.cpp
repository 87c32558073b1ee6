#include "data/repositories/preferred_catalog_image_provider.h"

#include "data/services/kivoru_id_map.h"

#include <QRegularExpression>

#include <algorithm>

namespace kivoru {

PreferredCatalogImageProvider::PreferredCatalogImageProvider(std::shared_ptr<AacImageProvider> inner,
                                                             ResolverLoader resolverLoader, KivoruIdMap *idMap)
    : m_inner(std::move(inner)), m_resolverLoader(std::move(resolverLoader)), m_idMap(idMap)
{
}

QCoro::Task<ImageSuggestion>
PreferredCatalogImageProvider::preferred(ImageSuggestion suggestion,
                                         std::shared_ptr<const CatalogImageResolver> resolver, KivoruIdMap *idMap)
{
    static const QRegularExpression shippedPath(QStringLiteral("assets/images/kivoru/(\\d+)\\.png$"));
    CatalogImageKey key;
    key.arasaacId = suggestion.arasaacId;
    key.kivoruId = suggestion.kivoruId;
    key.imagePath = suggestion.imagePath;
    QCoro::Task<std::optional<ResolvedCatalogImage>> resolving = resolver->resolveKey(key);
    const std::optional<ResolvedCatalogImage> resolved = co_await std::move(resolving);
    if (!resolved || resolved->location != CatalogImageLocation::asset)
        co_return suggestion;
    const QRegularExpressionMatch match = shippedPath.match(resolved->path);
    bool ok = false;
    const int id = match.hasMatch() ? match.captured(1).toInt(&ok) : 0;
    if (!ok)
        co_return suggestion;
    const KivoruIdMap &map = idMap ? *idMap : KivoruIdMap::instance();
    ImageSuggestion upgraded{suggestion.word, resolved->path, id, map.arasaacForKivoru(id), suggestion.wordCategory};
    co_return upgraded;
}

QCoro::Task<std::vector<ImageSuggestion>> PreferredCatalogImageProvider::searchImages(QString query)
{
    QCoro::Task<std::vector<ImageSuggestion>> searching = m_inner->searchImages(std::move(query));
    std::vector<ImageSuggestion> results = co_await std::move(searching);
    QCoro::Task<std::shared_ptr<const CatalogImageResolver>> loading = m_resolverLoader();
    const std::shared_ptr<const CatalogImageResolver> resolver = co_await std::move(loading);
    // Every resolution starts before the first is awaited, so they run side by side.
    std::vector<QCoro::Task<ImageSuggestion>> pending;
    pending.reserve(results.size());
    for (ImageSuggestion &s : results)
        pending.push_back(preferred(std::move(s), resolver, m_idMap));
    std::vector<ImageSuggestion> out;
    out.reserve(pending.size());
    for (QCoro::Task<ImageSuggestion> &task : pending)
        out.push_back(co_await std::move(task));
    co_return out;
}

QCoro::Task<std::vector<ImageSuggestion>>
PreferredCatalogImageProvider::searchImageChoices(QString query, std::optional<QSet<int>> onlyKivoruIds, int limit)
{
    QCoro::Task<std::vector<ImageSuggestion>> searching =
        m_inner->searchImageChoices(std::move(query), std::move(onlyKivoruIds), limit);
    std::vector<ImageSuggestion> choices = co_await std::move(searching);
    if (choices.empty())
        co_return choices;
    QCoro::Task<std::shared_ptr<const CatalogImageResolver>> loading = m_resolverLoader();
    const std::shared_ptr<const CatalogImageResolver> resolver = co_await std::move(loading);
    QCoro::Task<ImageSuggestion> resolving = preferred(choices.front(), resolver, m_idMap);
    const ImageSuggestion best = co_await std::move(resolving);
    const auto found = std::find_if(choices.begin(), choices.end(),
                                    [&best](const ImageSuggestion &s) { return s.kivoruId == best.kivoruId; });
    if (found != choices.end() && found != choices.begin())
        std::rotate(choices.begin(), found, found + 1);
    co_return choices;
}

QCoro::Task<QString> PreferredCatalogImageProvider::getImagePath(QString word, QString category, QString language)
{
    QCoro::Task<QString> lookup = m_inner->getImagePath(std::move(word), std::move(category), std::move(language));
    QString path = co_await std::move(lookup);
    co_return path;
}

QCoro::Task<std::vector<ImageSuggestion>> PreferredCatalogImageProvider::wordsForKivoruId(int kivoruId,
                                                                                          QString language)
{
    QCoro::Task<std::vector<ImageSuggestion>> lookup = m_inner->wordsForKivoruId(kivoruId, std::move(language));
    std::vector<ImageSuggestion> words = co_await std::move(lookup);
    co_return words;
}

} // namespace kivoru
