/*
 * Checks which single picture the catalogue gives for a word, category and language. Most of the
 * cases sit in one table whose lists hold competing entries for each step, from an exact word
 * through redirects, verb forms, plurals and singulars down to partial matches. Further tests
 * cover the order among partial matches, user overrides and the English singular rules by
 * themselves. An empty path is the answer when nothing fits.
 */
#include "data/repositories/bundled_catalog_image_provider.h"

#include "catalog_fixture.h"

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::arasaacPath;
using test::CatalogFixture;
using test::resultOf;

// תפוח and בננה each occur as noun and verb with different pictures, so the result tells which of
// category and shipped state decided. The last entry has only an explicit path and no ARASAAC
// identifier.
constexpr const char *lookupHebrewList = R"([
    {"word_hebrew": "תפוח", "word_category": "noun", "arasaac_id": 401},
    {"word_hebrew": "תפוח", "word_category": "verb", "kivoru_id": 40, "arasaac_id": 402},
    {"word_hebrew": "בננה", "word_category": "noun", "kivoru_id": 41, "arasaac_id": 403},
    {"word_hebrew": "בננה", "word_category": "verb", "kivoru_id": 42, "arasaac_id": 404},
    {"word_hebrew": "לשמוע", "word_category": "verb", "arasaac_id": 405},
    {"word_hebrew": "לנגן", "word_category": "verb", "arasaac_id": 406},
    {"word_hebrew": "כדור ים", "word_category": "noun", "arasaac_id": 407},
    {"word_hebrew": "כדורגל", "word_category": "noun", "arasaac_id": 408},
    {"word_hebrew": "דג", "word_category": "noun", "image_path": "media/images/fish.png"}
])";

constexpr const char *lookupArabicList = R"([
    {"word": "كتاب", "plural": "كتب", "word_category": "noun", "arasaac_id": 501}
])";

// "bu" and "a" are what remains of "bus" and "as" without the s. The first must be found and the
// second must not, so "a" is here to expose a singular rule that goes too far.
constexpr const char *lookupEnglishList = R"([
    {"word": "ball game", "arasaac_id": 601},
    {"word": "balloon", "arasaac_id": 602},
    {"word": "football", "arasaac_id": 603},
    {"word": "puppy", "arasaac_id": 604},
    {"word": "mouse", "plural": "mice", "arasaac_id": 605},
    {"word": "bu", "arasaac_id": 606},
    {"word": "dog", "word_category": "noun", "arasaac_id": 607},
    {"word": "dog", "word_category": "verb", "arasaac_id": 608},
    {"word": "a", "arasaac_id": 609}
])";

// An empty category means that none was given, and an empty expected path means that no picture is
// found.
struct LookupCase {
    const char *name;
    const char *word;
    const char *category;
    const char *language;
    QSet<int> shipped;
    QString expected;
};

// With {40} shipped, the verb entry of תפוח wins even for a noun request; with nothing shipped,
// the noun entry does. When both entries of בננה are shipped, the category decides between them.
TEST(CatalogPictureLookupTest, FollowsTheChainOfEachLanguage)
{
    // For כדור, "כדור ים" wins although כדורגל is shorter, because the query is a whole word in
    // it. The word made only of a vowel point becomes empty once points are removed and so finds
    // nothing. "Dog" shows that English ignores letter case, and "fr" that an unknown code is
    // answered from the Hebrew list.
    const LookupCase cases[] = {
        {"shipped own pictogram of another category beats the category", "תפוח", "noun", "he", {40}, arasaacPath(402)},
        {"without it the category wins", "תפוח", "noun", "he", {}, arasaacPath(401)},
        {"no category: shipped", "תפוח", "", "he", {40}, arasaacPath(402)},
        {"no category, nothing shipped: the first", "תפוח", "", "he", {}, arasaacPath(401)},
        {"category among shipped ones", "בננה", "verb", "he", {41, 42}, arasaacPath(404)},
        {"vowel points ignored", "תַּפּוּחַ", "noun", "he", {}, arasaacPath(401)},
        {"explicit picture path", "דג", "noun", "he", {}, QStringLiteral("media/images/fish.png")},
        {"redirected present form", "שומע", "verb", "he", {}, arasaacPath(405)},
        {"redirected present form with vowel points", " שׁוֹמֵעַ ", "verb", "he", {}, arasaacPath(405)},
        {"verb rules", "מנגן", "verb", "he", {}, arasaacPath(406)},
        {"partial: the whole word first", "כדור", "noun", "he", {}, arasaacPath(407)},
        {"two letters never match partially", "כד", "noun", "he", {}, QString()},
        {"empty word", "", "noun", "he", {}, QString()},
        {"only vowel points", "ְ", "noun", "he", {}, QString()},
        {"any other code is Hebrew", "תפוח", "verb", "fr", {}, arasaacPath(402)},
        {"Arabic plural", "كتب", "noun", "ar", {}, arasaacPath(501)},
        {"English category", "dog", "verb", "en", {}, arasaacPath(608)},
        {"English first without category", "Dog", "", "en", {}, arasaacPath(607)},
        {"English plural", "mice", "", "en", {}, arasaacPath(605)},
        {"English singular -ies", "puppies", "", "en", {}, arasaacPath(604)},
        {"English singular -s", "bus", "", "en", {}, arasaacPath(606)},
        {"partial: a whole word beats a prefix", "ball", "", "en", {}, arasaacPath(601)},
        {"too short for anything", "as", "", "en", {}, QString()},
        {"nothing", "zebra", "", "en", {}, QString()},
    };
    for (const LookupCase &c : cases) {
        CatalogFixture fixture(lookupHebrewList, lookupArabicList, lookupEnglishList);
        // Set anew for each case, since the same word gives different pictures depending on this
        // set.
        fixture.shipped = c.shipped;
        auto catalogue = fixture.make();
        EXPECT_EQ(resultOf(catalogue->getImagePath(QString::fromUtf8(c.word), QString::fromLatin1(c.category),
                                                   QString::fromLatin1(c.language))),
                  c.expected)
            << c.name;
    }
}

