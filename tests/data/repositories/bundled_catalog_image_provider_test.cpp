#include "data/repositories/bundled_catalog_image_provider.h"

#include "catalog_fixture.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::arasaacPath;
using test::CatalogFixture;
using test::resultOf;
using test::wordsAndPictures;

constexpr const char *hebrewList = R"([
    {"word_hebrew": " רווח ", "word_category": "noun", "arasaac_id": 900},
    {"word_hebrew": "כלב", "word_category": "noun", "kivoru_id": 1, "arasaac_id": 101, "tags": ["חיה"]},
    {"word_hebrew": "כלבלב", "word_category": "noun", "arasaac_id": 102},
    {"word_hebrew": "לשמוע", "word_category": "verb", "kivoru_id": 3, "arasaac_id": 103},
    {"word_hebrew": "לנגן", "word_category": "verb", "arasaac_id": 104},
    {"word_hebrew": "פרח", "word_category": "noun", "kivoru_id": 12, "arasaac_id": 112}
])";

constexpr const char *arabicList = R"([
    {"word": "اسد", "word_hebrew": "אריה", "arasaac_id": 301},
    {"word": "مستشفى", "arasaac_id": 302},
    {"word": "كتاب", "plural": "كتب", "arasaac_id": 303}
])";

constexpr const char *englishList = R"([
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

QString at(const char *word, int arasaacId)
{
    return QString::fromUtf8(word) + QLatin1Char('@') + arasaacPath(arasaacId);
}

struct SearchCase {
    const char *name;
    const char *interfaceLanguage;
    const char *query;
    QStringList expected;
};

TEST(CatalogSearchTest, RanksByTierThenShippedThenFunctionWordsThenLengthWithoutRepeats)
{
    const SearchCase cases[] = {
        {"Hebrew tiers", "he", "כלב", {at("כלב", 101), at("כלבלב", 102)}},
        {"vowel points are ignored", "he", "כֶּלֶב", {at("כלב", 101), at("כלבלב", 102)}},
        {"a Hebrew tag", "he", "חיה", {at("כלב", 101)}},
        {"a redirected present form", "he", "שומע", {at("שומע", 103)}},
        {"a verb candidate", "he", "מנגן", {at("מנגן", 104)}},
        {"every English tier in order", "en", "car",
         {at("car", 202), at("cart", 203), at("car seat", 208), at("toy car", 201), at("red car toy", 215),
          at("vehicle", 204), at("bus", 205), at("road", 206)}},
        {"blanks folded; a word the query starts with", "en", "  Red   Car ",
         {at("red car toy", 215), at("red", 214), at("vehicle", 204)}},
        {"the shipped one of a word first; one suggestion per word and category", "en", "ball",
         {at("Ball", 211), at("ball", 210), at("balloon", 217), at("football", 218)}},
        {"function words before longer ties", "en", "wh", {at("where", 212), at("whip", 213)}},
        {"Arabic letter forms and marks", "he", "أَسَـد", {at("اسد", 301)}},
        {"alef maksura", "he", "مستشفي", {at("مستشفى", 302)}},
        {"Hebrew hits, then interface-language tag hits of other pictograms", "en", "כלב",
         {at("כלב", 101), at("כלבלב", 102), at("puppy", 209)}},
        {"an empty tag matches nothing", "en", "zzz", {}},
    };
    for (const SearchCase &c : cases) {
        CatalogFixture fixture(hebrewList, arabicList, englishList);
        fixture.interfaceLanguage = QString::fromLatin1(c.interfaceLanguage);
        fixture.shipped = {6};
        auto catalogue = fixture.make();
        EXPECT_EQ(wordsAndPictures(resultOf(catalogue->searchImages(QString::fromUtf8(c.query)))), c.expected)
            << c.name;
    }
}

TEST(CatalogSearchTest, ABlankQueryGivesTheWholeListInFileOrder)
{
    CatalogFixture fixture(hebrewList, arabicList, englishList);
    auto catalogue = fixture.make();
    const auto all = resultOf(catalogue->searchImages(QStringLiteral("  ")));
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0].word, QStringLiteral(" רווח ")) << "untrimmed";
    EXPECT_EQ(all[5].word, QStringLiteral("פרח"));
}

