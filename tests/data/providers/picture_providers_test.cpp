/*
 * Checks the providers that choose a picture: the active and effective pack, the resolver, the
 * resolution of one key and the picture path inside a pack. PictureContainer supplies a fixture
 * catalogue, fake settings and a real pack folder on disk as overrides, and each test builds a
 * ProviderContainer from them. Much of the work is asynchronous, so tests either run a provider's
 * future to its result or pump the event loop until the expected value shows up.
 */
#include "data/providers/picture_providers.h"

#include "data/providers/settings_providers.h"
#include "data/services/kivoru_id_map.h"
#include "data/services/picture_catalogue_fixture.h"
#include "data/services/task_result.h"
#include "support/event_loop.h"
#include "support/fake_user_settings_repository.h"
#include "support/in_memory_asset_bundle.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::FakeUserSettingsRepository;
using test::InMemoryAssetBundle;
using test::PictureCatalogue;
using test::resultOf;
using test::shippedPicture;
using Versions = std::map<QString, int>;

TEST(PictureProvidersTest, TheOwnPictogramIdsComeFromTheSetService)
{
    auto bundle = std::make_shared<InMemoryAssetBundle>();
    bundle->set(QString::fromLatin1(KivoruPictogramSet::assetKey), "[4, 9]");
    bundle->set(QString::fromLatin1(KivoruIdMap::assetKey), "{}");
    KivoruIdMap idMap(bundle);
    // The set service keeps company with the bundle and id map declared above, which must
    // therefore outlive the container.
    ProviderContainer container{{kivoruPictogramSetServiceProvider.overrideWith(
        [&](Ref &) { return std::make_shared<KivoruPictogramSet>(bundle, idMap); })}};

    EXPECT_EQ(resultOf(container.read(kivoruPictogramIdsProvider.future())), (QSet<int>{4, 9}));
    // Once the future has completed, a plain read of the provider holds the same value.
    EXPECT_EQ(container.read(kivoruPictogramIdsProvider).value(), (QSet<int>{4, 9}));
}

TEST(PictureProvidersTest, TheActivePackIsAlwaysTheBuiltInOne)
{
    ProviderContainer container;
    EXPECT_EQ(container.read(activeImagePackIdProvider), u"kivoru");
}

// A documents directory whose packs folder holds the pack "arasaac" (version 2) with the
// pictures 13372 and 12847.
struct InstalledPack {
    // The folder is deleted together with this object, so it has to live as long as a container
    // that reads the pack.
    QTemporaryDir documents;

    InstalledPack()
    {
        write(QStringLiteral("packs/arasaac/pack.json"), R"({"pack_id":"arasaac","version":2})");
        write(QStringLiteral("packs/arasaac/13372.png"), "png");
        // One picture lies in the pack's root and the other in its images folder, so that both
        // places are covered.
        write(QStringLiteral("packs/arasaac/images/12847.png"), "png");
    }
    void write(const QString &relative, const QByteArray &bytes)
    {
        const QString path = documents.filePath(relative);
        // QFile does not create missing folders, so the parent path is made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString picture(const QString &relative) const
    {
        return QFileInfo(documents.filePath(relative)).absoluteFilePath();
    }
    Override service()
    {
        // The path is copied into the callback, which therefore does not refer back to this
        // object.
        return packDownloadServiceProvider.overrideWithValue(
            std::make_shared<PackDownloadService>([path = documents.path()] { return path; }));
    }
};

// The picture providers over the fixture catalogue, the given settings and installed packs.
struct PictureContainer {
    PictureCatalogue catalogue;
    std::shared_ptr<FakeUserSettingsRepository> settings = std::make_shared<FakeUserSettingsRepository>();
    InstalledPack packs;