// "football" is first in the list but contains the query only inside the word, so the two prefixes
// beat it. Between those, "balloon" with 7 letters beats "balloons" with 8, although it comes
// later.
TEST(CatalogPictureLookupTest, PartialMatchesPreferWholeWordsThenPrefixesThenTheShortest)
{
    CatalogFixture fixture("[]", "[]", R"([{"word": "football", "arasaac_id": 1}, {"word": "balloons", "arasaac_id": 2},
        {"word": "balloon", "arasaac_id": 3}])");
    auto catalogue = fixture.make();
    EXPECT_EQ(resultOf(catalogue->getImagePath(QStringLiteral("ball"), QString(), QStringLiteral("en"))),
              arasaacPath(3));
}

// An override applies whatever category is asked for: the verb request still gets the override's
// picture, not 402.
TEST(CatalogPictureLookupTest, HebrewOverridesComeFirstAndOtherLanguagesIgnoreThem)
{
    CatalogFixture fixture(lookupHebrewList, lookupArabicList, lookupEnglishList);
    fixture.preferences->values[QStringLiteral("kivoru_app_config")] = QStringLiteral(
        R"({"word_overrides": [{"word": "תפוח", "imagePath": "media/images/apple.png"},
                               {"word": "dog", "imagePath": "media/images/dog.png"}]})");
    auto catalogue = fixture.make();
    EXPECT_EQ(resultOf(catalogue->getImagePath(QStringLiteral("תפוח"), QStringLiteral("verb"))),
              QStringLiteral("media/images/apple.png"));
    // The override for "dog" exists but is not used for English, so the noun entry of the English
    // list answers.
    EXPECT_EQ(resultOf(catalogue->getImagePath(QStringLiteral("dog"), QStringLiteral("noun"), QStringLiteral("en"))),
              arasaacPath(607));

    // An empty key never reaches the overrides, so a broken list cannot fail it.
    fixture.preferences->values[QStringLiteral("kivoru_app_config")] = QStringLiteral(R"({"word_overrides": [3]})");
    // The earlier lookups ran against the old setting; this must come after the change and before
    // the lookups that should meet the broken list.
    fixture.overrides->invalidate();
    // QString() equals any empty string in Qt, so this accepts a null and an empty path alike.
    EXPECT_EQ(resultOf(catalogue->getImagePath(QStringLiteral(" "), QStringLiteral("noun"))), QString());
    EXPECT_THROW(resultOf(catalogue->getImagePath(QStringLiteral("תפוח"), QStringLiteral("noun"))), std::runtime_error);
}

// The order matters because the more specific ending is tried first: "puppies" gives "puppy" from
// -ies, then "puppi" from -es, then "puppie" from -s. Results of a single letter are left out,
// which is why "ies" gives only "ie" and "as" gives nothing.
TEST(CatalogPictureLookupTest, EnglishSingularCandidates)
{
    const std::pair<const char *, QStringList> cases[] = {
        {"puppies", {"puppy", "puppi", "puppie"}},
        {"boxes", {"box", "boxe"}},
        {"bus", {"bu"}},
        {"ies", {"ie"}},
        {"as", {}},
        {"dog", {}},
    };
    for (const auto &[word, expected] : cases)
        EXPECT_EQ(englishSingularCandidates(QString::fromLatin1(word)), expected) << word;
}

} // namespace
} // namespace kivoru
