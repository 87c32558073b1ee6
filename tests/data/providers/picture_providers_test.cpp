#include "data/providers/picture_providers.h"

#include "data/services/kivoru_id_map.h"
#include "data/services/task_result.h"
#include "support/in_memory_asset_bundle.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::InMemoryAssetBundle;
using test::resultOf;

TEST(PictureProvidersTest, TheOwnPictogramIdsComeFromTheSetService)
{
    auto bundle = std::make_shared<InMemoryAssetBundle>();
    bundle->set(QString::fromLatin1(KivoruPictogramSet::assetKey), "[4, 9]");
    bundle->set(QString::fromLatin1(KivoruIdMap::assetKey), "{}");
    KivoruIdMap idMap(bundle);
    ProviderContainer container{{kivoruPictogramSetServiceProvider.overrideWith(
        [&](Ref &) { return std::make_shared<KivoruPictogramSet>(bundle, idMap); })}};

    EXPECT_EQ(resultOf(container.read(kivoruPictogramIdsProvider.future())), (QSet<int>{4, 9}));
    EXPECT_EQ(container.read(kivoruPictogramIdsProvider).value(), (QSet<int>{4, 9}));
}

TEST(PictureProvidersTest, TheActivePackIsAlwaysTheBuiltInOne)
{
    ProviderContainer container;
    EXPECT_EQ(container.read(activeImagePackIdProvider), u"kivoru");
}

} // namespace
} // namespace kivoru
