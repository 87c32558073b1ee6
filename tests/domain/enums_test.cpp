#include "domain/enums.h"

#include "domain/word_category_names.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

std::optional<QString> text(const char *s)
{
    if (!s)
        return std::nullopt;
    return QString::fromUtf8(s);
}

TEST(EnumNames, StoredNamesAndTextForm)
{
    EXPECT_EQ(enumName(TileAction::navigateAndReturn), "navigateAndReturn");
    EXPECT_EQ(enumName(WordCategory::functionWord), "functionWord");
    EXPECT_EQ(enumName(ImageSource::aiGenerated), "aiGenerated");
    EXPECT_EQ(enumText(TileAction::navigate), "TileAction.navigate");
    EXPECT_EQ(enumText(ReadingLineDisplayMode::pictureOnly), "ReadingLineDisplayMode.pictureOnly");
    EXPECT_EQ(enumToJson(TileShape::ellipse), Json("ellipse"));
}

// Every value's name reads back as the value, so the names table and the enum agree.
template <typename E> void expectNamesRoundTrip()
{
    for (std::size_t i = 0; i < enumCount<E>(); ++i) {
        const E value = enumAt<E>(i);
        EXPECT_EQ(enumFromName<E>(enumName(value)), value) << enumText(value).toStdString();
        EXPECT_EQ(enumPosition(value), static_cast<int>(i));
    }
}

TEST(EnumNames, EveryNameReadsBackAsItsValue)
{
    expectNamesRoundTrip<WordCategory>();
    expectNamesRoundTrip<TileShape>();
    expectNamesRoundTrip<TileAction>();
    expectNamesRoundTrip<SoundSource>();
    expectNamesRoundTrip<ImageSource>();
    expectNamesRoundTrip<ReadingLinePosition>();
    expectNamesRoundTrip<ReadingLineDisplayMode>();
    expectNamesRoundTrip<TileDisplayMode>();
    expectNamesRoundTrip<UserGender>();
    expectNamesRoundTrip<PictogramSet>();
    expectNamesRoundTrip<AppLanguage>();
    expectNamesRoundTrip<BoardSyncMode>();
    expectNamesRoundTrip<TileStyle>();
    expectNamesRoundTrip<TextScript>();
}

TEST(EnumNames, PositionsAreStable)
{
    EXPECT_EQ(enumCount<WordCategory>(), 18u);
    EXPECT_EQ(enumPosition(WordCategory::candy), 17);
    EXPECT_EQ(enumCount<TileAction>(), 26u);
    EXPECT_EQ(enumPosition(TileAction::goToHomeScreen), 25);
    EXPECT_EQ(enumPosition(TileAction::confetti), 12);
    EXPECT_EQ(enumPosition(TileAction::revealTimer), 21);
    EXPECT_EQ(enumPosition(TileAction::goHome), 8);
    EXPECT_EQ(enumPosition(AppLanguage::en), 2);
    EXPECT_EQ(enumPosition(TextScript::latinOrOther), 2);
}

TEST(EnumLookup, UnrecognisedNamesTakeTheFallback)
{
    EXPECT_EQ(boardSyncModeFromName(text("localOnly")), BoardSyncMode::localOnly);
    EXPECT_EQ(boardSyncModeFromName(text("LocalOnly")), BoardSyncMode::synced);
    EXPECT_EQ(boardSyncModeFromName(std::nullopt), BoardSyncMode::synced);
    EXPECT_EQ(tileStyleFromName(std::nullopt), TileStyle::kivoru);
    EXPECT_EQ(tileStyleFromName(text("simple")), TileStyle::simple);
    EXPECT_EQ(tileStyleFromName(text("simple ")), TileStyle::kivoru);
    EXPECT_EQ(enumFromName<TileShape>(text("")), TileShape::rounded);
    EXPECT_EQ(enumFromName<TileAction>(text("navigat")), TileAction::addWord);
    EXPECT_EQ(enumFromName<SoundSource>(text("Recorded")), SoundSource::tts);
    EXPECT_EQ(enumFromName<ImageSource>(text("photo")), ImageSource::arasaac);
    EXPECT_EQ(enumFromName<ReadingLinePosition>(text("middle")), ReadingLinePosition::top);
    EXPECT_EQ(enumFromName<TileDisplayMode>(text("none")), TileDisplayMode::pictureAndWord);
    EXPECT_EQ(enumFromName<UserGender>(text("other")), UserGender::doNotMention);
}

