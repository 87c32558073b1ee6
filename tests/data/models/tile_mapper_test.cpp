/*
 * Checks how tiles move between stored rows and entities. The read tests change columns of a
 * default row and look at the entity that TileMapper makes of it, above all at names it does not
 * know. The write tests pass entities through TileEntityMapper and, by way of an in-memory table,
 * back again. Throughout, an optional shape or display mode that is absent has to stay distinct
 * from one that holds an unknown name.
 */
#include "data/models/tile_mapper.h"

#include "row_round_trip.h"
#include "support/seconds.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::atSecond;

// A row as the store gives it for a tile inserted with its defaults.
Tile storedTileRow()
{
    // tileShape and displayMode are left out on purpose for the tests below: they stay empty, as a
    // NULL column would be read.
    return Tile{
        .id = "t1",
        .boardId = "b1",
        .wordHebrew = "מים",
        .wordCategory = "noun",
        .imageSource = "arasaac",
        .imagePath = "",
        .source = "unknown",
        .soundSource = "tts",
        .tileAction = "addWord",
        .gridColumnSpan = 1,
        .gridRowSpan = 1,
        .createdAt = atSecond(1'700'000'000),
        .updatedAt = atSecond(1'700'000'000),
    };
}

TEST(TileMapper, StoredWordCategoryIsReadCaseSensitivelyWithLegacyNames)
{
    // "descriptor" is an old name with a category of its own, adjective. "social", "question" and
    // "misc" end at functionWord, which is also what unknown names give. Matching takes the text
    // as it stands: "noun " with its trailing space is not trimmed and falls back.
    const struct {
        const char *stored;
        WordCategory expected;
    } cases[] = {
        {"noun", WordCategory::noun},
        {"candy", WordCategory::candy},
        {"functionWord", WordCategory::functionWord},
        {"descriptor", WordCategory::adjective},
        {"social", WordCategory::functionWord},
        {"question", WordCategory::functionWord},
        {"misc", WordCategory::functionWord},
        // Letter case counts: these are not names this program writes.
        {"Noun", WordCategory::functionWord},
        {"VERB", WordCategory::functionWord},
        {"Descriptor", WordCategory::functionWord},
        {"noun ", WordCategory::functionWord},
        {"", WordCategory::functionWord},
        {"animal", WordCategory::functionWord},
    };
    for (const auto &c : cases) {
        Tile row = storedTileRow();
        row.wordCategory = QString::fromUtf8(c.stored);
        EXPECT_EQ(TileMapper::toEntity(row).wordCategory, c.expected) << '"' << c.stored << '"';
    }
}

TEST(TileMapper, StoredEnumerationNamesAreLookedUpWithTheirFallbacks)
{
    // Each name chosen here leads to a value other than the fallback, so a lookup that always fell
    // back would be caught.
    Tile known = storedTileRow();
    known.imageSource = "aiGenerated";
    known.soundSource = "recorded";
    known.tileAction = "navigateAndReturn";
    known.tileShape = "circle";
    known.displayMode = "wordOnly";
    const TileEntity a = TileMapper::toEntity(known);
    EXPECT_EQ(a.imageSource, ImageSource::aiGenerated);
    EXPECT_EQ(a.soundSource, SoundSource::recorded);
    EXPECT_EQ(a.tileAction, TileAction::navigateAndReturn);
    EXPECT_EQ(a.tileShape, TileShape::circle);
    EXPECT_EQ(a.displayMode, TileDisplayMode::wordOnly);

    // The same five columns with names that do not match. "Recorded" differs from the known name
    // only in its first letter and still gives tts.
    Tile unknown = storedTileRow();
    unknown.imageSource = "flickr";
    unknown.soundSource = "Recorded";
    unknown.tileAction = "teleport";
    unknown.tileShape = "star";
    // An empty text is a stored value and not NULL, so it does take the fallback.
    unknown.displayMode = "";
    const TileEntity b = TileMapper::toEntity(unknown);
    EXPECT_EQ(b.imageSource, ImageSource::arasaac);
    EXPECT_EQ(b.soundSource, SoundSource::tts);
    EXPECT_EQ(b.tileAction, TileAction::addWord);
    EXPECT_EQ(b.tileShape, TileShape::rounded);
    EXPECT_EQ(b.displayMode, TileDisplayMode::pictureAndWord);

    // NULL means "use the board's": it must not turn into the fallback.
    const TileEntity c = TileMapper::toEntity(storedTileRow());
    EXPECT_FALSE(c.tileShape);
    EXPECT_FALSE(c.displayMode);
}

TileEntity unusualTile()
{
    // The values are picked to expose swaps: column 3 with row 2, column span 2 with row span 3,
    // kivoruId 1234 with arasaacId 5678. The Hebrew texts, one with vowel marks, have to survive
    // storage unchanged too. New fields need a value here to be covered by the round trip.
    return TileEntity{
        .id = "t-7",
        .boardId = "b-3",
        .wordHebrew = "כלב",
        .wordCategory = WordCategory::emotion,
        .imageSource = ImageSource::custom,
        .imagePath = "/pictures/dog.png",
        .kivoruId = 1234,
        .conceptId = "c-dog",
        .imagePinned = true,
        .arasaacId = 5678,
        .source = "ai",
        .soundSource = SoundSource::custom,
        .soundPath = "woof",
        .backgroundColor = "#102030",
        .textColor = "#405060",
        .borderColor = "#708090",
        .borderWidth = 2.5,
        .tileShape = TileShape::folder,
        .tileAction = TileAction::openUrl,
        .navigationBoardId = "b-4",
        .actionTarget = "https://example.org",
        .textScale = 1.5,
        .imageScale = 0.5,
        .displayMode = TileDisplayMode::pictureOnly,
        .speakOnNavigate = true,
        .isAnchored = true,
        .isCorePack = true,
        .isDynamicRow = true,
        .nikudText = "כֶּלֶב",
        .animationPlayMode = "loop",
        .animationLineMode = "line",
        .animationShowBackground = false,
        .gridColumn = 3,
        .gridRow = 2,
        .gridColumnSpan = 2,
        .gridRowSpan = 3,
        .sortOrder = 11,
        .createdAt = atSecond(1'600'000'000),
        .updatedAt = atSecond(1'600'000'300),
        .deletedAt = atSecond(1'600'000'600),
    };
}

TEST(TileEntityMapper, RecordHoldsEveryColumnAndAbsentOptionalsAsNull)
{
    EXPECT_TRUE(test::everyMemberPresent(TileEntityMapper::toCompanion(unusualTile())));

    const TilesCompanion sparse = TileEntityMapper::toCompanion(
        TileEntity{.id = "t", .boardId = "b", .wordHebrew = "w", .createdAt = atSecond(1), .updatedAt = atSecond(1)});
    // The members must be present even for a nearly empty tile; the next checks show that the
    // optional ones then hold null, so kivoruId is null and not 0.
    EXPECT_TRUE(test::everyMemberPresent(sparse));
    EXPECT_FALSE(sparse.tileShape.value());
    EXPECT_FALSE(sparse.displayMode.value());
    EXPECT_FALSE(sparse.kivoruId.value());
    // A field that is not optional has no null form: the default category is written by its name.
    EXPECT_EQ(sparse.wordCategory.value(), "functionWord");
}

TEST(TileEntityMapper, StoredAndReadBackGivesTheSameTile)
{
    const TileEntity original = unusualTile();
    const Tile row = test::storeAndReadBack<TilesTable>(TileEntityMapper::toCompanion(original));
    // Looks at the stored names themselves, which the comparison of the two entities would not
    // show.
    EXPECT_EQ(row.wordCategory, "emotion");
    EXPECT_EQ(row.tileShape, "folder");
    EXPECT_EQ(TileMapper::toEntity(row).toJson(), original.toJson());

    // Absent shape and display mode survive the trip as absent.
    TileEntity plain = original.copyWith({.tileShape = std::nullopt, .displayMode = std::nullopt});
    // The original has the shape folder and the mode pictureOnly. Naming a field with std::nullopt
    // in copyWith therefore has to clear it; if that were taken as "keep the old value", the two
    // checks below would fail.
    const TileEntity back =
        TileMapper::toEntity(test::storeAndReadBack<TilesTable>(TileEntityMapper::toCompanion(plain)));
    EXPECT_FALSE(back.tileShape);
    EXPECT_FALSE(back.displayMode);
    EXPECT_EQ(back.toJson(), plain.toJson());
}

} // namespace
} // namespace kivoru
