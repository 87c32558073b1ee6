/*
 * Decides which picture pack is in use and builds the resolver that finds a picture for a
 * catalogue entry. Providers collect their inputs synchronously through Ref, then hand them to
 * coroutines that await the installed packs, shipped ids and concepts. A pack that is not
 * installed gives way to the built-in one. Because the inputs are watched, a change of pack,
 * preferences or installed versions leads to a new resolver, and resolutions that watch it run
 * again.
 */
#include "data/providers/picture_providers.h"

#include "data/providers/provider_callbacks.h"
#include "data/providers/session_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/catalog_image_aliases.h"
#include "data/services/kivoru_id_map.h"
#include "platform/app_directories.h"

namespace kivoru {

namespace {

const QString builtInPack = QString::fromLatin1(ImagePackRegistry::builtInId);

// Each coroutine below holds the services it uses for as long as it runs.

QCoro::Task<QSet<int>> loadIds(std::shared_ptr<KivoruPictogramSet> service)
{
    QSet<int> ids = co_await service->load();
    co_return ids;
}

QCoro::Task<std::map<QString, int>> readInstalled(std::shared_ptr<PackDownloadService> packs)
{
    std::map<QString, int> versions = co_await packs->installedVersions();
    co_return versions;
}

// Finds the file of a picture in a downloaded pack, or none. The installed task is absent when the
// built-in pack is active, which has no downloaded files to look for.
QCoro::Task<std::optional<QString>> findPackImage(std::shared_ptr<PackDownloadService> packs, QString packId, int id,
                                                  std::optional<QCoro::Task<std::map<QString, int>>> installed)
{
    if (!installed)
        co_return std::nullopt;
    const std::map<QString, int> versions = co_await std::move(*installed);
    // A pack missing from the installed map is not searched at all.
    if (!versions.count(packId))
        co_return std::nullopt;
    // The candidates are tried in order and the first with a file wins: if the first has none and
    // the second has one, the second's path is returned and later ones are not asked for.
    for (int candidate : CatalogImageAliases::candidates(id)) {
        std::optional<QString> path = co_await packs->imagePath(packId, candidate);
        if (path)
            co_return path;
    }
    co_return std::nullopt;
}

// Everything buildResolver needs, collected before it starts, so that the coroutine never has to
// use Ref after a suspension. The installed task is set only when the active pack is not the
// built-in one. The id map is a borrowed pointer.
struct ResolverParts {
    QString activePack;
    std::optional<QCoro::Task<std::map<QString, int>>> installed;
    QCoro::Task<QSet<int>> shipped;
    QCoro::Task<std::shared_ptr<const ConceptCatalog>> concepts;
    ImagePreferences preferences;
    std::shared_ptr<PackDownloadService> packs;
    KivoruIdMap *idMap = nullptr;
};

// Looks up exactly the id it is given; unlike findPackImage it tries no alias candidates.
QCoro::Task<std::optional<QString>> packPicture(std::shared_ptr<PackDownloadService> packs, QString packId, int id)
{
    std::optional<QString> path = co_await packs->imagePath(std::move(packId), id);
    co_return path;
}

// Settles the pack first, then waits for the shipped ids and concepts. An error in any of these
// awaits ends the coroutine, so no half-filled resolver is handed out.
QCoro::Task<std::shared_ptr<const CatalogImageResolver>> buildResolver(ResolverParts parts)
{
    QString packId = parts.activePack;
    if (parts.installed) {
        const std::map<QString, int> versions = co_await std::move(*parts.installed);
        // With an active pack "x" and an installed map holding only "y", the count is 0 and the
        // resolver is built for the built-in pack.
        if (!versions.count(packId))
            packId = builtInPack;
    }
    const QSet<int> shipped = co_await std::move(parts.shipped);
    const std::shared_ptr<const ConceptCatalog> concepts = co_await std::move(parts.concepts);

    CatalogImageResolver::Inputs inputs;
    inputs.packId = packId;
    inputs.kivoruIds = shipped;
    // The callback owns a reference to the download service, so the resolver can go on asking for
    // files after the provider has let the service go.
    inputs.packImagePath = [packs = parts.packs](QString pack, int id) {
        return packPicture(packs, std::move(pack), id);
    };
    inputs.assetBundle = AssetBundle::instance();
    inputs.concepts = concepts;
    inputs.preferredStyle = parts.preferences.style;
    inputs.gender = parts.preferences.gender;
    inputs.accessibleFirst = parts.preferences.accessible;
    inputs.idMap = parts.idMap;
    auto resolver = std::make_shared<const CatalogImageResolver>(std::move(inputs));
    co_return resolver;
}

// The key is taken by value because the caller's reference need not last until the resolver is
// ready. The local resolver pointer then keeps the object alive while resolveKey is suspended.
QCoro::Task<std::optional<ResolvedCatalogImage>>
resolveWithProvider(QCoro::Task<std::shared_ptr<const CatalogImageResolver>> resolverTask, CatalogImageKey key)
{
    const std::shared_ptr<const CatalogImageResolver> resolver = co_await std::move(resolverTask);
    std::optional<ResolvedCatalogImage> image = co_await resolver->resolveKey(std::move(key));
    co_return image;
}

QCoro::Task<std::vector<AnimatedPictogram>> loadClips(std::shared_ptr<AnimatedPictogramSet> service)
{
    std::vector<AnimatedPictogram> clips = co_await service->load();
    co_return clips;
}

} // namespace

const Provider<QString> activeImagePackIdProvider(QStringLiteral("activeImagePackIdProvider"),
                                                  [](Ref &) { return QStringLiteral("kivoru"); });

const FutureProvider<std::shared_ptr<const ConceptCatalog>>
    conceptCatalogProvider(QStringLiteral("conceptCatalogProvider"), [](Ref &) { return ConceptCatalog::load(); });

const Provider<std::shared_ptr<KivoruPictogramSet>>
    kivoruPictogramSetServiceProvider(QStringLiteral("kivoruPictogramSetServiceProvider"),
                                      [](Ref &) { return std::make_shared<KivoruPictogramSet>(); });

const FutureProvider<QSet<int>> kivoruPictogramIdsProvider(QStringLiteral("kivoruPictogramIdsProvider"), [](Ref &ref) {
    return loadIds(ref.watch(kivoruPictogramSetServiceProvider));
});

// Hands out the address of the one shared instance; users must not delete it.
const Provider<KivoruIdMap *> kivoruIdMapProvider(QStringLiteral("kivoruIdMapProvider"),
                                                  [](Ref &) { return &KivoruIdMap::instance(); });

const Provider<std::shared_ptr<PackDownloadService>>
    packDownloadServiceProvider(QStringLiteral("packDownloadServiceProvider"),
                                [](Ref &) { return std::make_shared<PackDownloadService>(&appDataDirectory); });

const FutureProvider<std::map<QString, int>>
    installedPackVersionsProvider(QStringLiteral("installedPackVersionsProvider"),
                                  [](Ref &ref) { return readInstalled(ref.watch(packDownloadServiceProvider)); });

// Answers at once, without waiting for the installed versions, and is worked out again when they
// arrive because they are watched.
const Provider<QString> effectiveImagePackIdProvider(QStringLiteral("effectiveImagePackIdProvider"), [](Ref &ref) {
    QString active = ref.watch(activeImagePackIdProvider);
    // Returning here leaves the installed versions unwatched, so the built-in pack does not depend
    // on them.
    if (active == builtInPack)
        return active;
    const std::optional<std::map<QString, int>> installed = ref.watch(installedPackVersionsProvider).value();
    // While the versions are unknown the active pack is kept, so there is no brief switch to the
    // built-in one. For active "x": unknown gives "x", a map with "x" gives "x", and an empty map
    // gives the built-in id.
    return !installed || installed->count(active) ? active : builtInPack;
});

const FutureProviderFamily<std::optional<QString>, int> activePackImagePathProvider =
    FutureProviderFamily<std::optional<QString>, int>(QStringLiteral("activePackImagePathProvider"), [](Ref &ref,
                                                                                                        const int &id) {
        const QString active = ref.watch(activeImagePackIdProvider);
        std::optional<QCoro::Task<std::map<QString, int>>> installed;
        // Only a downloaded pack waits for the installed versions; for the built-in one the
        // optional stays empty and findPackImage returns none.
        if (active != builtInPack)
            installed.emplace(ref.watch(installedPackVersionsProvider.future()));
        return findPackImage(ref.watch(packDownloadServiceProvider), active, id, std::move(installed));
    }).autoDispose();

const Provider<std::shared_ptr<ImagePackService>>
    imagePackServiceProvider(QStringLiteral("imagePackServiceProvider"), [](Ref &ref) {
        // The admin and session checks are passed as callbacks, so they are not watched here.
        return std::make_shared<ImagePackService>(
            ref.watch(kivoruApiClientProvider), ref.watch(userSettingsRepositoryProvider),
            isAdminCallback(ref.container()), sessionSettledCallback(ref.container()));
    });

const AsyncNotifierProvider<ImagePackAvailabilityNotifier>
    imagePackAvailabilityProvider(QStringLiteral("imagePackAvailabilityProvider"));

const FutureProvider<std::shared_ptr<const CatalogImageResolver>>
    catalogImageResolverProvider(QStringLiteral("catalogImageResolverProvider"), [](Ref &ref) {
        // All the watching happens here, before the coroutine is called, so each input is
        // registered as a dependency even though its value may arrive later.
        ResolverParts parts{
            .activePack = ref.watch(activeImagePackIdProvider),
            .installed = std::nullopt,
            .shipped = ref.watch(kivoruPictogramIdsProvider.future()),
            .concepts = ref.watch(conceptCatalogProvider.future()),
            .preferences = ref.watch(imagePreferencesProvider),
            .packs = ref.watch(packDownloadServiceProvider),
            .idMap = ref.watch(kivoruIdMapProvider),
        };
        // Filled in afterwards because it depends on the pack id just read; an empty optional
        // tells buildResolver to keep that id unchecked.
        if (parts.activePack != builtInPack)
            parts.installed.emplace(ref.watch(installedPackVersionsProvider.future()));
        return buildResolver(std::move(parts));
    });

const FutureProviderFamily<std::optional<ResolvedCatalogImage>, CatalogImageKey> catalogImageResolutionProvider =
    FutureProviderFamily<std::optional<ResolvedCatalogImage>, CatalogImageKey>(
        QStringLiteral("catalogImageResolutionProvider"),
        [](Ref &ref, const CatalogImageKey &key) {
            // Every key waits for the same resolver future, so the pack, ids and concepts are
            // gathered once and not for each picture.
            return resolveWithProvider(ref.watch(catalogImageResolverProvider.future()), key);
        })
        .autoDispose();

const Provider<std::shared_ptr<AnimatedPictogramSet>>
    animatedPictogramSetServiceProvider(QStringLiteral("animatedPictogramSetServiceProvider"),
                                        [](Ref &) { return std::make_shared<AnimatedPictogramSet>(); });

// Watches the service, so a replaced clip set is loaded again.
const FutureProvider<std::vector<AnimatedPictogram>>
    animatedPictogramsProvider(QStringLiteral("animatedPictogramsProvider"),
                               [](Ref &ref) { return loadClips(ref.watch(animatedPictogramSetServiceProvider)); });

} // namespace kivoru
