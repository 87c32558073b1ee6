/*
 * Checks how the user settings are read from and written to their single-row form. Reading is
 * forgiving: unknown names, numbers out of range and damaged JSON maps are replaced by usable
 * values, and the tests pin down which ones. Writing must fill every column, including the older
 * pictogramSet beside activeImagePackId. The round trips at the end send an entity through an
 * in-memory table and show which values come back as they were and which are normalised.
 */
#include "data/models/user_settings_mapper.h"

#include "data/services/debug_log_service.h"
#include "row_round_trip.h"
#include "support/seconds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace kivoru {
namespace {

using test::atSecond;

// A row as the store gives it for a record inserted with its defaults.
UserSettingsTableData storedSettingsRow()
{
    // The two pack columns disagree here, "arasaac" in pictogramSet and "kivoru" in
    // activeImagePackId, so a test that sets just one of them has to mind the other.
    return UserSettingsTableData{
        .id = "s1",
        .defaultTtsSpeed = 0.4,
        .defaultGridColumns = 4,
        .defaultGridRows = 4,
        .userGender = "doNotMention",
        .readingLineButtonScale = 1.0,
        .pictogramSet = "arasaac",
        .activeImagePackId = "kivoru",
        .preferredImageStyle = "realistic",
        .pictogramScale = 1.0,
        .tileSpacingScale = 1.0,
        .tileStyle = "kivoru",
        .createdAt = atSecond(1'700'000'000),
        .updatedAt = atSecond(1'700'000'000),
    };
}

// Flattens a map into pairs in its own iteration order. Comparing the results therefore checks the
// order of the entries as well as their content.
std::vector<std::pair<std::string, std::string>> entries(const StringMap &map)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto &[key, value] : map)
        out.emplace_back(key.toStdString(), value.toStdString());
    return out;
}

TEST(UserSettingsDataMapper, PackIdFallsBackToTheLegacyPictogramSet)
{
    // A pack id that is set wins whatever the older column says. Only when it is NULL does
    // pictogramSet decide, and then just the exact text "arasaac" selects that pack; "ARASAAC"
    // gives "kivoru".
    const struct {
        std::optional<QString> activeImagePackId;
        QString pictogramSet;
        const char *expected;
    } cases[] = {
        {std::nullopt, "arasaac", "arasaac"},      {std::nullopt, "kivoru", "kivoru"},
        {std::nullopt, "ARASAAC", "kivoru"},       {std::nullopt, "", "kivoru"},
        {"custom-pack", "arasaac", "custom-pack"}, {"kivoru", "arasaac", "kivoru"},
    };
    for (const auto &c : cases) {
        UserSettingsTableData row = storedSettingsRow();
        // Both columns are set in each case, so the defaults of the base row play no part.
        row.activeImagePackId = c.activeImagePackId;
        row.pictogramSet = c.pictogramSet;
        EXPECT_EQ(UserSettingsDataMapper::toEntity(row).activeImagePackId, QLatin1String(c.expected))
            << c.activeImagePackId.value_or("NULL").toStdString() << " / " << c.pictogramSet.toStdString();
    }
}

TEST(UserSettingsDataMapper, NamesAndCodesTakeTheirFallbacks)
{
    // Codes are compared exactly: "EN" is as unknown as "fr", and both give Hebrew, as does NULL.
    const struct {
        std::optional<QString> language;
        AppLanguage expected;
    } languages[] = {{"he", AppLanguage::he},         {"ar", AppLanguage::ar}, {"en", AppLanguage::en},
                     {std::nullopt, AppLanguage::he}, {"fr", AppLanguage::he}, {"EN", AppLanguage::he}};
    for (const auto &c : languages) {
        UserSettingsTableData row = storedSettingsRow();
        row.appLanguage = c.language;
        EXPECT_EQ(UserSettingsDataMapper::toEntity(row).appLanguage, c.expected)
            << c.language.value_or("NULL").toStdString();
    }

    // Three independent columns share a case to keep the table short. The image style remains a
    // text in the entity while the other two become enumerations, hence the different types of the
    // expected values.
    const struct {
        const char *gender, *style, *tileStyle;
        UserGender expectedGender;
        const char *expectedStyle;
        TileStyle expectedTileStyle;
    } names[] = {
        {"female", "stick", "simple", UserGender::female, "stick", TileStyle::simple},
        {"male", "realistic", "kivoru", UserGender::male, "realistic", TileStyle::kivoru},
        {"Female", "Stick", "plain", UserGender::doNotMention, "realistic", TileStyle::kivoru},
        {"", "cartoon", "", UserGender::doNotMention, "realistic", TileStyle::kivoru},
    };
    for (const auto &c : names) {
        UserSettingsTableData row = storedSettingsRow();
        row.userGender = c.gender;
        row.preferredImageStyle = c.style;
        row.tileStyle = c.tileStyle;
        const UserSettings s = UserSettingsDataMapper::toEntity(row);
        EXPECT_EQ(s.userGender, c.expectedGender) << c.gender;
        EXPECT_EQ(s.preferredImageStyle, QLatin1String(c.expectedStyle)) << c.style;
        EXPECT_EQ(s.tileStyle, c.expectedTileStyle) << c.tileStyle;
    }
}

TEST(UserSettingsDataMapper, TileSpacingIsClampedAndNonFiniteGivesOne)
{
    // Finite values are limited to the range 0 to 6: 7.5 becomes 6 and -1 becomes 0. Values that
    // are not finite are not clamped but replaced by 1, so infinity gives 1 and not 6. For that
    // the test for finiteness has to come before the clamping.
    const struct {
        double stored;
        double expected;
    } cases[] = {
        {7.5, 6.0},
        {6.0, 6.0},
        {-1.0, 0.0},
        {0.0, 0.0},
        {2.25, 2.25},
        {std::numeric_limits<double>::quiet_NaN(), 1.0},
        {std::numeric_limits<double>::infinity(), 1.0},
        {-std::numeric_limits<double>::infinity(), 1.0},
    };
    for (const auto &c : cases) {
        UserSettingsTableData row = storedSettingsRow();
        row.tileSpacingScale = c.stored;
        // Exact comparison works because the expected numbers are all represented exactly in a
        // double.
        EXPECT_EQ(UserSettingsDataMapper::toEntity(row).tileSpacingScale, c.expected) << c.stored;
    }
}

TEST(UserSettingsDataMapper, PackConsentsDecodeMembersAsTextAndFailSoftly)
{
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // NULL, broken JSON and valid JSON that is not an object all give an empty map. Within an
    // object, members that are not texts are turned into text: 3 gives "3", 2.0 keeps its fraction
    // as "2.0", and null gives the word "null". The members keep the order of the source, so
    // "zeta" stays ahead of "alpha".
    const struct {
        std::optional<QString> stored;
        Entries expected;
    } cases[] = {
        {std::nullopt, {}},
        {"", {}},
        {"not json", {}},
        {"{\"a\": ", {}},
        {"[\"a\", \"b\"]", {}},
        {"\"text\"", {}},
        {"{}", {}},
        {R"({"zeta":"2024-05-01","alpha":"yes"})", {{"zeta", "2024-05-01"}, {"alpha", "yes"}}},
        {R"({"n":3,"r":1.5,"w":2.0,"t":true,"f":false,"z":null})",
         {{"n", "3"}, {"r", "1.5"}, {"w", "2.0"}, {"t", "true"}, {"f", "false"}, {"z", "null"}}},
    };
    for (const auto &c : cases) {
        UserSettingsTableData row = storedSettingsRow();
        row.imagePackConsentsJson = c.stored;
        EXPECT_EQ(entries(UserSettingsDataMapper::toEntity(row).imagePackConsents), c.expected)
            << c.stored.value_or("NULL").toStdString();
    }
}

// A damaged stored map is logged, without its content (the parser's message would quote it).
TEST(UserSettingsDataMapper, DamagedPackConsentsAreLoggedWithoutTheirText)
{
    // One sample is no JSON at all, the other is an object cut short. Both contain "xyz", which
    // serves as the marker to search for in the log message.
    for (const char *stored : {"consent-xyz", "{\"pack-xyz\": "}) {
        // The log is shared by the whole process, so it is emptied before each read; the single
        // entry expected below can then only come from this one.
        DebugLogService::shared().clear();
        UserSettingsTableData row = storedSettingsRow();
        row.imagePackConsentsJson = QString::fromLatin1(stored);
        EXPECT_TRUE(UserSettingsDataMapper::toEntity(row).imagePackConsents.empty()) << stored;
        // Within the loop this variable hides the entries() helper defined above.
        const QList<DebugLogEntry> entries = DebugLogService::shared().entries();
        ASSERT_EQ(entries.size(), 1) << stored;
        EXPECT_EQ(entries.front().level, QStringLiteral("warn"));
        EXPECT_TRUE(entries.front().message.startsWith(QStringLiteral("[Settings] a stored map is damaged")))
            << entries.front().message.toStdString();
        EXPECT_FALSE(entries.front().message.contains(QStringLiteral("xyz"))) << entries.front().message.toStdString();
    }
}

TEST(UserSettingsDataMapper, MalformedCategoryColoursGiveAnEmptyMap)
{
    // One unusable member is enough to give up the whole map: in the last sample the JSON is
    // valid, but the colours of "noun" are a number.
    for (const char *stored : {"", "{", "[1,2]", "{\"noun\": 5}"}) {
        UserSettingsTableData row = storedSettingsRow();
        row.categoryColorsJson = QString::fromLatin1(stored);
        EXPECT_TRUE(UserSettingsDataMapper::toEntity(row).categoryColors.empty()) << stored;
    }
    // The counterpart with a well-formed map. Without it, a decoder that returned an empty map for
    // any input would pass the loop above.
    UserSettingsTableData row = storedSettingsRow();
    row.categoryColorsJson = R"({"verb":{"bg":"#111111","border":"#222222","text":"#333333"}})";
    const CategoryColorMap colors = UserSettingsDataMapper::toEntity(row).categoryColors;
    // Stops the test if the map is empty, since the next line dereferences the result of find().
    ASSERT_EQ(colors.size(), 1u);
    EXPECT_EQ(colors.find(WordCategory::verb)->border, "#222222");
}

UserSettings unusualSettings()
{
    // Style "stick" and spacing 3.5 are values that reading leaves alone, which the full round
    // trip depends on. Both maps are listed out of alphabetical order, "pack-b" before "pack-a"
    // and verb before noun, so sorting on the way would show in the consents. Numbers such as 0.7
    // and 1.2 have no exact binary form and are compared exactly later, so they must be stored at
    // full precision.
    return UserSettings{
        .id = "s-9",
        .appTheme = "dark",
        .defaultTtsVoice = "voice-2",
        .defaultTtsSpeed = 0.7,
        .defaultGridColumns = 6,
        .defaultGridRows = 5,
        .userName = "Dana",
        .userGender = UserGender::female,
        .userDescription = "likes music",
        .readingLineButtonScale = 1.5,
        .preventConsecutiveDuplicates = true,
        .activeImagePackId = "arasaac",
        .preferredImageStyle = "stick",
        .kivoruFallbackToArasaac = true,
        .imagePackConsents = {{"pack-b", "2024-01-01"}, {"pack-a", "yes"}},
        .pictogramScale = 1.2,
        .tileSpacingScale = 3.5,
        .localOnlyDevice = true,
        .tileStyle = TileStyle::simple,
        .highContrastMode = true,
        .adultMode = true,
        .accessibleImages = true,
        .appLanguage = AppLanguage::ar,
        .defaultBoardId = "b-1",
        .categoryColors = {{WordCategory::verb, {"#111111", "#222222", "#333333"}},
                           {WordCategory::noun, {"#444444", "#555555", "#666666"}}},
        .createdAt = atSecond(1'600'000'000),
        .updatedAt = atSecond(1'600'000'100),
    };
}

TEST(UserSettingsEntityMapper, RecordHoldsEveryColumnWithThePackInBoth)
{
    const UserSettingsTableCompanion record = UserSettingsEntityMapper::toCompanion(unusualSettings());
    EXPECT_TRUE(test::everyMemberPresent(record));
    // One field of the entity fills two columns: pictogramSet gets the same pack id, in line with
    // the fallback that reading uses when activeImagePackId is NULL.
    EXPECT_EQ(record.pictogramSet.value(), "arasaac");
    EXPECT_EQ(record.activeImagePackId.value(), "arasaac");
    EXPECT_EQ(record.appLanguage.value(), "ar");
    EXPECT_EQ(record.userGender.value(), "female");
    EXPECT_EQ(record.tileStyle.value(), "simple");
    // The text is compared literally, which fixes the compact form without spaces and the order of
    // the entries.
    EXPECT_EQ(record.imagePackConsentsJson.value(), R"({"pack-b":"2024-01-01","pack-a":"yes"})");
    // The expected text comes from the encoder itself, so this shows that the record uses it and
    // says nothing about the format it produces.
    EXPECT_EQ(record.categoryColorsJson.value(), encodeCategoryColors(unusualSettings().categoryColors));
}

TEST(UserSettingsEntityMapper, EmptyMapsAreWrittenAsNull)
{
    // A new record starts with both maps empty. They are written as null and not as an empty JSON
    // object, yet the columns still count as present.
    const UserSettings plain = UserSettings::newRecord(AppLanguage::he);
    const UserSettingsTableCompanion record = UserSettingsEntityMapper::toCompanion(plain);
    EXPECT_TRUE(test::everyMemberPresent(record));
    EXPECT_FALSE(record.imagePackConsentsJson.value());
    EXPECT_FALSE(record.categoryColorsJson.value());
    EXPECT_EQ(record.pictogramSet.value(), "kivoru");
}

TEST(UserSettingsEntityMapper, StoredAndReadBackKeepsEveryField)
{
    // Everything used here has to be a value that reading accepts unchanged; the test after this
    // one covers those that are replaced.
    const UserSettings in = unusualSettings();
    const UserSettings out = UserSettingsDataMapper::toEntity(
        test::storeAndReadBack<UserSettingsTableTable>(UserSettingsEntityMapper::toCompanion(in)));

    // The fields are compared one at a time, so a failure names the field. A new settings field
    // needs a line here as well as a value in unusualSettings().
    EXPECT_EQ(out.id, in.id);
    EXPECT_EQ(out.appTheme, in.appTheme);
    EXPECT_EQ(out.defaultTtsVoice, in.defaultTtsVoice);
    EXPECT_EQ(out.defaultTtsSpeed, in.defaultTtsSpeed);
    EXPECT_EQ(out.defaultGridColumns, in.defaultGridColumns);
    EXPECT_EQ(out.defaultGridRows, in.defaultGridRows);
    EXPECT_EQ(out.userName, in.userName);
    EXPECT_EQ(out.userGender, in.userGender);
    EXPECT_EQ(out.userDescription, in.userDescription);
    EXPECT_EQ(out.readingLineButtonScale, in.readingLineButtonScale);
    EXPECT_EQ(out.preventConsecutiveDuplicates, in.preventConsecutiveDuplicates);
    EXPECT_EQ(out.activeImagePackId, in.activeImagePackId);
    EXPECT_EQ(out.preferredImageStyle, in.preferredImageStyle);
    EXPECT_EQ(out.kivoruFallbackToArasaac, in.kivoruFallbackToArasaac);
    // The consents are compared as lists of pairs, so their order has to survive storage too.
    EXPECT_EQ(entries(out.imagePackConsents), entries(in.imagePackConsents));
    EXPECT_EQ(out.pictogramScale, in.pictogramScale);
    EXPECT_EQ(out.tileSpacingScale, in.tileSpacingScale);
    EXPECT_EQ(out.localOnlyDevice, in.localOnlyDevice);
    EXPECT_EQ(out.tileStyle, in.tileStyle);
    EXPECT_EQ(out.highContrastMode, in.highContrastMode);
    EXPECT_EQ(out.adultMode, in.adultMode);
    EXPECT_EQ(out.accessibleImages, in.accessibleImages);
    EXPECT_EQ(out.appLanguage, in.appLanguage);
    EXPECT_EQ(out.defaultBoardId, in.defaultBoardId);
    // Colour maps are compared through their encoded text, which brings all colours of each
    // category into one check.
    EXPECT_EQ(encodeCategoryColors(out.categoryColors), encodeCategoryColors(in.categoryColors));
    EXPECT_EQ(out.createdAt, in.createdAt);
    EXPECT_EQ(out.updatedAt, in.updatedAt);
}

TEST(UserSettingsEntityMapper, StoredAndReadBackNormalisesStyleAndSpacing)
{
    // Both values are changed by the trip: "sketch" is not a known style and gives "realistic",
    // and 9.0 lies above the upper limit and becomes 6.0. Only the result after reading is checked
    // here, not what the table holds in between.
    const UserSettings in = unusualSettings().copyWith({.preferredImageStyle = "sketch", .tileSpacingScale = 9.0});
    const UserSettings out = UserSettingsDataMapper::toEntity(
        test::storeAndReadBack<UserSettingsTableTable>(UserSettingsEntityMapper::toCompanion(in)));
    EXPECT_EQ(out.preferredImageStyle, "realistic");
    EXPECT_EQ(out.tileSpacingScale, 6.0);
}

} // namespace
} // namespace kivoru
