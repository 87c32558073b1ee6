/*
 * Checks the rules that link animated clips to a tile: which clip is taken beforehand, which ones
 * a filter keeps, what a picked clip changes and which clip counts as selected. Clips are built in
 * memory, and the fixture loads a small identifier map, which must happen before the map is asked
 * for an ARASAAC identifier. A picked clip becomes a content change, the tile's edit state takes
 * it in, and the mode lookups turn the state's options into positions in the lists of choices.
 */
#include "presentation/tile_edit/clip_rules.h"

#include "data/services/kivoru_id_map.h"
#include "presentation/tile_edit/content_rules.h"
#include "support/in_memory_asset_bundle.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <vector>

namespace kivoru {
namespace {

// The id serves as the own pictogram's identifier and also ends up in the path of the animation
// file.
AnimatedPictogram ruleClip(int id, const QString &word)
{
    AnimatedPictogram clip;
    clip.id = id;
    clip.word = word;
    return clip;
}

// Keeps the order, so the filter tests also notice clips that have been rearranged.
std::vector<int> ruleClipIds(const std::vector<AnimatedPictogram> &clips)
{
    std::vector<int> ids;
    for (const AnimatedPictogram &clip : clips)
        ids.push_back(clip.id);
    return ids;
}

// An identifier map of its own: ARASAAC 2, 3 and 4 are own pictograms 10, 20 and 30; 40 has
// no ARASAAC identifier.
class ClipRules : public ::testing::Test {
protected:
    ClipRules()
    {
        auto bundle = std::make_shared<test::InMemoryAssetBundle>();
        bundle->set(QString::fromLatin1(KivoruIdMap::assetKey), R"({"2": 10, "3": 20, "4": 30})");
        map = std::make_unique<KivoruIdMap>(bundle);
        // Without this the map would answer as an unloaded one and give no ARASAAC identifier.
        test::runTask(map->ensureLoaded());
    }

