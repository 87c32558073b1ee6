/*
 * Checks how a tile is written to JSON, read back, copied with changes and compared. Two builders
 * supply the tiles: minimalTile leaves optional fields unset to show nulls, and fullTile fills
 * them so that a lost field shows up. patched turns a valid JSON form into an unusual or broken
 * one, which the reader must either map to a fallback or refuse with an exception. The equality
 * test ties the comparison operator to the JSON form, so a new stored field needs a row there.
 */
#include "domain/tile_entity.h"

#include "domain/entity_json_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace kivoru {
namespace {

using test::keysOf;
using test::kMissing;
using test::local;

// Lists the keys in the order they are written. The tests compare vectors, so a key out of place
// fails as well as one that is missing. actionTarget is included, though it appears only on tiles
// that have one.
const std::vector<std::string> kKeysWithTarget = {"id",
                                                  "boardId",
                                                  "wordHebrew",
                                                  "wordCategory",
                                                  "imageSource",
                                                  "imagePath",
                                                  "kivoruId",
                                                  "conceptId",
                                                  "imagePinned",
                                                  "arasaacId",
                                                  "source",
                                                  "soundSource",
                                                  "soundPath",
                                                  "backgroundColor",
                                                  "textColor",
                                                  "borderColor",
                                                  "borderWidth",
                                                  "tileShape",
                                                  "tileAction",
                                                  "navigationBoardId",
                                                  "actionTarget",
                                                  "textScale",
                                                  "imageScale",
                                                  "displayMode",
                                                  "speakOnNavigate",
                                                  "isAnchored",
                                                  "isCorePack",
                                                  "isDynamicRow",
                                                  "nikudText",
                                                  "animationPlayMode",
                                                  "animationLineMode",
                                                  "animationShowBackground",
                                                  "gridColumn",
                                                  "gridRow",
                                                  "gridColumnSpan",
                                                  "gridRowSpan",
                                                  "sortOrder",
                                                  "createdAt",
                                                  "updatedAt",
                                                  "deletedAt"};

TileEntity minimalTile()
{
    // Optional fields stay unset, so the JSON form holds null for them. The last argument, 500, is
    // in microseconds: updatedAt is written as 2025-05-01T12:00:01.000500.
    return TileEntity{.id = "t1",
                      .boardId = "b1",
                      .wordHebrew = "מים",
                      .wordCategory = WordCategory::noun,
                      .createdAt = local(2025, 5, 1, 12, 0),
                      .updatedAt = local(2025, 5, 1, 12, 0, 1, 500)};
}

TileEntity fullTile()
{
    // Every key of the JSON form gets a value here, and the values differ from the defaults
    // checked below, so a field dropped on the way shows up. createdAt is local time and updatedAt
    // is UTC, which lets the round trip check both kinds.
    return TileEntity{
        .id = "t2",
        .boardId = "b1",
        .wordHebrew = "שלום",
        .wordCategory = WordCategory::candy,
        .imageSource = ImageSource::aiGenerated,
        .imagePath = "media/x.png",
        .kivoruId = 1200,
        .conceptId = "c-77",
        .imagePinned = true,
        .arasaacId = 2345,
        .source = "ai",
        .soundSource = SoundSource::recorded,
        .soundPath = "media/s.m4a",
        .backgroundColor = "#111111",
        .textColor = "#222222",
        .borderColor = "#333333",
        .borderWidth = 2.0,
        .tileShape = TileShape::ellipse,
        .tileAction = TileAction::openUrl,
        .navigationBoardId = "b9",
        .actionTarget = "https://example.org",
        .textScale = 1.5,
        .imageScale = 0.75,
        .displayMode = TileDisplayMode::wordOnly,
        .speakOnNavigate = true,
        .isAnchored = true,
        .isCorePack = true,
        .isDynamicRow = true,
        .nikudText = "שָׁלוֹם",
        .animationPlayMode = "loop",
        .animationLineMode = "static",
        .animationShowBackground = false,
        .gridColumn = 3,
        .gridRow = 2,
        .gridColumnSpan = 2,
        .gridRowSpan = 3,
        .sortOrder = 9,
        .createdAt = local(2025, 5, 1, 12, 0),
        .updatedAt = DateTime::fromSecondsSinceEpoch(1'750'000'000, DateTime::Kind::Utc),
        .deletedAt = local(2025, 6, 1, 0, 0),
    };
}

// Applies a patch to a tile's JSON form: a discarded value removes the key.
Json patched(Json base, const Json &patch)
{
    // base is a copy, so the caller's form stays as it was. A null in the patch is stored as null
    // and only a discarded value removes the key, which lets a row tell an absent key from a null
    // one.
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (it->is_discarded())
            base.erase(it.key());
        else
            base[it.key()] = *it;
    }
    return base;
}

TEST(TileEntityJson, ActionTargetIsWrittenOnlyWhenPresent)
{
    const Json without = minimalTile().toJson();
    std::vector<std::string> keysWithout = kKeysWithTarget;
    std::erase(keysWithout, "actionTarget");
    EXPECT_EQ(keysOf(without), keysWithout);

    const Json with = minimalTile().copyWith({.actionTarget = "com.example.app"}).toJson();
    EXPECT_EQ(keysOf(with), kKeysWithTarget);
    EXPECT_EQ(with.at("actionTarget"), "com.example.app");

    // Unlike actionTarget, these optional fields keep their key and hold null when unset.
    for (const char *key : {"kivoruId", "conceptId", "soundPath", "borderWidth", "tileShape", "textScale",
                            "displayMode", "animationShowBackground", "deletedAt"})
        EXPECT_TRUE(without.at(key).is_null()) << key;
    EXPECT_EQ(without.at("wordCategory"), "noun");
    EXPECT_EQ(without.at("tileAction"), "addWord");
    EXPECT_EQ(without.at("updatedAt"), "2025-05-01T12:00:01.000500");
}

TEST(TileEntityJson, RoundTripKeepsEveryField)
{
    const Json written = fullTile().toJson();
    // The fraction must survive in the text: 2.0 is not shortened to 2.
    EXPECT_EQ(written.at("borderWidth").dump(), "2.0");
    EXPECT_EQ(written.at("updatedAt"), "2025-06-15T15:06:40.000Z");
    // Going through dump and parse tests the text itself, not just the value held in memory.
    const TileEntity read = TileEntity::fromJson(Json::parse(written.dump()));
    EXPECT_EQ(read.toJson(), written);
    // The trailing Z brings back a UTC time; createdAt has no suffix and comes back as local time.
    EXPECT_TRUE(read.updatedAt.isUtc());
    EXPECT_FALSE(read.createdAt.isUtc());
    EXPECT_EQ(read.tileShape, TileShape::ellipse);
    // The comparison demands a stored false; an absent value would fail it.
    EXPECT_EQ(read.animationShowBackground, false);
}

TEST(TileEntityJson, MinimalMapTakesDefaults)
{
    // The three texts and the two dates are enough for a valid tile. imagePath is null here and
    // must read as an empty text, not as a failure.
    const Json j = {{"id", "t"},
                    {"boardId", "b"},
                    {"wordHebrew", "w"},
                    {"createdAt", "2025-01-01T00:00:00"},
                    {"updatedAt", "2025-01-01T00:00:00"},
                    {"imagePath", nullptr}};
    const TileEntity t = TileEntity::fromJson(j);
    EXPECT_EQ(t.wordCategory, WordCategory::functionWord);
    EXPECT_EQ(t.imageSource, ImageSource::arasaac);
    EXPECT_EQ(t.imagePath, "");
    EXPECT_EQ(t.source, "unknown");
    EXPECT_EQ(t.soundSource, SoundSource::tts);
    EXPECT_EQ(t.tileAction, TileAction::addWord);
    EXPECT_FALSE(t.textScale || t.imageScale || t.borderWidth || t.tileShape || t.displayMode ||
                 t.animationShowBackground || t.kivoruId || t.deletedAt);
    EXPECT_EQ(t.gridColumn, 0);
    EXPECT_EQ(t.gridColumnSpan, 1);
    EXPECT_EQ(t.gridRowSpan, 1);
    EXPECT_FALSE(t.imagePinned || t.isCorePack || t.isAnchored);
}

// One unusual form of a tile: patch is applied to the minimal tile's JSON, check looks at the tile
// read from it, and what becomes the test's name.
struct LegacyCase {
    const char *what;
    Json patch;
    std::function<void(const TileEntity &)> check;
};

class TileEntityLegacyJson : public testing::TestWithParam<LegacyCase> {};

TEST_P(TileEntityLegacyJson, Reads)
{
    const auto &c = GetParam();
    GetParam().check(TileEntity::fromJson(patched(minimalTile().toJson(), c.patch)));
}

std::function<void(const TileEntity &)> action(TileAction expected)
{
    // expected is captured by value because the returned function runs after this call has ended.
    return [expected](const TileEntity &t) { EXPECT_EQ(t.tileAction, expected); };
}
std::function<void(const TileEntity &)> category(WordCategory expected)
{
    return [expected](const TileEntity &t) { EXPECT_EQ(t.wordCategory, expected); };
}
// Takes an optional because a null shape stays absent, while an unknown one becomes rounded.
std::function<void(const TileEntity &)> shape(std::optional<TileShape> expected)
{
    return [expected](const TileEntity &t) { EXPECT_EQ(t.tileShape, expected); };
}

// isCategory counts only when the tileAction key is absent, and then only as JSON true: the text
// "true" gives addWord. A null tileAction is still present, so it gives addWord even beside
// isCategory true. Action names must match in case, so "Navigate" falls back to addWord, while the
// category "Verb" is still read as verb. The category name "descriptor" is read as adjective. An
// unknown or numeric tileShape becomes rounded, and null leaves it unset.
INSTANTIATE_TEST_SUITE_P(
    Cases, TileEntityLegacyJson,
    testing::Values(
        LegacyCase{"isCategory true", {{"tileAction", kMissing}, {"isCategory", true}}, action(TileAction::navigate)},
        LegacyCase{"isCategory text", {{"tileAction", kMissing}, {"isCategory", "true"}}, action(TileAction::addWord)},
        LegacyCase{"isCategory false", {{"tileAction", kMissing}, {"isCategory", false}}, action(TileAction::addWord)},
        LegacyCase{"null action beats isCategory",
                   {{"tileAction", nullptr}, {"isCategory", true}},
                   action(TileAction::addWord)},
        LegacyCase{"action beats isCategory",
                   {{"tileAction", "navigateAndReturn"}, {"isCategory", false}},
                   action(TileAction::navigateAndReturn)},
        LegacyCase{"action wrong case", {{"tileAction", "Navigate"}}, action(TileAction::addWord)},
        LegacyCase{"descriptor", {{"wordCategory", "descriptor"}}, category(WordCategory::adjective)},
        LegacyCase{"capitalised", {{"wordCategory", "Verb"}}, category(WordCategory::verb)},
        LegacyCase{"no category", {{"wordCategory", kMissing}}, category(WordCategory::functionWord)},
        LegacyCase{"unknown category", {{"wordCategory", "place"}}, category(WordCategory::functionWord)},
        LegacyCase{"unknown shape", {{"tileShape", "hexagon"}}, shape(TileShape::rounded)},
        LegacyCase{"numeric shape", {{"tileShape", 2}}, shape(TileShape::rounded)},
        LegacyCase{"null shape", {{"tileShape", nullptr}}, shape(std::nullopt)},
        LegacyCase{"known shape", {{"tileShape", "folder"}}, shape(TileShape::folder)},
        LegacyCase{"unknown display mode",
                   {{"displayMode", "big"}},
                   [](const TileEntity &t) { EXPECT_EQ(t.displayMode, TileDisplayMode::pictureAndWord); }},
        LegacyCase{"unknown sound source",
                   {{"soundSource", "Recorded"}, {"soundPath", "x"}},
                   [](const TileEntity &t) { EXPECT_EQ(t.soundSource, SoundSource::tts); }},
        LegacyCase{"integral scale",
                   {{"textScale", 2}},
                   [](const TileEntity &t) {
                       // A whole number in the JSON is accepted for a floating-point field and is
                       // written back with a fraction.
                       EXPECT_EQ(t.textScale, 2.0);
                       EXPECT_EQ(t.toJson().at("textScale").dump(), "2.0");
                   }}),
    [](const auto &info) {
        // GoogleTest wants names made of ASCII letters, digits and underscores, unique within the
        // suite, so "isCategory true" becomes isCategory_true. Two rows whose text differs only in
        // punctuation would clash.
        std::string name = info.param.what;
        // The cast matters because isalnum is undefined for negative char values.
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

struct BadTileCase {
    const char *key;
    Json value;
    // True when the value is text that cannot be parsed as a date, which gives JsonFormatError; a
    // missing key or a wrong type gives JsonTypeError.
    bool formatError;
};

TEST(TileEntityJson, StrictReaderFailures)
{
    // Near matches are refused too: 1.0 is no integer for gridColumn, "1.0" is no number for
    // textScale and 0 is no boolean. 1LL << 33 is 8589934592, past the range of a 32-bit int. An
    // empty deletedAt counts as a bad date, not as an absent one, and wordCategory 3 is refused
    // although an unknown category name is not.
    const BadTileCase cases[] = {
        {"id", kMissing, false},        {"boardId", nullptr, false},      {"wordHebrew", 5, false},
        {"createdAt", kMissing, false}, {"updatedAt", "1.5.2025", true},  {"deletedAt", "", true},
        {"wordCategory", 3, false},     {"imagePath", false, false},      {"kivoruId", 1.5, false},
        {"arasaacId", "2345", false},   {"gridColumn", 1.0, false},       {"gridRowSpan", 1LL << 33, false},
        {"textScale", "1.0", false},    {"imagePinned", 0, false},        {"animationShowBackground", "yes", false},
        {"actionTarget", 7, false},     {"source", Json::array(), false},
    };
    const Json base = minimalTile().toJson();
    for (const auto &c : cases) {
        // A list with one name and value pair builds a JSON object, so each row spoils one key and
        // leaves base valid for the next.
        const Json j = patched(base, Json{{c.key, c.value}});
        if (c.formatError)
            EXPECT_THROW(TileEntity::fromJson(j), JsonFormatError) << c.key;
        else
            EXPECT_THROW(TileEntity::fromJson(j), JsonTypeError) << c.key << " " << c.value.dump();
    }
    EXPECT_THROW(TileEntity::fromJson(Json::array()), JsonTypeError);
}

TEST(TileEntityCopyWith, KeepsClearsAndSets)
{
    const TileEntity link = fullTile().copyWith({.tileAction = TileAction::navigate});

    // For a field that can be absent, std::nullopt clears it, while leaving the field out of the
    // braces keeps it, as with tileShape here.
    const TileEntity word = link.copyWith({.tileAction = TileAction::addWord, .navigationBoardId = std::nullopt});
    EXPECT_FALSE(word.navigationBoardId);
    EXPECT_EQ(word.tileAction, TileAction::addWord);
    EXPECT_EQ(word.tileShape, TileShape::ellipse);

    EXPECT_FALSE(link.copyWith({.tileShape = std::nullopt}).tileShape);
    EXPECT_EQ(link.copyWith({.tileShape = TileShape::square}).tileShape, TileShape::square);

    // For wordHebrew and gridColumn std::nullopt means keep, the opposite of its effect on
    // tileShape above.
    const TileEntity same = link.copyWith({.wordHebrew = std::nullopt, .gridColumn = std::nullopt});
    EXPECT_EQ(same.toJson(), link.toJson());

    // One call mixes three outcomes. kivoruId is cleared while arasaacId, not named, keeps 2345,
    // and a gridColumn of 0 is set as a real value, not taken as left out.
    const TileEntity moved = link.copyWith({.boardId = "b2",
                                            .kivoruId = std::nullopt,
                                            .animationShowBackground = true,
                                            .gridColumn = 0,
                                            .updatedAt = local(2030, 1, 1, 0, 0)});
    EXPECT_EQ(moved.boardId, "b2");
    EXPECT_FALSE(moved.kivoruId);
    EXPECT_EQ(moved.arasaacId, 2345);
    EXPECT_EQ(moved.animationShowBackground, true);
    EXPECT_EQ(moved.gridColumn, 0);
    EXPECT_EQ(moved.updatedAt, local(2030, 1, 1, 0, 0));
    // Fields without a parameter are always copied.
    EXPECT_EQ(moved.source, "ai");
    EXPECT_TRUE(moved.isCorePack);
    EXPECT_EQ(moved.sortOrder, 9);
    EXPECT_EQ(moved.deletedAt, link.deletedAt);
}

// Views compare tiles instead of serialising them, so equality must see every field the JSON
// form holds: each row changes one field and must make the tiles unequal, and together the rows
// must touch every key of the JSON form.
TEST(TileEntityEquality, EachStoredFieldMakesTilesUnequal)
{
    const TileEntity base = fullTile();
    // Two separate builds must be equal by value; if they were not, the inequalities below would
    // prove nothing.
    EXPECT_EQ(base, fullTile());
    struct Row {
        // Only labels failures; which key a row touched is worked out from the JSON.
        const char *field;
        std::function<void(TileEntity &)> change;
    };
    // Several changes are near misses: createdAt moves by one microsecond, borderWidth goes from
    // 2.0 to 2.5, and nikudText only shifts a vowel mark to the other side of a letter. reset
    // works as a change because fullTile gives those fields a value.
    const Row rows[] = {
        {"id", [](TileEntity &t) { t.id = "t3"; }},
        {"boardId", [](TileEntity &t) { t.boardId = "b2"; }},
        {"wordHebrew", [](TileEntity &t) { t.wordHebrew = "שלוםם"; }},
        {"wordCategory", [](TileEntity &t) { t.wordCategory = WordCategory::noun; }},
        {"imageSource", [](TileEntity &t) { t.imageSource = ImageSource::custom; }},
        {"imagePath", [](TileEntity &t) { t.imagePath = "media/y.png"; }},
        {"kivoruId", [](TileEntity &t) { t.kivoruId.reset(); }},
        {"conceptId", [](TileEntity &t) { t.conceptId = "c-78"; }},
        {"imagePinned", [](TileEntity &t) { t.imagePinned = false; }},
        {"arasaacId", [](TileEntity &t) { t.arasaacId = 2346; }},
        {"source", [](TileEntity &t) { t.source = "user"; }},
        {"soundSource", [](TileEntity &t) { t.soundSource = SoundSource::tts; }},
        {"soundPath", [](TileEntity &t) { t.soundPath.reset(); }},
        {"backgroundColor", [](TileEntity &t) { t.backgroundColor = "#111112"; }},
        {"textColor", [](TileEntity &t) { t.textColor = "#222223"; }},
        {"borderColor", [](TileEntity &t) { t.borderColor.reset(); }},
        {"borderWidth", [](TileEntity &t) { t.borderWidth = 2.5; }},
        {"tileShape", [](TileEntity &t) { t.tileShape = TileShape::circle; }},
        {"tileAction", [](TileEntity &t) { t.tileAction = TileAction::addWord; }},
        {"navigationBoardId", [](TileEntity &t) { t.navigationBoardId = "b10"; }},
        {"actionTarget", [](TileEntity &t) { t.actionTarget.reset(); }},
        {"textScale", [](TileEntity &t) { t.textScale = 1.25; }},
        {"imageScale", [](TileEntity &t) { t.imageScale.reset(); }},
        {"displayMode", [](TileEntity &t) { t.displayMode = TileDisplayMode::pictureOnly; }},
        {"speakOnNavigate", [](TileEntity &t) { t.speakOnNavigate = false; }},
        {"isAnchored", [](TileEntity &t) { t.isAnchored = false; }},
        {"isCorePack", [](TileEntity &t) { t.isCorePack = false; }},
        {"isDynamicRow", [](TileEntity &t) { t.isDynamicRow = false; }},
        {"nikudText", [](TileEntity &t) { t.nikudText = "שָׁלֹום"; }},
        {"animationPlayMode", [](TileEntity &t) { t.animationPlayMode = "once"; }},
        {"animationLineMode", [](TileEntity &t) { t.animationLineMode.reset(); }},
        {"animationShowBackground", [](TileEntity &t) { t.animationShowBackground = true; }},
        {"gridColumn", [](TileEntity &t) { t.gridColumn = 4; }},
        {"gridRow", [](TileEntity &t) { t.gridRow = 1; }},
        {"gridColumnSpan", [](TileEntity &t) { t.gridColumnSpan = 1; }},
        {"gridRowSpan", [](TileEntity &t) { t.gridRowSpan = 2; }},
        {"sortOrder", [](TileEntity &t) { t.sortOrder = 10; }},
        {"createdAt", [](TileEntity &t) { t.createdAt = local(2025, 5, 1, 12, 0, 0, 1); }},
        // The same instant, read as local time: the JSON form differs, so the tiles do.
        {"updatedAt",
         [](TileEntity &t) { t.updatedAt = DateTime::fromSecondsSinceEpoch(1'750'000'000, DateTime::Kind::Local); }},
        {"deletedAt", [](TileEntity &t) { t.deletedAt.reset(); }},
    };
    const Json baseJson = base.toJson();
    std::vector<std::string> touched;
    for (const Row &row : rows) {
        TileEntity changed = base;
        row.change(changed);
        EXPECT_FALSE(changed == base) << row.field;
        // Without this, a row could change something that the JSON form does not hold and still
        // pass the check above.
        EXPECT_NE(changed.toJson(), baseJson) << row.field << ": the row must change the stored form";
        const Json changedJson = changed.toJson();
        // contains comes first because clearing actionTarget drops its key, and at would throw on
        // a missing key. The base form holds every key, actionTarget included, so walking its keys
        // covers the whole form.
        for (auto it = baseJson.begin(); it != baseJson.end(); ++it)
            if (!changedJson.contains(it.key()) || changedJson.at(it.key()) != it.value())
                touched.push_back(it.key());
    }
    // unique removes only neighbouring duplicates, so the list has to be sorted first.
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    std::vector<std::string> everyKey = keysOf(baseJson);
    // keysOf gives the keys in written order, so this list is sorted too; a key that no row
    // changed then shows up as a difference.
    std::sort(everyKey.begin(), everyKey.end());
    EXPECT_EQ(touched, everyKey) << "every key of the JSON form has a row";
}

} // namespace
} // namespace kivoru
