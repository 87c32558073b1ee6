/*
 * Checks the yes-or-no answer of hasRenderableImage with one table of cases. The fixture loads a
 * one-entry identifier map, and each case then starts from a fresh catalogue tile and a fresh copy
 * of the shared inputs, changes only what its name describes, and compares the answer. The
 * catalogue cases follow one chain: arasaacId 5 maps to 50, and 50 is then looked for in the own
 * set or in another pack.
 */
#include "presentation/tiles/tile_renderable.h"

#include "data/services/concept_catalog.h"
#include "data/services/kivoru_id_map.h"
#include "support/in_memory_asset_bundle.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

// Only arasaacId points to a picture here; path, source and pin keep their defaults, so a case
// sees nothing beyond what it sets itself.
TileEntity catalogueTile()
{
    return TileEntity{.id = QStringLiteral("t"),
                      .boardId = QStringLiteral("b"),
                      .wordHebrew = QStringLiteral("מים"),
                      .arasaacId = 5,
                      .createdAt = DateTime::fromSecondsSinceEpoch(1),
                      .updatedAt = DateTime::fromSecondsSinceEpoch(1)};
}

class RenderablePicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto bundle = std::make_shared<test::InMemoryAssetBundle>();
        bundle->set(QStringLiteral("assets/data/kivoru_id_map.json"), R"({"5": 50})");
        map = std::make_unique<KivoruIdMap>(bundle);
        test::runTask(map->ensureLoaded());
        // A fatal failure in SetUp keeps the test body from running, so no case is judged against
        // an unloaded map.
        ASSERT_TRUE(map->isLoaded());
        // Readiness is a separate input from the map object, which lets a case switch it off
        // although the map itself is loaded.
        inputs.idMapReady = true;
        // A raw pointer: the fixture keeps ownership, and the copies of inputs made per case all
        // point to this one map.
        inputs.idMap = map.get();
    }

    std::unique_ptr<KivoruIdMap> map;
    RenderablePictureInputs inputs;
};

TEST_F(RenderablePicture, FollowsTheRuleForEverySource)
{
    struct Case {
        const char *name;
        std::function<void(TileEntity &, RenderablePictureInputs &)> setUp;
        bool renderable;
    };
    // Holds 50, the mapped identifier, not the 5 stored on the tile. The lambdas capture it by
    // reference, so it has to be declared before the table and outlive it.
    const QSet<int> own{50};
    const Case cases[] = {
        {"camera tile without a picture, even before the map",
         [](TileEntity &t, RenderablePictureInputs &in) {
             t.tileAction = TileAction::openCamera;
             in.idMapReady = false;
         },
         true},
        {"own picture with a path",
         [](TileEntity &t, RenderablePictureInputs &) {
             t.imageSource = ImageSource::custom;
             t.imagePath = QStringLiteral("media/images/a.jpg");
         },
         true},
        {"own picture without a path is text only",
         [](TileEntity &t, RenderablePictureInputs &) { t.imageSource = ImageSource::custom; }, false},
        {"web picture with a reference",
         [](TileEntity &t, RenderablePictureInputs &) {
             t.imageSource = ImageSource::pixabay;
             t.imagePath = QStringLiteral("pixabay://12");
         },
         true},
        {"catalogue tile before the map is ready",
         [&](TileEntity &, RenderablePictureInputs &in) {
             // Own set and concepts are filled in as in the renderable candidate case below, so
             // the missing map alone makes the answer false.
             in.idMapReady = false;
             in.ownIds = own;
             in.concepts = ConceptCatalog::empty();
         },
         false},
        {"catalogue tile while the own set loads",
         [](TileEntity &, RenderablePictureInputs &in) { in.concepts = ConceptCatalog::empty(); }, false},
        {"concept candidates in the own set",
         [&](TileEntity &, RenderablePictureInputs &in) {
             in.ownIds = own;
             in.concepts = ConceptCatalog::empty();
         },
         true},
        {"concept candidates outside the own set",
         [](TileEntity &, RenderablePictureInputs &in) {
             in.ownIds = QSet<int>{51};
             in.concepts = ConceptCatalog::empty();
         },
         false},
        {"no identifier at all",
         [&](TileEntity &t, RenderablePictureInputs &in) {
             // The map knows only 5, so 7 leads to no identifier even though the own set is
             // loaded.
             t.arasaacId = 7;
             in.ownIds = own;
             in.concepts = ConceptCatalog::empty();
         },
         false},
        {"pinned legacy path of a shipped pictogram",
         [&](TileEntity &t, RenderablePictureInputs &in) {
             t.imagePinned = true;
             t.imagePath = QStringLiteral("assets/images/arasaac/5.png");
             in.ownIds = own;
             in.concepts = ConceptCatalog::empty();
         },
         true},
        {"legacy path without a shipped pictogram and no fallback",
         [](TileEntity &t, RenderablePictureInputs &in) {
             t.imagePath = QStringLiteral("assets/images/arasaac/5.png");
             // An empty set means loaded with nothing in it, unlike the case above that leaves
             // ownIds unset while the set loads.
             in.ownIds = QSet<int>{};
         },
         false},
        {"legacy path without a shipped pictogram, fallback on",
         [](TileEntity &t, RenderablePictureInputs &in) {
             t.imagePath = QStringLiteral("assets/images/arasaac/5.png");
             in.ownIds = QSet<int>{};
             // The only difference from the case before, so this flag alone turns the answer to
             // true.
             in.fallbackToArasaac = true;
         },
         true},
        {"another pack with the picture",
         [](TileEntity &, RenderablePictureInputs &in) {
             in.packId = QStringLiteral("mulberry");
             // Answers only for 50, so the case passes only if the pack is asked with the mapped
             // identifier. ownIds stays unset, which shows that another pack does not wait for the
             // own set.
             in.packImagePath = [](int id) -> std::optional<QString> {
                 return id == 50 ? std::optional<QString>(QStringLiteral("/packs/m/50.png")) : std::nullopt;
             };
         },
         true},
        {"another pack without it",
         [](TileEntity &, RenderablePictureInputs &in) {
             in.packId = QStringLiteral("mulberry");
             in.packImagePath = [](int) -> std::optional<QString> { return std::nullopt; };
         },
         false},
    };
    for (const Case &c : cases) {
        TileEntity tile = catalogueTile();
        // Copied per case, so a change made by one row cannot reach the next.
        RenderablePictureInputs in = inputs;
        c.setUp(tile, in);
        EXPECT_EQ(hasRenderableImage(tile, in), c.renderable) << c.name;
    }
}

} // namespace
} // namespace kivoru