TEST(EnumLookup, JsonValuesThatAreNotTextTakeTheFallback)
{
    const Json values = Json::array({nullptr, 1, true, Json::object(), Json::array({"square"})});
    for (const Json &v : values)
        EXPECT_EQ(enumFromJson<TileShape>(&v), TileShape::rounded) << v.dump();
    EXPECT_EQ(enumFromJson<TileShape>(nullptr), TileShape::rounded);
    const Json square = "square";
    EXPECT_EQ(enumFromJson<TileShape>(&square), TileShape::square);
}

TEST(EnumLookup, AppLanguageCodes)
{
    const struct {
        const char *code;
        AppLanguage expected;
    } cases[] = {
        {"he", AppLanguage::he}, {"ar", AppLanguage::ar}, {"en", AppLanguage::en},    {"EN", AppLanguage::he},
        {"fr", AppLanguage::he}, {"", AppLanguage::he},   {nullptr, AppLanguage::he},
    };
    for (const auto &c : cases)
        EXPECT_EQ(appLanguageFromCode(text(c.code)), c.expected) << (c.code ? c.code : "<absent>");
    EXPECT_EQ(appLanguageCode(AppLanguage::ar), "ar");
}

struct WordCategoryCase {
    const char *raw;
    WordCategory fallback;
    WordCategory expected;
};

class ParseWordCategory : public testing::TestWithParam<WordCategoryCase> {};

TEST_P(ParseWordCategory, Reads)
{
    const auto &c = GetParam();
    EXPECT_EQ(parseWordCategory(text(c.raw), c.fallback), c.expected)
        << (c.raw ? c.raw : "<absent>") << " fallback " << enumText(c.fallback).toStdString();
}

constexpr auto fw = WordCategory::functionWord;
using test::noun;

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseWordCategory,
    testing::Values(WordCategoryCase{nullptr, fw, fw}, WordCategoryCase{nullptr, noun, noun},
                    WordCategoryCase{"verb", fw, WordCategory::verb}, WordCategoryCase{"Noun", fw, WordCategory::noun},
                    WordCategoryCase{"functionword", noun, fw}, WordCategoryCase{"CANDY", fw, WordCategory::candy},
                    WordCategoryCase{"Descriptor", fw, WordCategory::adjective},
                    WordCategoryCase{"descriptor", noun, WordCategory::adjective},
                    WordCategoryCase{"QUESTION", noun, fw}, WordCategoryCase{"social", noun, fw},
                    WordCategoryCase{"Misc", noun, fw}, WordCategoryCase{"verbs", noun, noun},
                    WordCategoryCase{" verb", WordCategory::red, WordCategory::red}, WordCategoryCase{"", noun, noun}));

TEST(EffectiveSoundSource, RecordedOrCustomWithoutPathIsSpoken)
{
    const struct {
        SoundSource source;
        const char *path;
        SoundSource expected;
    } cases[] = {
        {SoundSource::recorded, "media/a.m4a", SoundSource::recorded},
        {SoundSource::recorded, "", SoundSource::tts},
        {SoundSource::recorded, nullptr, SoundSource::tts},
        {SoundSource::custom, "hello", SoundSource::custom},
        {SoundSource::custom, "", SoundSource::tts},
        {SoundSource::tts, "media/a.m4a", SoundSource::tts},
    };
    for (const auto &c : cases)
        EXPECT_EQ(effectiveSoundSource(c.source, text(c.path)), c.expected)
            << enumText(c.source).toStdString() << " " << (c.path ? c.path : "<absent>");
}

} // namespace
} // namespace kivoru