    // The installed versions are not overridden here, so by default they come from the pack folder
    // on disk; a test may append its own override. The id map is passed as a pointer into this
    // object, which must outlive the container.
    std::vector<Override> overrides(const QString &activePack, QSet<int> shipped)
    {
        return {activeImagePackIdProvider.overrideWithValue(activePack),
                kivoruPictogramIdsProvider.overrideWithValue(std::move(shipped)),
                conceptCatalogProvider.overrideWithValue(catalogue.concepts),
                kivoruIdMapProvider.overrideWithValue(&catalogue.idMap),
                userSettingsRepositoryProvider.overrideWithValue(settings),
                packs.service()};
    }
};

TEST(PictureProvidersTest, TheResolverUsesTheActivePackOnlyWhenItIsInstalled)
{
    struct Case {
        const char *active;
        std::optional<Versions> installed; // none: the real packs folder of the fixture
        const char *expected;
    };
    // The expected pack is the active one if it is among the installed, and "kivoru" otherwise.
    // For example, "mulberry" with only "arasaac" installed gives "kivoru", and so does "arasaac"
    // with an empty map. The last case leaves the map out, so pack.json in the fixture's folder
    // decides.
    const Case cases[] = {
        {"kivoru", Versions{{QStringLiteral("arasaac"), 2}}, "kivoru"},
        {"arasaac", Versions{{QStringLiteral("arasaac"), 2}}, "arasaac"},
        {"mulberry", Versions{{QStringLiteral("arasaac"), 2}}, "kivoru"},
        {"arasaac", Versions{}, "kivoru"},
        {"arasaac", std::nullopt, "arasaac"},
    };
    for (const Case &c : cases) {
        PictureContainer setup;
        std::vector<Override> overrides = setup.overrides(QString::fromLatin1(c.active), {});
        if (c.installed)
            overrides.push_back(installedPackVersionsProvider.overrideWithValue(*c.installed));
        ProviderContainer container(std::move(overrides));
        const auto resolver = resultOf(container.read(catalogImageResolverProvider.future()));
        EXPECT_EQ(resolver->inputs().packId, QString::fromLatin1(c.expected)) << c.active;
    }
}

TEST(PictureProvidersTest, AWatchedKeyIsResolvedAgainWhenThePreferencesChange)
{
    PictureContainer setup;
    // All four candidate pictures count as shipped, so the choice between them rests on the
    // settings alone.
    ProviderContainer container(setup.overrides(QStringLiteral("kivoru"), {50, 51, 52, 53}));
    const auto resolution = catalogImageResolutionProvider({.arasaacId = 16});
    std::optional<ResolvedCatalogImage> shown;
    // The subscription is held to the end of the test, so one watcher sees every change. The
    // callback skips states without a value and keeps the latest picture in shown.
    ProviderSubscription watching = container.listen(
        resolution,
        [&](const auto &, const AsyncValue<std::optional<ResolvedCatalogImage>> &next) {
            if (next.hasValue())
                shown = *next.value();
        },
        true);

    UserSettings record = UserSettings::newRecord(AppLanguage::he);
    setup.settings->deliver(record);
    // The settings travel through asynchronous providers, so the test waits for the result instead
    // of checking straight after the delivery.
    ASSERT_TRUE(test::waitUntil([&] { return shown == shippedPicture(50); }));

    record.userGender = UserGender::female;
    setup.settings->deliver(record);
    EXPECT_TRUE(test::waitUntil([&] { return shown == shippedPicture(51); })) << "the gender";

    // The gender is still female here, yet picture 52 is expected and not 51: the style outweighs
    // the gender.
    record.preferredImageStyle = QStringLiteral("stick");
    setup.settings->deliver(record);
    EXPECT_TRUE(test::waitUntil([&] { return shown == shippedPicture(52); })) << "the style";

    // Style and gender are moved off the values that gave 52 and 51, which leaves the accessible
    // flag to account for picture 53.
    record.preferredImageStyle = QStringLiteral("realistic");
    record.userGender = UserGender::male;
    record.accessibleImages = true;
    setup.settings->deliver(record);
    EXPECT_TRUE(test::waitUntil([&] { return shown == shippedPicture(53); })) << "the accessible pictures";
}

TEST(PictureProvidersTest, WatchersOfOneKeyShareOneResolutionThatGoesWhenNobodyWatches)
{
    PictureCatalogue catalogue;
    int questions = 0;
    CatalogImageResolver::Inputs inputs = catalogue.inputs({});
    inputs.packId = QStringLiteral("arasaac");
    // Counts how often the pack is asked for a picture, which shows how many resolutions really
    // ran. The answer is ready at once, with the id in its path: 10 gives "/packs/arasaac/10.png".
    inputs.packImagePath = [&questions](QString, int id) -> QCoro::Task<std::optional<QString>> {
        ++questions;
        return detail::readyTask(std::optional<QString>(QStringLiteral("/packs/arasaac/%1.png").arg(id)));
    };
    ProviderContainer container{
        {catalogImageResolverProvider.overrideWithValue(std::make_shared<const CatalogImageResolver>(inputs))}};
    const CatalogImageKey key{.kivoruId = 10};
    const auto resolution = catalogImageResolutionProvider(key);

    std::vector<std::optional<ResolvedCatalogImage>> first, second;
    const auto recordInto = [](std::vector<std::optional<ResolvedCatalogImage>> &values) {
        return [&values](const auto &, const AsyncValue<std::optional<ResolvedCatalogImage>> &next) {
            if (next.hasValue())
                values.push_back(*next.value());
        };
    };
    {
        // Both subscriptions live in this inner scope, so its closing brace ends them and leaves
        // the key without watchers.
        ProviderSubscription one = container.listen(resolution, recordInto(first), true);
        ProviderSubscription two = container.listen(resolution, recordInto(second), true);
        ASSERT_TRUE(test::waitUntil([&] { return !first.empty() && !second.empty(); }));
        const std::optional<ResolvedCatalogImage> expected =
            ResolvedCatalogImage{QStringLiteral("/packs/arasaac/10.png"), CatalogImageLocation::file};
        EXPECT_EQ(first.back(), expected);
        EXPECT_EQ(second.back(), expected);
        EXPECT_EQ(questions, 1) << "one resolution for both";
    }
    // The unwatched resolution is removed through the event loop, so pending events have to run
    // before the check.
    test::processPendingEvents();
    EXPECT_FALSE(container.exists(resolution)) << "dropped once unwatched";

    EXPECT_EQ(resultOf(container.read(resolution.future())),
              (ResolvedCatalogImage{QStringLiteral("/packs/arasaac/10.png"), CatalogImageLocation::file}));
    EXPECT_EQ(questions, 2) << "a new watcher resolves anew";
}

TEST(PictureProvidersTest, TheEffectivePackIsTheActiveOneWhileTheInstalledPacksAreUnknownOrIncludeIt)
{
    for (const char *active : {"arasaac", "mulberry"}) {
        PictureContainer setup;
        // The installed packs are read when the test says so.
        auto reading = std::make_shared<QPromise<Versions>>();
        // The promise is started but given no result, which keeps the installed packs in the
        // loading state until the test adds one.
        reading->start();
        std::vector<Override> overrides = setup.overrides(QString::fromLatin1(active), {});
        overrides.push_back(installedPackVersionsProvider.overrideWith([reading](Ref &) -> QCoro::Task<Versions> {
            // The future is a parameter and not a capture because a coroutine copies its
            // parameters into its own frame. Captures would live in the temporary lambda, which is
            // gone before the coroutine resumes.
            return [](QFuture<Versions> future) -> QCoro::Task<Versions> {
                Versions versions = co_await future;
                co_return versions;
            }(reading->future());
        }));
        ProviderContainer container(std::move(overrides));
        // Keeps the effective pack watched between the reads, so the second read sees an update of
        // a live provider.
        ProviderSubscription keep = container.listen(effectiveImagePackIdProvider, [](const auto &, const auto &) {});
        // With the installed packs unknown, the active pack is taken at its word, even "mulberry",
        // which turns out not to be installed.
        EXPECT_EQ(container.read(effectiveImagePackIdProvider), QString::fromLatin1(active))
            << active << ": the installed packs are still being read";

        reading->addResult(Versions{{QStringLiteral("arasaac"), 2}});
        reading->finish();
        ASSERT_TRUE(test::waitUntil([&] { return container.read(installedPackVersionsProvider).hasValue(); }));
        // Comparing with a string_view compares the characters; two const char pointers would
        // compare addresses.
        const bool installed = active == std::string_view("arasaac");
        // After the result, "arasaac" stays because it is in the map, while "mulberry" falls back
        // to "kivoru".
        EXPECT_EQ(container.read(effectiveImagePackIdProvider), QString::fromLatin1(installed ? active : "kivoru"))
            << active;
    }
    PictureContainer setup;
    ProviderContainer container(setup.overrides(QStringLiteral("kivoru"), {}));
    EXPECT_EQ(container.read(effectiveImagePackIdProvider), u"kivoru");
}

TEST(PictureProvidersTest, TheActivePacksPictureOfAnIdentifierIsItsOwnOrAnAliasesAndNoneForTheBuiltInPack)
{
    PictureContainer installed;
    ProviderContainer inPack(installed.overrides(QStringLiteral("arasaac"), {}));
    // The pack has no file for 23; the picture found is that of its alias 13372.
    EXPECT_EQ(resultOf(inPack.read(activePackImagePathProvider(23).future())),
              installed.packs.picture(QStringLiteral("packs/arasaac/13372.png")));
    EXPECT_EQ(resultOf(inPack.read(activePackImagePathProvider(12847).future())),
              installed.packs.picture(QStringLiteral("packs/arasaac/images/12847.png")));
    // Neither 10 nor an alias of it has a file in the pack, so the answer is empty and not an
    // error.
    EXPECT_EQ(resultOf(inPack.read(activePackImagePathProvider(10).future())), std::nullopt);

    for (const char *active : {"kivoru", "mulberry"}) {
        PictureContainer setup;
        ProviderContainer container(setup.overrides(QString::fromLatin1(active), {}));
        // The file for 13372 is on disk in this setup too, but it belongs to "arasaac". The
        // built-in pack and one that is not installed both give no path.
        EXPECT_EQ(resultOf(container.read(activePackImagePathProvider(13372).future())), std::nullopt) << active;
    }
}

} // namespace
} // namespace kivoru