    std::unique_ptr<KivoruIdMap> map;
};

TEST(ClipPreselection, TakesTheOwnPictogramFirstThenTheExactWord)
{
    // Clips 20 and 30 share a word, so the tests can tell the first match from a later one, and
    // clip 50 has no word, which a blank search must not hit.
    const std::vector<AnimatedPictogram> clips{
        ruleClip(10, QStringLiteral("לאכול")),
        ruleClip(20, QStringLiteral("לשתות")),
        ruleClip(30, QStringLiteral("לשתות")),
        ruleClip(40, QStringLiteral("ים")),
        ruleClip(50, QString()),
    };
    struct Case {
        const char *name;
        std::optional<int> ownId;
        QString word;
        std::optional<int> expected;
    };
    // The identifier is tried over the whole list before any word: 30 wins although clip 10
    // matches the word and stands earlier. Only when no clip has the identifier, as with 99, does
    // the trimmed word decide, and it must be equal, not merely contained.
    const Case cases[] = {
        {"own pictogram wins over an earlier word match", 30, QStringLiteral("לאכול"), 30},
        {"own pictogram with no word", 40, QString(), 40},
        {"first clip of the exact word", std::nullopt, QStringLiteral("לשתות"), 20},
        {"an own pictogram without a clip falls back to the word", 99, QStringLiteral("לשתות"), 20},
        {"the word is trimmed", std::nullopt, QStringLiteral("  ים \t"), 40},
        {"a word containing a clip's word", std::nullopt, QStringLiteral("לשתות מים"), std::nullopt},
        {"a word inside a clip's word", std::nullopt, QStringLiteral("שתות"), std::nullopt},
        {"an empty word never matches the clip without a word", std::nullopt, QString(), std::nullopt},
        {"a blank word", std::nullopt, QStringLiteral("   "), std::nullopt},
        {"neither", 99, QStringLiteral("לרוץ"), std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<AnimatedPictogram> taken = preselectMatchingClip(clips, c.ownId, c.word);
        EXPECT_EQ(taken ? std::optional<int>(taken->id) : std::nullopt, c.expected) << c.name;
    }
    EXPECT_FALSE(preselectMatchingClip({}, 10, QStringLiteral("לאכול"))) << "no clips";
}

TEST(ClipFilter, KeepsTheClipsWhoseWordContainsTheTrimmedTextCaseSensitively)
{
    const std::vector<AnimatedPictogram> clips{
        ruleClip(1, QStringLiteral("Apple")),
        ruleClip(2, QStringLiteral("apple pie")),
        ruleClip(3, QStringLiteral("Banana")),
        ruleClip(4, QStringLiteral("לאכול")),
    };
    struct Case {
        QString filter;
        std::vector<int> expected;
    };
    // Blank text keeps everything. " an " is trimmed to "an" and finds Banana, "p" finds both
    // apples, and "apple" finds only clip 2, because "Apple" differs in its capital.
    const Case cases[] = {
        {QString(), {1, 2, 3, 4}},      {QStringLiteral("   "), {1, 2, 3, 4}}, {QStringLiteral("apple"), {2}},
        {QStringLiteral("Apple"), {1}}, {QStringLiteral(" an "), {3}},         {QStringLiteral("p"), {1, 2}},
        {QStringLiteral("אכ"), {4}},    {QStringLiteral("apple pie!"), {}},    {QStringLiteral("BANANA"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ruleClipIds(filterClips(clips, c.filter)), c.expected) << c.filter.toStdString();
}

TEST(ClipOptions, AnEmptyOrUnknownValueShowsTheDefault)
{
    struct Case {
        std::optional<QString> value;
        int play;
        int line;
    };
    // Each value is looked up in both lists, though it may belong to one only: "loop" is position
    // 1 among the play modes and 0 among the line modes, while "static" is unknown as a play mode
    // and falls back to 0. Case counts, so "Loop" gives both defaults.
    const Case cases[] = {
        {std::nullopt, 0, 1},
        {QStringLiteral("onTap"), 0, 1},
        {QStringLiteral("loop"), 1, 0},
        {QStringLiteral("onActivate"), 0, 1},
        {QStringLiteral("static"), 0, 2},
        {QStringLiteral("Loop"), 0, 1},
        {QString(), 0, 1},
    };
    for (const Case &c : cases) {
        const std::string name = c.value ? c.value->toStdString() : "none";
        EXPECT_EQ(clipPlayModeIndex(c.value), c.play) << name;
        EXPECT_EQ(clipLineModeIndex(c.value), c.line) << name;
    }
    // Ties the fallback positions to the named defaults, so reordering a list without adjusting
    // the lookup fails here.
    EXPECT_EQ(clipPlayModes().at(clipPlayModeIndex(std::nullopt)), QString::fromLatin1(kDefaultClipPlayMode));
    EXPECT_EQ(clipLineModes().at(clipLineModeIndex(std::nullopt)), QString::fromLatin1(kDefaultClipLineMode));
}

TEST_F(ClipRules, APickedClipBecomesTheTilesUnpinnedAnimationWithItsIdentifiers)
{
    struct Case {
        int id;
        std::optional<int> arasaac;
    };
    // The map is read backwards, from own pictogram to ARASAAC: 10 gives 2 and 30 gives 4. 40
    // isn't in it, so that identifier stays empty.
    const Case cases[] = {{10, 2}, {30, 4}, {40, std::nullopt}};
    for (const Case &c : cases) {
        const TileContentChange change = clipChange(ruleClip(c.id, QStringLiteral("x")), *map);
        EXPECT_EQ(change.imageSource, ImageSource::animation) << c.id;
        EXPECT_EQ(change.imagePath, QStringLiteral("assets/animations/%1.webp").arg(c.id)) << c.id;
        EXPECT_EQ(change.kivoruId, c.id) << c.id;
        EXPECT_EQ(change.arasaacId, c.arasaac) << c.id;
        EXPECT_EQ(change.imagePinned, false) << c.id;
        // "Keep" means that the change leaves the tile's present option alone, which is what lets
        // the options survive a switch from clip to clip.
        EXPECT_TRUE(change.animationPlayMode.isKeep()) << c.id;
        EXPECT_TRUE(change.animationLineMode.isKeep()) << c.id;
        EXPECT_TRUE(change.animationShowBackground.isKeep()) << c.id;
        EXPECT_FALSE(change.category || change.soundPath || change.soundSource) << c.id;
    }
    const KivoruIdMap unloaded{std::make_shared<test::InMemoryAssetBundle>()};
    EXPECT_EQ(clipChange(ruleClip(10, QStringLiteral("x")), unloaded).arasaacId, std::nullopt)
        << "a map that is not loaded gives no ARASAAC identifier";
}

TEST_F(ClipRules, AnotherClipKeepsTheOptionsAndAnotherKindOfPictureClearsThem)
{
    TileEditState state;
    state = state.handleContentChanged(clipChange(ruleClip(10, QStringLiteral("a")), *map));
    // Sets a single field; the clip chosen before stays in the state.
    TileContentChange loop;
    loop.animationPlayMode = QStringLiteral("loop");
    state = state.handleContentChanged(loop);
    TileContentChange still;
    still.animationLineMode = QStringLiteral("static");
    state = state.handleContentChanged(still);

    state = state.handleContentChanged(clipChange(ruleClip(20, QStringLiteral("b")), *map));
    EXPECT_EQ(state.kivoruId, 20);
    EXPECT_EQ(state.arasaacId, 3);
    EXPECT_EQ(state.imagePath, QStringLiteral("assets/animations/20.webp"));
    EXPECT_EQ(state.animationPlayMode, QStringLiteral("loop"));
    EXPECT_EQ(state.animationLineMode, QStringLiteral("static"));

    // A catalogue picture from the word, then a clip again: the options start over.
    TileContentChange symbols;
    // The pictogram is the same, 20, so it is the change of picture source that clears the
    // options.
    symbols.imageSource = ImageSource::arasaac;
    symbols.imagePath = QStringLiteral("assets/images/kivoru/20.png");
    symbols.kivoruId = 20;
    state = state.handleContentChanged(symbols);
    EXPECT_EQ(state.animationPlayMode, std::nullopt);
    EXPECT_EQ(state.animationLineMode, std::nullopt);
    state = state.handleContentChanged(clipChange(ruleClip(30, QStringLiteral("c")), *map));
    // The cleared options are compared through the lookups, since an empty value is shown as the
    // default choice.
    EXPECT_EQ(clipPlayModeIndex(state.animationPlayMode), clipPlayModes().indexOf(QStringLiteral("onTap")));
    EXPECT_EQ(clipLineModeIndex(state.animationLineMode), clipLineModes().indexOf(QStringLiteral("onActivate")));
}

TEST_F(ClipRules, TheSelectedClipIsTheOwnPictogramOfAnAnimatedTileOnly)
{
    struct Case {
        const char *name;
        ImageSource source;
        std::optional<int> kivoruId;
        std::optional<int> arasaacId;
        std::optional<int> expected;
    };
    // The own identifier is used when there is one; otherwise ARASAAC 3 leads to 20 through the
    // map. Any source other than animation gives no selection, even with the identifiers of a
    // clip.
    const Case cases[] = {
        {"a clip", ImageSource::animation, 10, 2, 10},
        {"a clip known only by its ARASAAC identifier", ImageSource::animation, std::nullopt, 3, 20},
        {"a clip without an ARASAAC identifier of its own", ImageSource::animation, 30, std::nullopt, 30},
        {"a catalogue picture of a clip's pictogram", ImageSource::arasaac, 10, 2, std::nullopt},
        {"an upload", ImageSource::custom, 10, std::nullopt, std::nullopt},
        {"an animation without identifiers", ImageSource::animation, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        ContentPanelInputs inputs;
        inputs.imageSource = c.source;
        inputs.kivoruId = c.kivoruId;
        inputs.arasaacId = c.arasaacId;
        EXPECT_EQ(selectedClipId(inputs, *map), c.expected) << c.name;
    }
}

TEST(ClipList, FindsAnIdAmongTheClips)
{
    const std::vector<AnimatedPictogram> clips{ruleClip(10, QStringLiteral("a")), ruleClip(20, QStringLiteral("b"))};
    EXPECT_TRUE(hasClip(clips, 20));
    EXPECT_FALSE(hasClip(clips, 30));
    // A tile without a selected clip passes an empty id, which must match nothing.
    EXPECT_FALSE(hasClip(clips, std::nullopt));
    EXPECT_FALSE(hasClip({}, 10));
}

} // namespace
} // namespace kivoru
