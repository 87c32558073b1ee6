/*
 * Pins the behaviour of the user settings record: its defaults, copying with changes, and the
 * ordered map of category colours with its JSON form. The map is compared through describe(),
 * which turns it into lines, so a wrong order fails just like a wrong colour. The JSON tests go
 * both ways: writing is compared as exact text, while reading goes through a table of good,
 * damaged and older-looking inputs.
 */
#include "domain/user_settings.h"

#include "core/uuid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kivoru {
namespace {

// The defaults let a test vary the background alone; describe() then shows the same
// "/#000000/#2D3436" tail for such entries.
CategoryColorOverride colors(const char *bg, const char *border = "#000000", const char *text = "#2D3436")
{
    return CategoryColorOverride{.background = bg, .border = border, .text = text};
}

// The map as "category:bg/border/text" lines, for comparing order and content at once.
std::vector<std::string> describe(const CategoryColorMap &map)
{
    std::vector<std::string> out;
    // Lines come out in the map's own iteration order and are not sorted, which is what lets the
    // tests check positions.
    for (const auto &[category, c] : map)
        out.push_back(enumName(category).toStdString() + ":" + c.background.toStdString() + "/" +
                      c.border.toStdString() + "/" + c.text.toStdString());
    return out;
}

TEST(UserSettings, NewRecordHasFreshIdLanguageAndOneLocalNow)
{
    const UserSettings s = UserSettings::newRecord(AppLanguage::ar);
    EXPECT_TRUE(isUuidV4(s.id));
    // A second record made with the same language must still get another id.
    EXPECT_NE(s.id, UserSettings::newRecord(AppLanguage::ar).id);
    EXPECT_EQ(s.appLanguage, AppLanguage::ar);
    // Equality requires a single clock reading for both fields; two readings could differ by a
    // moment.
    EXPECT_EQ(s.createdAt, s.updatedAt);
    EXPECT_FALSE(s.createdAt.isUtc());
    EXPECT_EQ(s.defaultTtsSpeed, 0.4);
    EXPECT_EQ(s.activeImagePackId, "kivoru");
    EXPECT_EQ(s.preferredImageStyle, "realistic");
    EXPECT_EQ(s.userGender, UserGender::doNotMention);
    EXPECT_EQ(s.tileStyle, TileStyle::kivoru);
    // These are optionals, so the condition turns true as soon as one of them holds a value, even
    // an empty one.
    EXPECT_FALSE(s.userName || s.defaultBoardId || s.appTheme);
    EXPECT_TRUE(s.categoryColors.empty());
    EXPECT_TRUE(s.imagePackConsents.empty());
}

TEST(UserSettings, PictogramSetFollowsPackIdExactly)
{
    // The match is case-sensitive: "ARASAAC" is not "arasaac" and falls back to the kivoru set, as
    // does an empty id.
    const struct {
        const char *packId;
        PictogramSet expected;
    } cases[] = {{"arasaac", PictogramSet::arasaac},
                 {"ARASAAC", PictogramSet::kivoru},
                 {"kivoru", PictogramSet::kivoru},
                 {"", PictogramSet::kivoru}};
    for (const auto &c : cases)
        EXPECT_EQ(UserSettings{.activeImagePackId = c.packId}.pictogramSet(), c.expected) << c.packId;
}

TEST(UserSettings, CopyWithKeepsClearsAndSets)
{
    UserSettings base = UserSettings::newRecord(AppLanguage::he);
    base.userName = "Dana";
    base.appTheme = "dark";
    base.defaultBoardId = "b1";
    base.imagePackConsents.set("kivoru", "2025-01-01");

    // For userName, std::nullopt means "not given", so the old name stays. The board id is not
    // mentioned at all and stays too.
    const UserSettings kept = base.copyWith({.userName = std::nullopt});
    EXPECT_EQ(kept.userName, "Dana");
    EXPECT_EQ(kept.defaultBoardId, "b1");

    // For defaultBoardId, std::nullopt is a value of its own that clears the field. Leaving the
    // parameter out keeps the field, so this one has three states: omitted, cleared and set.
    const UserSettings cleared = base.copyWith({.defaultBoardId = std::nullopt});
    EXPECT_FALSE(cleared.defaultBoardId);
    EXPECT_EQ(base.copyWith({.defaultBoardId = "b2"}).defaultBoardId, "b2");

    // A minute's distance makes the new updatedAt differ from the base's, so the check below
    // cannot pass on an unchanged field.
    const DateTime later = base.createdAt.addSeconds(60);
    const UserSettings changed =
        base.copyWith({.userName = "Noa",
                       .highContrastMode = true,
                       .appLanguage = AppLanguage::en,
                       .categoryColors = CategoryColorMap{{WordCategory::verb, colors("#FFFFFF")}},
                       .updatedAt = later});
    EXPECT_EQ(changed.userName, "Noa");
    EXPECT_TRUE(changed.highContrastMode);
    EXPECT_EQ(changed.appLanguage, AppLanguage::en);
    EXPECT_EQ(describe(changed.categoryColors), std::vector<std::string>{"verb:#FFFFFF/#000000/#2D3436"});
    EXPECT_EQ(changed.updatedAt, later);
    // Fields without a parameter never change.
    EXPECT_EQ(changed.id, base.id);
    EXPECT_EQ(changed.createdAt, base.createdAt);
    EXPECT_EQ(changed.appTheme, "dark");
    // find() gives a pointer that is null for an absent key, so the test must stop here before the
    // next line dereferences it.
    ASSERT_NE(changed.imagePackConsents.find("kivoru"), nullptr);
    EXPECT_EQ(*changed.imagePackConsents.find("kivoru"), "2025-01-01");
}

TEST(CategoryColorOverride, CopyWithReplacesOnlyGivenColours)
{
    // The arguments are positional: background kept, border replaced, and the omitted text kept as
    // well.
    const CategoryColorOverride c = colors("#111111", "#222222", "#333333").copyWith(std::nullopt, "#AAAAAA");
    EXPECT_EQ(c.background, "#111111");
    EXPECT_EQ(c.border, "#AAAAAA");
    EXPECT_EQ(c.text, "#333333");
}

TEST(CategoryColorMap, SetReplacesInPlaceAndRemoveKeepsOrder)
{
    CategoryColorMap map;
    map.set(WordCategory::noun, colors("#1"));
    map.set(WordCategory::verb, colors("#2"));
    map.set(WordCategory::candy, colors("#3"));
    // Setting noun again changes its colours but not its place: it stays first with "#4" instead
    // of moving behind candy.
    map.set(WordCategory::noun, colors("#4"));
    EXPECT_EQ(describe(map), (std::vector<std::string>{"noun:#4/#000000/#2D3436", "verb:#2/#000000/#2D3436",
                                                       "candy:#3/#000000/#2D3436"}));
    EXPECT_TRUE(map.remove(WordCategory::verb));
    // remove() reports whether an entry was there, so the second call for the same category gives
    // false.
    EXPECT_FALSE(map.remove(WordCategory::verb));
    EXPECT_EQ(map.size(), 2u);
    EXPECT_FALSE(map.contains(WordCategory::verb));
    EXPECT_EQ(map.find(WordCategory::candy)->background, "#3");
}

TEST(CategoryColorsJson, Writes)
{
    // An empty map is written as no text at all, not as "{}".
    EXPECT_FALSE(encodeCategoryColors({}));
    // The comparison is with the exact text, so the key order bg, border, text and the absence of
    // spaces are part of what is pinned.
    EXPECT_EQ(encodeCategoryColors({{WordCategory::noun, colors("#FFFFFF")}}),
              R"({"noun":{"bg":"#FFFFFF","border":"#000000","text":"#2D3436"}})");

    const CategoryColorMap two = {{WordCategory::candy, colors("#1", "#2", "#3")},
                                  {WordCategory::functionWord, colors("#4", "#5", "#6")}};
    EXPECT_EQ(encodeCategoryColors(two), R"({"candy":{"bg":"#1","border":"#2","text":"#3"},)"
                                         R"("functionWord":{"bg":"#4","border":"#5","text":"#6"}})");
    // Writing and reading back must preserve both the colours and the order of the entries.
    EXPECT_EQ(describe(decodeCategoryColors(encodeCategoryColors(two))), describe(two));
}

TEST(CategoryColorsJson, Reads)
{
    // An absent text, broken JSON or a top level that is not an object gives an empty map. An
    // entry with a missing or null colour is dropped alone, but a value of the wrong type, such as
    // 5 for an entry or 6 for a colour, empties the whole map, valid noun included. Names are
    // matched without regard to case, "Descriptor" is read as adjective and "place" as
    // functionWord. When two names meet in one category, the later colours win in the earlier
    // place: verb, noun, VERB gives verb with #7 first, then noun.
    const struct {
        std::optional<QString> text;
        std::vector<std::string> expected;
    } cases[] = {
        {std::nullopt, {}},
        {"", {}},
        {"not json", {}},
        {"[]", {}},
        {"null", {}},
        {R"({"noun":{"bg":"#1","border":"#2","text":"#3"},"verb":{"bg":"#4","border":"#5"}})", {"noun:#1/#2/#3"}},
        {R"({"verb":{"bg":"#4","border":"#5","text":null},"noun":{"bg":"#1","border":"#2","text":"#3"}})",
         {"noun:#1/#2/#3"}},
        {R"({"noun":{"bg":"#1","border":"#2","text":"#3"},"verb":5})", {}},
        {R"({"noun":{"bg":"#1","border":"#2","text":"#3"},"verb":{"bg":"#4","border":"#5","text":6}})", {}},
        {R"({"social":{"bg":"#1","border":"#2","text":"#3"},"functionWord":{"bg":"#4","border":"#5","text":"#6"}})",
         {"functionWord:#4/#5/#6"}},
        {R"({"Descriptor":{"bg":"#1","border":"#2","text":"#3"},"place":{"bg":"#4","border":"#5","text":"#6"}})",
         {"adjective:#1/#2/#3", "functionWord:#4/#5/#6"}},
        {R"({"verb":{"bg":"#1","border":"#2","text":"#3"},"noun":{"bg":"#4","border":"#5","text":"#6"},"VERB":{"bg":"#7","border":"#8","text":"#9"}})",
         {"verb:#7/#8/#9", "noun:#4/#5/#6"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describe(decodeCategoryColors(c.text)), c.expected) << (c.text ? c.text->toStdString() : "<absent>");
}

} // namespace
} // namespace kivoru
