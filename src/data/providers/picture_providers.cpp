#include "data/providers/picture_providers.h"

namespace kivoru {

namespace {

// Holds the service for as long as its load runs.
QCoro::Task<QSet<int>> loadIds(std::shared_ptr<KivoruPictogramSet> service)
{
    QSet<int> ids = co_await service->load();
    co_return ids;
}

} // namespace

const Provider<QString> activeImagePackIdProvider(QStringLiteral("activeImagePackIdProvider"),
                                                  [](Ref &) { return QStringLiteral("kivoru"); });

const FutureProvider<std::shared_ptr<const ConceptCatalog>>
    conceptCatalogProvider(QStringLiteral("conceptCatalogProvider"),
                           [](Ref &) { return ConceptCatalog::load(); });

const Provider<std::shared_ptr<KivoruPictogramSet>>
    kivoruPictogramSetServiceProvider(QStringLiteral("kivoruPictogramSetServiceProvider"),
                                      [](Ref &) { return std::make_shared<KivoruPictogramSet>(); });

const FutureProvider<QSet<int>>
    kivoruPictogramIdsProvider(QStringLiteral("kivoruPictogramIdsProvider"), [](Ref &ref) {
        return loadIds(ref.watch(kivoruPictogramSetServiceProvider));
    });

} // namespace kivoru
