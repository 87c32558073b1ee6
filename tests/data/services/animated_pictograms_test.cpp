/*
 * Checks how the list of animated clips is read, how a tile finds its clip and which words the
 * clips stand for in a language. Clips come from JSON, either parsed directly with fromJson for
 * the field rules or through load() and an in-memory bundle for failures and caching. The parsed
 * list then feeds AnimatedTileMatcher, which tries the picture's path before the word, and
 * animatedWordsFor, which adds words from a catalogue. Neither a bad clip file nor a failing
 * catalogue look-up may reach the caller as an exception.
 */
#include "data/services/animated_pictograms.h"

#include "data/services/debug_log_service.h"
#include "data/services/picture_catalogue_fixture.h"
#include "data/services/task_result.h"
#include "support/in_memory_asset_bundle.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

namespace kivoru {
namespace {

using test::InMemoryAssetBundle;
using test::PictureCatalogue;
using test::resultOf;

// Taken from the class, so the tests place the file under the same key that load() reads.
const QString clipsKey = QString::fromLatin1(AnimatedPictogramSet::assetKey);

// Bypasses load(), which turns a bad file into an empty list. A mistake in a test's JSON therefore
// shows up as an exception here.
std::vector<AnimatedPictogram> clipsOf(const char *json)
{
    return AnimatedPictogramSet::fromJson(Json::parse(json));
}

TEST(AnimatedPictogramsTest, ClipsAndPostersHaveFixedPaths)
{
    EXPECT_EQ(animationAssetPath(100257), u"assets/animations/100257.webp");
    EXPECT_EQ(animationPosterPath(100257), u"assets/animations/posters/100257.png");
}

TEST(AnimatedPictogramsTest, AClipReadsItsFieldsAndCutsNumbersToWholeOnes)
{
    // The fractions show that numbers are cut and not rounded: 13.7 must give 13 and 1500.9 must
    // give 1500. The second clip has explicit nulls and the third lacks the fields; both must read
    // the same.
    const std::vector<AnimatedPictogram> clips = clipsOf(R"([
        {"id": 12.0, "word": "לאכול", "hasAlpha": true, "bgColor": "#1A2b3C", "durationMs": 1500.9},
        {"id": 13.7, "word": "לשתות", "hasAlpha": null, "bgColor": null, "durationMs": null},
        {"id": 14, "word": "לרוץ"}])");
    // The background gets a full alpha byte in front, so "#1A2b3C" becomes 0xFF1A2B3C, and the
    // case of the digits does not matter.
    const std::vector<AnimatedPictogram> expected{
        {12, QStringLiteral("לאכול"), true, 0xFF1A2B3Cu, 1500},
        {13, QStringLiteral("לשתות"), std::nullopt, std::nullopt, std::nullopt},
        {14, QStringLiteral("לרוץ"), std::nullopt, std::nullopt, std::nullopt},
    };
    EXPECT_EQ(clips, expected);
}

TEST(AnimatedPictogramsTest, OnlyAHashAndSixHexadecimalDigitsGiveABackground)
{
    // The row ending in a newline catches a pattern closed with "$", which in regular expressions
    // also matches just before a final newline. Eight digits are refused too, so a file cannot
    // supply its own alpha.
    const std::map<std::string, std::optional<Argb>> cases{
        {"#00ff7F", 0xFF00FF7Fu},  {"00FF7F", std::nullopt},   {"#0F7", std::nullopt},      {"#FF00FF7F", std::nullopt},
        {"#00FF7G", std::nullopt}, {" #00FF7F", std::nullopt}, {"#00FF7F\n", std::nullopt}, {"", std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        // A colour that cannot be read costs the clip only its background: the clip itself still
        // loads, or front() would have nothing to return. Json::array makes the one-element list
        // explicit, because plain braces around a single value can be taken as a copy of it.
        const Json json = Json::array({Json{{"id", 1}, {"word", "w"}, {"bgColor", text}}});
        EXPECT_EQ(AnimatedPictogramSet::fromJson(json).front().bgColor, expected) << '"' << text << '"';
    }
}

TEST(AnimatedPictogramsTest, ABadFileLoadsNoClipsAndIsReadAgainNextTime)
{
    const char *good = R"([{"id": 100257, "word": "לאכול"}])";
    struct Case {
        const char *name;
        const char *file; // none: no file
    };
    // Reading is all or nothing: in the row with an element lacking its word, the first element is
    // valid and is still dropped. The last row's 1e12 is a proper number but far above
    // 2,147,483,647, the largest 32-bit int.
    const Case cases[] = {
        {"no file", nullptr},
        {"not JSON", "[{"},
        {"not a list", R"({"id": 1, "word": "w"})"},
        {"an element without a word", R"([{"id": 100257, "word": "לאכול"}, {"id": 2}])"},
        {"a word that is no text", R"([{"id": 2, "word": 5}])"},
        {"an id that is no number", R"([{"id": "2", "word": "w"}])"},
        {"an element without an id", R"([{"word": "w"}])"},
        {"a flag of the wrong type", R"([{"id": 2, "word": "w", "hasAlpha": "yes"}])"},
        {"an id beyond the integers", R"([{"id": 1e12, "word": "w"}])"},
    };
    for (const Case &c : cases) {
        // Each row gets its own bundle and set, since a list kept from an earlier row would hide
        // the failure.
        auto bundle = std::make_shared<InMemoryAssetBundle>();
        if (c.file)
            bundle->set(clipsKey, c.file);
        AnimatedPictogramSet set(bundle);
        // Clears the shared log, so the first entry afterwards belongs to this row's load.
        DebugLogService::shared().clear();

        EXPECT_TRUE(resultOf(set.load()).empty()) << c.name;
        const QList<DebugLogEntry> log = DebugLogService::shared().entries();
        ASSERT_FALSE(log.isEmpty()) << c.name;
        EXPECT_EQ(log.front().level, u"warn") << c.name;
        EXPECT_TRUE(log.front().message.startsWith(u"Animated pictograms could not be read")) << c.name;

        // Repairs the file under the same set object. If the empty result had been kept, the
        // second load would return it again.
        bundle->set(clipsKey, good);
        const std::vector<AnimatedPictogram> clips = resultOf(set.load());
        ASSERT_EQ(clips.size(), 1u) << c.name << ": a failure is not kept";
        EXPECT_EQ(clips.front().id, 100257) << c.name;
    }
}

TEST(AnimatedPictogramsTest, TheLoadedListIsKept)
{
    auto bundle = std::make_shared<InMemoryAssetBundle>();
    bundle->set(clipsKey, R"([{"id": 1, "word": "a"}, {"id": 2, "word": "b"}])");
    AnimatedPictogramSet set(bundle);
    const std::vector<AnimatedPictogram> first = resultOf(set.load());
    ASSERT_EQ(first.size(), 2u);
    // With the file gone, a second read could only fail and give an empty list, so equal results
    // must come from memory.
    bundle->remove(clipsKey);
    EXPECT_EQ(resultOf(set.load()), first);
    // The third load matters: had the second one moved the kept list out to its caller, this one
    // would come back empty.
    EXPECT_EQ(resultOf(set.load()), first) << "a kept list is handed out as a copy";
    EXPECT_EQ(bundle->reads(), 1);
}

TEST(AnimatedPictogramsTest, WordsLoseTheirMarksAndExtraSpaces)
{
    // Three rules at once: vowel points are removed, runs of blanks, tabs and line breaks shrink
    // to one space, and both ends are trimmed. The spelling is otherwise left alone, as the next
    // check shows.
    EXPECT_EQ(AnimatedTileMatcher::normalizeWord(QStringLiteral("  לֶאֱכוֹל\t  אוֹכֶל \n")), u"לאכול אוכל");
    EXPECT_EQ(AnimatedTileMatcher::normalizeWord(QStringLiteral("לאכול")), u"לאכול");
    EXPECT_EQ(AnimatedTileMatcher::normalizeWord(QStringLiteral(" \t ")), u"");
}

TEST(AnimatedTileMatcherTest, ThePicturesPictogramComesBeforeItsConceptAndTheWordComesLast)
{
    PictureCatalogue catalogue; // ARASAAC 7 -> 23, 8 -> 32 (no concept), 16 -> 52 (walk: 50 to 53)
    // Positions matter, since the cases refer to clips by index. Id 23 appears at 0 and 2, and the
    // words at 0 and 3 are equal once the vowel points are removed, which tests that the first
    // clip wins. Ids 50 and 51, at 1 and 5, belong to the same concept.
    const std::vector<AnimatedPictogram> clips = clipsOf(R"([
        {"id": 23, "word": "לאכול"},
        {"id": 50, "word": "ללכת"},
        {"id": 23, "word": "אחר"},
        {"id": 99, "word": "לֶאֱכוֹל"},
        {"id": 60, "word": "  לִשְׁתּוֹת "},
        {"id": 51, "word": "ללכת בשבילים"}])");
    // The identifier map is passed by address, so the catalogue has to live at least as long as
    // the matcher is used.
    const AnimatedTileMatcher matcher(clips, catalogue.concepts, &catalogue.idMap);
    struct Case {
        const char *name;
        QString path;
        QString word;
        std::optional<int> clip; // the matched clip's index in the list
    };
    // For example, ARASAAC 16 maps to 52, which has no clip; its concept covers 50 to 53, and the
    // first clip among those is id 50 at index 1. ARASAAC 8 maps to 32 with neither clip nor
    // concept, so the word decides. The path ending in kivoru/99 finds nothing although a clip
    // with id 99 exists, because the map does not know that identifier and the word "x" matches no
    // clip.
    const Case cases[] = {
        {"a legacy path's pictogram, whatever the word", QStringLiteral("assets/images/arasaac/7.png"),
         QStringLiteral("ללכת"), 0},
        {"a legacy path with a query", QStringLiteral("media/ARASAAC/7.PNG?v=2"), QStringLiteral("x"), 0},
        {"the first clip of a pictogram", QStringLiteral("assets/images/arasaac/7.png"), QStringLiteral("אחר"), 0},
        {"a pictogram without a clip gets its concept's first clip", QStringLiteral("assets/images/arasaac/16.png"),
         QStringLiteral("x"), 1},
        {"an own pictogram path", QStringLiteral("assets/images/kivoru/60.png"), QStringLiteral("x"), 4},
        {"an own pictogram path of a concept", QStringLiteral("assets/images/kivoru/52.png"), QStringLiteral("x"), 1},
        {"a pictogram without clip or concept falls back to the word", QStringLiteral("assets/images/arasaac/8.png"),
         QStringLiteral("ללכת"), 1},
        {"an own identifier the map does not know", QStringLiteral("assets/images/kivoru/99.png"), QStringLiteral("x"),
         std::nullopt},
        {"a word with vowel points and blanks", QStringLiteral("/media/images/photo.jpg"), QStringLiteral(" לִשְׁתּוֹת  "),
         4},
        {"doubled inner spaces", QString(), QStringLiteral("ללכת   בשבילים"), 5},
        {"the first clip of a word", QString(), QStringLiteral("לאכול"), 0},
        {"a word of a later clip of the same id", QString(), QStringLiteral("אחר"), 2},
        {"an unknown word", QString(), QStringLiteral("לישון"), std::nullopt},
        {"no word", QString(), QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        // Compares the whole clip and not just the id, as indexes 0 and 2 share id 23 and differ
        // only in their word.
        const std::optional<AnimatedPictogram> expected =
            c.clip ? std::optional(clips[std::size_t(*c.clip)]) : std::nullopt;
        EXPECT_EQ(matcher.clipFor(c.path, c.word), expected) << c.name;
    }
}

// A catalogue that knows the words of a few pictograms per language; ids listed in `failing`
// make the look-up fail.
class WordsByPictogram : public AacImageProvider {
public:
    // Keyed by language and then pictogram id, so the same id can have different words in each
    // language.
    std::map<std::pair<QString, int>, std::vector<QString>> words;
    std::set<int> failing;
    // Every look-up in call order, including the ones that fail.
    std::vector<std::pair<int, QString>> asked;

    QCoro::Task<std::vector<ImageSuggestion>> wordsForKivoruId(int kivoruId, QString language) override
    {
        // Recorded before the throw; otherwise the test could not see that a failing clip was
        // asked for at all.
        asked.emplace_back(kivoruId, language);
        // The co_return below makes this method a coroutine, so the exception is stored in the
        // task and reaches the caller when it awaits the result.
        if (failing.count(kivoruId))
            throw std::runtime_error("the word list cannot be read");
        std::vector<ImageSuggestion> entries;
        // The map's operator[] creates an empty list for an unknown key, so a language without
        // words yields no entries and is not a failure.
        for (const QString &word : words[{language, kivoruId}])
            entries.push_back({.word = word, .kivoruId = kivoruId});
        co_return entries;
    }
    // Without a co_return this is an ordinary function, so it throws at the call itself and not
    // through a task.
    QCoro::Task<std::vector<ImageSuggestion>> searchImages(QString) override { throw std::logic_error("unused"); }
    QCoro::Task<std::vector<ImageSuggestion>> searchImageChoices(QString, std::optional<QSet<int>>, int) override
    {
        throw std::logic_error("unused");
    }
    QCoro::Task<QString> getImagePath(QString, QString, QString) override { throw std::logic_error("unused"); }
};

TEST(AnimatedWordsTest, TheClipsWordsAndTheirCatalogueWordsInTheLanguageOnceEach)
{
    const std::vector<AnimatedPictogram> clips = clipsOf(R"([
        {"id": 1, "word": " לאכול "}, {"id": 2, "word": "לשתות"}, {"id": 3, "word": "לרוץ"}])");
    auto catalogue = std::make_shared<WordsByPictogram>();
    catalogue->words = {
        {{"he", 1}, {"אוכל", "לאכול"}}, {{"he", 2}, {"שתייה"}},        {{"he", 3}, {" ", "ריצה "}},
        {{"en", 1}, {"eat", " food"}},  {{"en", 2}, {"drink", "eat"}}, {{"ar", 2}, {"يشرب"}},
    };
    // Pictograms 2 and 3 fail in the first round, which leaves clip 1 as the only one with
    // catalogue words.
    catalogue->failing = {2, 3};

    struct Case {
        const char *language;
        std::vector<QString> expected;
    };
    // In Hebrew the clips' own words count too, trimmed and ahead of their catalogue words, so
    // clips 2 and 3 still contribute theirs when the look-up fails. In the other languages only
    // catalogue words are used: "drink" is missing in English because look-up 2 failed, and Arabic
    // is empty because its only word belongs to pictogram 2.
    const Case cases[] = {
        {"he", {"לאכול", "אוכל", "לשתות", "לרוץ"}},
        {"en", {"eat", "food"}},
        {"ar", {}},
    };
    for (const Case &c : cases) {
        // The list of look-ups grows across calls, so it is emptied to compare one language at a
        // time.
        catalogue->asked.clear();
        const QString language = QString::fromLatin1(c.language);
        EXPECT_EQ(resultOf(animatedWordsFor(clips, catalogue, language)), c.expected) << c.language;
        const std::vector<std::pair<int, QString>> asked{{1, language}, {2, language}, {3, language}};
        EXPECT_EQ(catalogue->asked, asked) << c.language << ": every clip is looked up, failures or not";
    }

    // The second round repeats Hebrew and English with working look-ups. The blank word of
    // pictogram 3 must be skipped, and the "eat" of pictogram 2 must not appear again, as
    // pictogram 1 already supplied it.
    catalogue->failing.clear();
    EXPECT_EQ(resultOf(animatedWordsFor(clips, catalogue, QStringLiteral("he"))),
              (std::vector<QString>{"לאכול", "אוכל", "לשתות", "שתייה", "לרוץ", "ריצה"}));
    EXPECT_EQ(resultOf(animatedWordsFor(clips, catalogue, QStringLiteral("en"))),
              (std::vector<QString>{"eat", "food", "drink"}));
}

} // namespace
} // namespace kivoru
