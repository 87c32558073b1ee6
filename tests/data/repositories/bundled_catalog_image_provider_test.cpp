/*
 * Runs the catalogue's searches over small in-memory word lists and compares the results as
 * ordered word@picture strings, so wording, picture and rank are checked together. The
 * table-driven tests build a new fixture for each case, so nothing cached in one case reaches the
 * next, and unwrap the returned task with resultOf. Two tests share a fixture in which other
 * routes compete with a typed word's own entry. The last two tests keep one catalogue while its
 * data changes, to see what is kept and what is read again.
 */
#include "data/repositories/bundled_catalog_image_provider.h"

#include "catalog_fixture.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::arasaacPath;
using test::CatalogFixture;
using test::resultOf;
using test::wordsAndPictures;

// The first entry keeps its outer blanks on purpose: the blank-query test expects them back
// untouched. The entry with identifier 1 has the same identifiers as "dog" in the English list, so
// a Hebrew query that reaches both must show that picture once.
constexpr const char *searchHebrewList = R"([
    {"word_hebrew": " רווח ", "word_category": "noun", "arasaac_id": 900},
    {"word_hebrew": "כלב", "word_category": "noun", "kivoru_id": 1, "arasaac_id": 101, "tags": ["חיה"]},
    {"word_hebrew": "כלבלב", "word_category": "noun", "arasaac_id": 102},
    {"word_hebrew": "לשמוע", "word_category": "verb", "kivoru_id": 3, "arasaac_id": 103},
    {"word_hebrew": "לנגן", "word_category": "verb", "arasaac_id": 104},
    {"word_hebrew": "פרח", "word_category": "noun", "kivoru_id": 12, "arasaac_id": 112}
])";

// The second word ends in alef maksura, while the query that looks for it ends in ya, so the two
// match only if both letters are folded to one form.
constexpr const char *searchArabicList = R"([
    {"word": "اسد", "word_hebrew": "אריה", "arasaac_id": 301},
    {"word": "مستشفى", "arasaac_id": 302},
    {"word": "كتاب", "plural": "كتب", "arasaac_id": 303}
])";

// File order differs from the expected rank, so a search that merely filtered the list would fail:
// "toy car" stands before "car" but must come after it. "ball" appears three times to separate the
// shipped, own and plain entries, and "football" reuses identifier 6 of "Ball". The empty tag is
// there because an empty string is contained in every string and would match any query if it were
// compared like other tags.
constexpr const char *searchEnglishList = R"([
    {"word": "toy car", "arasaac_id": 201},
    {"word": "car", "arasaac_id": 202},
    {"word": "cart", "arasaac_id": 203},
    {"word": "vehicle", "arasaac_id": 204, "tags": ["car"]},
    {"word": "bus", "arasaac_id": 205, "tags": ["cars"]},
    {"word": "road", "arasaac_id": 206, "categories": ["carriage"]},
    {"word": "apple", "arasaac_id": 207},
    {"word": "car seat", "arasaac_id": 208},
    {"word": "dog", "kivoru_id": 1, "arasaac_id": 101, "tags": ["כלב"]},
    {"word": "puppy", "kivoru_id": 9, "arasaac_id": 209, "tags": ["כלבלב"]},
    {"word": "ball", "kivoru_id": 5, "arasaac_id": 210, "word_category": "noun"},
    {"word": "Ball", "kivoru_id": 6, "arasaac_id": 211, "word_category": "noun"},
    {"word": "ball", "arasaac_id": 299, "word_category": "noun"},
    {"word": "balloon", "arasaac_id": 217},
    {"word": "football", "kivoru_id": 6, "arasaac_id": 218},
    {"word": "where", "word_category": "question", "arasaac_id": 212},
    {"word": "whip", "word_category": "noun", "arasaac_id": 213},
    {"word": "red", "arasaac_id": 214},
    {"word": "red car toy", "arasaac_id": 215},
    {"word": "empty tag", "arasaac_id": 219, "tags": [""]}
])";

// Builds the same text as wordsAndPictures, so suggestionAt("car", 202) is
// "car@assets/images/arasaac/202.png". The word is decoded as UTF-8 because the literals hold
// Hebrew and Arabic.
QString suggestionAt(const char *word, int arasaacId)
{
    return QString::fromUtf8(word) + QLatin1Char('@') + arasaacPath(arasaacId);
}

// The interface language is separate from the script of the query: the Arabic cases run with a
// Hebrew interface and still find Arabic words.
struct SearchCase {
    const char *name;
    const char *interfaceLanguage;
    const char *query;
    QStringList expected;
};

