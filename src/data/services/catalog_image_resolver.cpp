/*
 * Turns a tile's key into a picture location, and a location into bytes, as two separate
 * asynchronous steps. The first settles one canonical identifier, then searches either the shipped
 * set, using concept ranking and aliases, or the pack's lookup function, using aliases alone. The
 * second reads a device file or a bundle asset, depending on the location it is given. Both run as
 * free coroutines over one shared, constant set of inputs, so the resolver itself holds nothing
 * that changes between calls.
 */
#include "data/services/catalog_image_resolver.h"

#include "data/services/catalog_file_bytes.h"
#include "data/services/catalog_image_aliases.h"
#include "data/services/kivoru_id_map.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace kivoru {

namespace {

using Inputs = CatalogImageResolver::Inputs;

// An asset's bytes, or the bundle's failure, carried back from the pool thread as a value.
struct AssetRead {
    QByteArray bytes;
    std::exception_ptr failure;
};

AssetRead readAsset(const AssetBundle &bundle, const QString &key)
{
    try {
        return {bundle.load(key), nullptr};
    } catch (...) {
        return {QByteArray(), std::current_exception()};
    }
}

QString assetKeyOf(int kivoruId)
{
    return QStringLiteral("assets/images/kivoru/%1.png").arg(kivoruId);
}

std::optional<ResolvedCatalogImage> resolveShipped(const Inputs &inputs, int id, const CatalogImageKey &key)
{
    std::vector<int> preferred;
    if (key.imagePinned || !inputs.concepts) {
        preferred.push_back(id);
    } else {
        ConceptCatalog::CandidatesArgs args;
        args.accessibleFirst = inputs.accessibleFirst;
        args.kivoruId = id;
        args.conceptId = key.conceptId;
        args.gender = inputs.gender;
        args.preferredStyle = inputs.preferredStyle;
        preferred = inputs.concepts->candidates(args);
    }
    // Aliases of a better-ranked entry are tried before the next entry: with preferred {23, 50}
    // and shipped {12847, 50}, 23 widens to 23, 13372, 12847, and 12847 wins over 50.
    for (int entry : preferred)
        for (int candidate : CatalogImageAliases::candidates(entry))
            if (inputs.kivoruIds.contains(candidate))
                return ResolvedCatalogImage{assetKeyOf(candidate), CatalogImageLocation::asset};
    return std::nullopt;
}

// Both parameters are taken by value so that they live in the coroutine frame across suspensions;
// a reference could dangle once the caller returns.
QCoro::Task<std::optional<ResolvedCatalogImage>> resolveWith(std::shared_ptr<const Inputs> inputs, CatalogImageKey key)
{
    KivoruIdMap &idMap = inputs->idMap ? *inputs->idMap : KivoruIdMap::instance();
    // Has to come before canonicalKivoruId(), which is handed the same map.
    co_await idMap.ensureLoaded();
    const std::optional<int> id = canonicalKivoruId(idMap, key.arasaacId, key.kivoruId, key.imagePath);
    if (!id)
        co_return std::nullopt;
    if (inputs->packId == QLatin1String("kivoru"))
        co_return resolveShipped(*inputs, *id, key);
    if (!inputs->packImagePath)
        co_return std::nullopt;
    for (int candidate : CatalogImageAliases::candidates(*id)) {
        QCoro::Task<std::optional<QString>> finding = inputs->packImagePath(inputs->packId, candidate);
        const std::optional<QString> path = co_await std::move(finding);
        if (path)
            co_return ResolvedCatalogImage{*path, CatalogImageLocation::file};
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> loadBytesWith(std::shared_ptr<const Inputs> inputs, ResolvedCatalogImage image)
{
    if (image.location == CatalogImageLocation::file) {
        // Stays without a value when the read throws, which keeps an unreadable file apart from an
        // empty one, whose result holds zero bytes.
        std::optional<QByteArray> bytes;
        try {
            bytes = co_await readCatalogFileBytes(image.path);
        } catch (const std::exception &) {
            // Deleted or unreadable: no picture.
        }
        co_return bytes;
    }
    const std::shared_ptr<const AssetBundle> bundle =
        inputs->assetBundle ? inputs->assetBundle : AssetBundle::instance();
    const QString key = image.path;
    // The lambda holds its own bundle pointer, so the bundle lives until the pool read ends.
    QFuture<AssetRead> loading = QtConcurrent::run([bundle, key] { return readAsset(*bundle, key); });
    const AssetRead read = co_await loading;
    if (read.failure)
        std::rethrow_exception(read.failure); // the bundle's own error
    std::optional<QByteArray> bytes = read.bytes;
    co_return bytes;
}

} // namespace

QString toString(CatalogImageLocation location)
{
    return location == CatalogImageLocation::asset ? QStringLiteral("CatalogImageLocation.asset")
                                                   : QStringLiteral("CatalogImageLocation.file");
}

CatalogImageResolver::CatalogImageResolver(Inputs inputs) : m_inputs(std::make_shared<const Inputs>(std::move(inputs)))
{
}

// Not a coroutine itself: `this` never enters a frame, so the resolver may be destroyed while the
// task is pending.
QCoro::Task<std::optional<ResolvedCatalogImage>> CatalogImageResolver::resolveKey(CatalogImageKey key) const
{
    return resolveWith(m_inputs, std::move(key));
}

QCoro::Task<std::optional<QByteArray>> CatalogImageResolver::loadResolvedBytes(ResolvedCatalogImage image) const
{
    return loadBytesWith(m_inputs, std::move(image));
}

} // namespace kivoru