TEST(CatalogSearchTest, ChoicesPutExactEntriesFirstAndNeverRepeatTheirKeys)
{
    CatalogFixture fixture(hebrewList, arabicList, englishList);
    fixture.interfaceLanguage = QStringLiteral("en");
    fixture.shipped = {6};
    auto catalogue = fixture.make();
    EXPECT_EQ(wordsAndPictures(resultOf(catalogue->searchImageChoices(QStringLiteral("ball"), std::nullopt))),
              (QStringList{at("ball", 210), at("Ball", 211), at("ball", 299), at("balloon", 217)}))
        << "football shares the key of Ball";
    EXPECT_EQ(wordsAndPictures(resultOf(catalogue->searchImageChoices(QStringLiteral("ball"), QSet<int>{5}))),
              (QStringList{at("ball", 210), at("balloon", 217)}));
    EXPECT_EQ(wordsAndPictures(resultOf(catalogue->searchImageChoices(QStringLiteral("car"), std::nullopt, 2))),
              (QStringList{at("car", 202), at("cart", 203), at("car seat", 208)}));
}

TEST(CatalogSearchTest, ListsAreReadOnceAndReplacementsMergeAfterInvalidation)
{
    CatalogFixture fixture(hebrewList, arabicList, englishList);
    fixture.interfaceLanguage = QStringLiteral("en");
    auto catalogue = fixture.make();
    EXPECT_EQ(wordsAndPictures(resultOf(catalogue->searchImages(QStringLiteral("פרח")))),
              QStringList{at("פרח", 112)});
    const int reads = fixture.bundle->reads();
    for (const char *typed : {"c", "ca", "car", "כ", "כל", "أ"})
        resultOf(catalogue->searchImages(QString::fromUtf8(typed)));
    EXPECT_EQ(fixture.bundle->reads(), reads + 1) << "only the Arabic list is new";

    fixture.preferences->values[QStringLiteral("kivoru_app_config")] =
        QStringLiteral(R"({"word_replacements": [{"kivoru_id": 12, "display_word": " חדש ", "aliases": ["רענן", 3, " "]}]})");
    fixture.replacements->invalidate();
    EXPECT_EQ(wordsAndPictures(resultOf(catalogue->searchImages(QStringLiteral("חדש")))),
              QStringList{at("חדש", 112)});
    EXPECT_TRUE(resultOf(catalogue->searchImages(QStringLiteral("פרח"))).empty());
    EXPECT_EQ(wordsAndPictures(resultOf(catalogue->wordsForKivoruId(12, QStringLiteral("he")))),
              (QStringList{at("חדש", 112), at("רענן", 112)}));
    EXPECT_EQ(wordsAndPictures(resultOf(catalogue->wordsForKivoruId(1, QStringLiteral("en")))),
              QStringList{at("dog", 101)});
    EXPECT_TRUE(resultOf(catalogue->wordsForKivoruId(77, QStringLiteral("ar"))).empty());
}

TEST(CatalogSearchTest, AMalformedListFailsWithItsEntryAndIsReadAgainNextTime)
{
    struct Case {
        const char *list;
        const char *message;
    };
    const Case cases[] = {
        {R"({"word_hebrew": "x"})", "not a JSON array"},
        {R"([{"word_hebrew": 5}])", "entry 0: \"word_hebrew\" is not text"},
        {R"([{"word_hebrew": "x"}, {"word_hebrew": "y", "kivoru_id": "3"}])", "entry 1: \"kivoru_id\" is not an integer"},
        {R"([{"word_hebrew": "x", "tags": ["a", 1]}])", "entry 0: \"tags\" is not a list of texts"},
    };
    for (const Case &c : cases) {
        CatalogFixture fixture(c.list);
        auto catalogue = fixture.make();
        try {
            resultOf(catalogue->searchImages(QStringLiteral("x")));
            ADD_FAILURE() << c.message;
        } catch (const CatalogFormatError &error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        fixture.bundle->set(QStringLiteral("assets/data/words.json"), R"([{"word_hebrew": "x", "arasaac_id": 1}])");
        EXPECT_EQ(wordsAndPictures(resultOf(catalogue->searchImages(QStringLiteral("x")))), QStringList{at("x", 1)});
    }
}

} // namespace
} // namespace kivoru