// Expected pictures are ARASAAC paths even for the shipped entry "Ball": being shipped changes the
// rank here, not the path. Verb forms and redirects show the typed word with the picture of the
// entry they lead to, as שומע does with the picture of לשמוע.
TEST(CatalogSearchTest, RanksByTierThenShippedThenFunctionWordsThenLengthWithoutRepeats)
{
    // For "car" the order is the exact word, words starting with it (4 letters before 8), words
    // containing it (7 before 11), then the exact tag, the longer tag "cars" and the category
    // "carriage". For "wh", "where" leads although "whip" is shorter, because its category is
    // question. For "ball", 299 is dropped as it has the word and category of 210, while "Ball"
    // stays since letter case counts in that comparison. For כלב, "dog" is left out because the
    // Hebrew hit already shows its picture.
    const SearchCase cases[] = {
        {"Hebrew tiers", "he", "כלב", {suggestionAt("כלב", 101), suggestionAt("כלבלב", 102)}},
        {"vowel points are ignored", "he", "כֶּלֶב", {suggestionAt("כלב", 101), suggestionAt("כלבלב", 102)}},
        {"a Hebrew tag", "he", "חיה", {suggestionAt("כלב", 101)}},
        {"a redirected present form", "he", "שומע", {suggestionAt("שומע", 103)}},
        {"a verb candidate", "he", "מנגן", {suggestionAt("מנגן", 104)}},
        {"every English tier in order",
         "en",
         "car",
         {suggestionAt("car", 202), suggestionAt("cart", 203), suggestionAt("car seat", 208),
          suggestionAt("toy car", 201), suggestionAt("red car toy", 215), suggestionAt("vehicle", 204),
          suggestionAt("bus", 205), suggestionAt("road", 206)}},
        {"blanks folded; a word the query starts with",
         "en",
         "  Red   Car ",
         {suggestionAt("red car toy", 215), suggestionAt("red", 214), suggestionAt("vehicle", 204)}},
        {"the shipped one of a word first; one suggestion per word and category",
         "en",
         "ball",
         {suggestionAt("Ball", 211), suggestionAt("ball", 210), suggestionAt("balloon", 217),
          suggestionAt("football", 218)}},
        {"function words before longer ties", "en", "wh", {suggestionAt("where", 212), suggestionAt("whip", 213)}},
        {"Arabic letter forms and marks", "he", "أَسَـد", {suggestionAt("اسد", 301)}},
        {"alef maksura", "he", "مستشفي", {suggestionAt("مستشفى", 302)}},
        {"Hebrew hits, then interface-language tag hits of other pictograms",
         "en",
         "כלב",
         {suggestionAt("כלב", 101), suggestionAt("כלבלב", 102), suggestionAt("puppy", 209)}},
        {"an empty tag matches nothing", "en", "zzz", {}},
    };
    for (const SearchCase &c : cases) {
        CatalogFixture fixture(searchHebrewList, searchArabicList, searchEnglishList);
        fixture.interfaceLanguage = QString::fromLatin1(c.interfaceLanguage);
        // Only "Ball" and "football" have identifier 6. "Ball" therefore passes "ball" 210, which
        // precedes it in the list, but "football" stays last: being shipped decides only between
        // hits of the same tier.
        fixture.shipped = {6};
        auto catalogue = fixture.make();
        EXPECT_EQ(wordsAndPictures(resultOf(catalogue->searchImages(QString::fromUtf8(c.query)))), c.expected)
            << c.name;
    }
}

// Words with entries of their own that a verb form (מה -> למה, חום -> לחם), a redirect
// (צעצוע -> חנות צעצועים) or a replacement alias (משחק for identifier 5) also lead to another
// picture. The pictures led to are shipped own pictograms, the words' own entries are not.
constexpr const char *ownWordHebrewList = R"([
    {"word_hebrew": "למה", "word_category": "question", "kivoru_id": 2, "arasaac_id": 402},
    {"word_hebrew": "מה", "word_category": "question", "arasaac_id": 401},
    {"word_hebrew": "חנות צעצועים", "word_category": "noun", "kivoru_id": 3, "arasaac_id": 403},
    {"word_hebrew": "צעצוע", "word_category": "noun", "arasaac_id": 404},
    {"word_hebrew": "כדור", "word_category": "noun", "kivoru_id": 5, "arasaac_id": 405},
    {"word_hebrew": "משחק", "word_category": "noun", "arasaac_id": 406},
    {"word_hebrew": "לחם", "word_category": "noun", "kivoru_id": 8, "arasaac_id": 408},
    {"word_hebrew": "חום", "word_category": "adjective", "arasaac_id": 407}
])";

// The list above with משחק as an alias of identifier 5; the pictures led to are shipped.
struct OwnWordFixture : CatalogFixture {
    // The preference is written before any search, so the replacements see it on their first use
    // and no invalidate() is needed.
    OwnWordFixture() : CatalogFixture(ownWordHebrewList)
    {
        preferences->values[QStringLiteral("kivoru_app_config")] =
            QStringLiteral(R"({"word_replacements": [{"kivoru_id": 5, "display_word": "כדור", "aliases": ["משחק"]}]})");
        // The words' own entries have no kivoru_id and cannot count as shipped. Ranking by shipped
        // pictures alone would thus put the other picture first, which is the order these tests
        // rule out.
        shipped = {2, 3, 5, 8};
    }
};

// For מה, the form למה would give מה with picture 402, but that repeats the word and category of
// 401 and is dropped; למה still appears under its own name because it contains the query. For חום,
// the form לחם is a noun and the own entry an adjective, so both stay under the typed word.
TEST(CatalogSearchTest, TheTypedWordsOwnEntryLeadsAndSurvivesTheRemovalOfRepeats)
{
    const SearchCase cases[] = {
        {"a verb form of the same word and category is a repeat",
         "he",
         "מה",
         {suggestionAt("מה", 401), suggestionAt("למה", 402)}},
        {"a redirect of the same word and category is a repeat",
         "he",
         "צעצוע",
         {suggestionAt("צעצוע", 404), suggestionAt("חנות צעצועים", 403)}},
        {"a replacement alias of the same word and category is a repeat", "he", "משחק", {suggestionAt("משחק", 406)}},
        {"a verb form of another category stays, after the own entry",
         "he",
         "חום",
         {suggestionAt("חום", 407), suggestionAt("חום", 408)}},
    };
    for (const SearchCase &c : cases) {
        OwnWordFixture fixture;
        fixture.interfaceLanguage = QString::fromLatin1(c.interfaceLanguage);
        auto catalogue = fixture.make();
        EXPECT_EQ(wordsAndPictures(resultOf(catalogue->searchImages(QString::fromUtf8(c.query)))), c.expected)
            << c.name;
    }
}

// Unlike searchImages, which drops the alias as a repeat, the choices keep both pictures of the
// word, since a user choosing a picture needs to see each one.
TEST(CatalogSearchTest, ChoicesListTheWordsOwnEntryBeforeAReplacementAliasOfIt)
{
    OwnWordFixture fixture;
    auto catalogue = fixture.make();
    EXPECT_EQ(wordsAndPictures(resultOf(catalogue->searchImageChoices(QStringLiteral("משחק"), std::nullopt))),
              (QStringList{suggestionAt("משחק", 406), suggestionAt("משחק", 405)}));
}

// Six results means the Hebrew list alone: neither the English nor the Arabic entries are added,
// and no ranking is applied.
TEST(CatalogSearchTest, ABlankQueryGivesTheWholeListInFileOrder)
{
    CatalogFixture fixture(searchHebrewList, searchArabicList, searchEnglishList);
    auto catalogue = fixture.make();
    const auto all = resultOf(catalogue->searchImages(QStringLiteral("  ")));
    // Must stop the test on a wrong size, because the lines below index up to element 5.
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0].word, QStringLiteral(" רווח ")) << "untrimmed";
    EXPECT_EQ(all[5].word, QStringLiteral("פרח"));
}

// The choices consist of the exact entries followed by further search hits whose keys have not
// appeared yet.
TEST(CatalogSearchTest, ChoicesPutExactEntriesFirstAndNeverRepeatTheirKeys)
{
    CatalogFixture fixture(searchHebrewList, searchArabicList, searchEnglishList);
    fixture.interfaceLanguage = QStringLiteral("en");
    fixture.shipped = {6};
    auto catalogue = fixture.make();
    // The exact entries stand in file order, so the shipped "Ball" does not move up as it does in
    // searchImages, and 299 stays although it repeats a word and category.
    EXPECT_EQ(wordsAndPictures(resultOf(catalogue->searchImageChoices(QStringLiteral("ball"), std::nullopt))),
              (QStringList{suggestionAt("ball", 210), suggestionAt("Ball", 211), suggestionAt("ball", 299),
                           suggestionAt("balloon", 217)}))
        << "football shares the key of Ball";
    // With the set {5}, "Ball" and "football" (identifier 6) go, and so does the exact entry 299,
    // which has no identifier. "balloon" has none either but stays, as it comes from the search
    // part.
    EXPECT_EQ(wordsAndPictures(resultOf(catalogue->searchImageChoices(QStringLiteral("ball"), QSet<int>{5}))),
              (QStringList{suggestionAt("ball", 210), suggestionAt("balloon", 217)}));
    // The limit counts only the hits added after the exact entries: one exact "car" plus two more
    // gives three results.
    EXPECT_EQ(wordsAndPictures(resultOf(catalogue->searchImageChoices(QStringLiteral("car"), std::nullopt, 2))),
              (QStringList{suggestionAt("car", 202), suggestionAt("cart", 203), suggestionAt("car seat", 208)}));
}

// One catalogue is used throughout, because a new one would hide whether lists and replacements
// are kept between searches.
TEST(CatalogSearchTest, ListsAreReadOnceAndReplacementsMergeAfterInvalidation)
{
    CatalogFixture fixture(searchHebrewList, searchArabicList, searchEnglishList);
    fixture.interfaceLanguage = QStringLiteral("en");
    auto catalogue = fixture.make();
    EXPECT_EQ(wordsAndPictures(resultOf(catalogue->searchImages(QStringLiteral("פרח")))),
              QStringList{suggestionAt("פרח", 112)});
    // Taken after the first search, which has already loaded the Hebrew list and, for its tags,
    // the English one. Of the six queries below, only the Arabic letter needs another list.
    const int reads = fixture.bundle->reads();
    for (const char *typed : {"c", "ca", "car", "כ", "כל", "أ"})
        resultOf(catalogue->searchImages(QString::fromUtf8(typed)));
    EXPECT_EQ(fixture.bundle->reads(), reads + 1) << "only the Arabic list is new";

    // The outer blanks of the display word are trimmed, and the number and the blank text among
    // the aliases are skipped without failing the whole setting.
    fixture.preferences->values[QStringLiteral("kivoru_app_config")] = QStringLiteral(
        R"({"word_replacements": [{"kivoru_id": 12, "display_word": " חדש ", "aliases": ["רענן", 3, " "]}]})");
    // Has to follow the change of the preference and precede the searches that should see it.
    fixture.replacements->invalidate();
    EXPECT_EQ(wordsAndPictures(resultOf(catalogue->searchImages(QStringLiteral("חדש")))),
              QStringList{suggestionAt("חדש", 112)});
    // The display word takes the place of the catalogue word, so the old word no longer finds
    // picture 112.
    EXPECT_TRUE(resultOf(catalogue->searchImages(QStringLiteral("פרח"))).empty());
    // The display word comes first and the one usable alias after it.
    EXPECT_EQ(wordsAndPictures(resultOf(catalogue->wordsForKivoruId(12, QStringLiteral("he")))),
              (QStringList{suggestionAt("חדש", 112), suggestionAt("רענן", 112)}));
    EXPECT_EQ(wordsAndPictures(resultOf(catalogue->wordsForKivoruId(1, QStringLiteral("en")))),
              QStringList{suggestionAt("dog", 101)});
    EXPECT_TRUE(resultOf(catalogue->wordsForKivoruId(77, QStringLiteral("ar"))).empty());
}

// One bad entry rejects the whole list, even when the entry searched for is sound, as in the third
// case. Entries are counted from 0, so "entry 1" is the second.
TEST(CatalogSearchTest, AMalformedListFailsWithItsEntryAndIsReadAgainNextTime)
{
    struct Case {
        const char *list;
        const char *message;
    };
    const Case cases[] = {
        {R"({"word_hebrew": "x"})", "not a JSON array"},
        {R"([{"word_hebrew": 5}])", "entry 0: \"word_hebrew\" is not text"},
        {R"([{"word_hebrew": "x"}, {"word_hebrew": "y", "kivoru_id": "3"}])",
         "entry 1: \"kivoru_id\" is not an integer"},
        {R"([{"word_hebrew": "x", "tags": ["a", 1]}])", "entry 0: \"tags\" is not a list of texts"},
    };
    for (const Case &c : cases) {
        CatalogFixture fixture(c.list);
        auto catalogue = fixture.make();
        try {
            resultOf(catalogue->searchImages(QStringLiteral("x")));
            // Reached only if the search did not throw; without it a silently accepted list would
            // pass.
            ADD_FAILURE() << c.message;
        } catch (const CatalogFormatError &error) {
            // Looks for the message as a part of the text, so the error may say more around it.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        // The same catalogue must now succeed, which shows that a failed read is not remembered as
        // the list's result.
        fixture.bundle->set(QStringLiteral("assets/data/words.json"), R"([{"word_hebrew": "x", "arasaac_id": 1}])");
        EXPECT_EQ(wordsAndPictures(resultOf(catalogue->searchImages(QStringLiteral("x")))),
                  QStringList{suggestionAt("x", 1)});
    }
}

} // namespace
} // namespace kivoru
