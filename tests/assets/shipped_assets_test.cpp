// Checks the asset tree that ships with the program: every data file in the format its reader
// expects, every picture, clip and poster present, and a licence for every file.

#include "core/json.h"
#include "data/repositories/hebrew_word_forms.h"
#include "data/services/concept_catalog.h"
#include "data/services/word_list_rows.h"
#include "domain/enums.h"
#include "platform/app_directories.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace kivoru {
namespace {

// Own numbers the alias group of three pictures uses; either all three ship as one picture or
// none is used.
const std::set<int> aliasGroup{23, 12847, 13372};

// The slash is added here, so callers pass paths such as "data/words.json" without a leading one.
QString assetPath(const QString &relative)
{
    return assetsDirectory() + QLatin1Char('/') + relative;
}

// A failure to open is recorded but does not stop the caller: readAll on the unopened file gives
// empty bytes. ADD_FAILURE is used because the fatal ASSERT macros cannot be used in a function
// that returns a value.
QByteArray readAsset(const QString &relative)
{
    QFile file(assetPath(relative));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << relative.toStdString();
    return file.readAll();
}

Json parseAsset(const QString &relative)
{
    const QByteArray bytes = readAsset(relative);
    // The last argument turns exceptions off, so bad input, including the empty bytes of an
    // unreadable file, comes back as a discarded value. Such a value is neither array nor object,
    // so the shape assertions in the tests reject it.
    Json value = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (value.is_discarded())
        ADD_FAILURE() << relative.toStdString() << " is not valid JSON";
    return value;
}

// Throws when the value is not a string, which fails the running test. Fields that may be absent
// go through json::optString instead.
QString text(const Json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

// Works on its own copy of the word and returns it, so callers can compare the result with the
// original: equal means the word had nothing to strip. The range is inclusive and also takes in
// the Hebrew hyphen U+05BE, so a word written with that character counts as marked.
QString stripHebrewMarks(QString word)
{
    static const QRegularExpression marks(QStringLiteral("[\\x{0591}-\\x{05C7}]"));
    return word.remove(marks);
}

// Exact, case-sensitive comparison. The length is passed along because a string_view need not end
// in a null character.
bool isWordCategoryName(const QString &name)
{
    for (std::string_view known : EnumTraits<WordCategory>::names)
        if (name == QLatin1String(known.data(), qsizetype(known.size())))
            return true;
    return false;
}

// Catalogue categories beyond the program's own.
bool isCatalogueCategory(const QString &name)
{
    return isWordCategoryName(name) || name == QLatin1String("social") || name == QLatin1String("question");
}

// Names an entry for failure messages by its zero-based position in the JSON array: the thirteenth
// entry of words.json reads "words.json[12]".
std::string where(const char *file, std::size_t index)
{
    return std::string(file) + "[" + std::to_string(index) + "]";
}

// Holds one parsed copy of each main data file for the whole suite, so the tests must treat the
// documents as read-only. The pointers are not const, and operator[] on a non-const Json object
// inserts a null for a missing key, which later tests would then see; binding an entry to a const
// reference first avoids that.
class ShippedAssets : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. A file that cannot be read or parsed is
    // reported here, and its pointer still refers to a valid Json object, so no test dereferences
    // null.
    static void SetUpTestSuite()
    {
        hebrew = new Json(parseAsset(QStringLiteral("data/words.json")));
        arabic = new Json(parseAsset(QStringLiteral("data/words.ar.json")));
        english = new Json(parseAsset(QStringLiteral("data/words.en.json")));
        idMap = new Json(parseAsset(QStringLiteral("data/kivoru_id_map.json")));
        pictograms = new Json(parseAsset(QStringLiteral("data/kivoru_pictograms.json")));
        concepts = new Json(parseAsset(QStringLiteral("data/kivoru_concepts.json")));
        clips = new Json(parseAsset(QStringLiteral("data/animated_pictograms.json")));
    }
    // The pointers keep their old values after this; a repeated run calls SetUpTestSuite again,
    // which overwrites them before any test reads them.
    static void TearDownTestSuite()
    {
        for (Json *j : {hebrew, arabic, english, idMap, pictograms, concepts, clips})
            delete j;
    }

    // Every own number a shipped file uses for a picture.
    static std::map<int, std::string> ownIdsInUse()
    {
        // Maps a picture number to the first place that uses it. emplace keeps the existing entry,
        // so a number found in both words.json and a clip is reported under words.json.
        std::map<int, std::string> used;
        // Only the first pair is spelled out; the braced ones after it take their type from it.
        // Entries without a kivoru_id are skipped, since a word may have no picture.
        for (const auto &[list, name] :
             {std::pair{hebrew, "words.json"}, {arabic, "words.ar.json"}, {english, "words.en.json"}})
            for (std::size_t i = 0; i < list->size(); ++i)
                if (const auto id = json::optInt((*list)[i], "kivoru_id"))
                    used.emplace(int(*id), where(name, i));
        // Unlike in the word lists, the number is required here and for the clips below: get
        // throws if it is missing or not a number.
        for (const Json &conceptJson : (*concepts)["concepts"])
            for (const Json &artwork : conceptJson["images"])
                used.emplace(artwork["kivoru_id"].get<int>(), "concept " + conceptJson["id"].get<std::string>());
        for (std::size_t i = 0; i < clips->size(); ++i)
            used.emplace((*clips)[i]["id"].get<int>(), where("animated_pictograms.json", i));
        return used;
    }

    static std::set<int> shippedIds()
    {
        std::set<int> ids;
        for (const Json &id : *pictograms)
            ids.insert(id.get<int>());
        return ids;
    }

    // Array of word entries. The Arabic and English arrays run parallel to it, so index i means
    // the same entry in all three.
    static inline Json *hebrew = nullptr;
    static inline Json *arabic = nullptr;
    static inline Json *english = nullptr;
    // Object whose keys are decimal strings and whose values are the program's own picture
    // numbers.
    static inline Json *idMap = nullptr;
    // Plain array of the picture numbers that ship.
    static inline Json *pictograms = nullptr;
    // Object with a "concepts" array; each concept has an id and the list of images that can
    // depict it.
    static inline Json *concepts = nullptr;
    // Array of clips; a clip's id also names its animation and poster files.
    static inline Json *clips = nullptr;
};

// Feeds the raw bytes to the program's own reader and then compares each row with the JSON entry
// at the same index. This relies on the reader returning one row per entry, in file order.
TEST_F(ShippedAssets, TheWordTableSeederReadsTheHebrewList)
{
    std::vector<WordListRow> rows;
    ASSERT_NO_THROW(rows = readWordListRows(readAsset(QStringLiteral("data/words.json"))));
    // A lower bound rather than an exact count: the list can grow, but a truncated file fails.
    EXPECT_GE(rows.size(), 1000u);

    std::set<std::pair<QString, QString>> seen;
    std::size_t verbs = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const WordListRow &row = rows[i];
        const Json &entry = (*hebrew)[i];
        EXPECT_EQ(row.wordHebrew, row.wordHebrew.trimmed()) << where("words.json", i);
        EXPECT_FALSE(row.wordHebrew.isEmpty()) << where("words.json", i);
        // The list holds plain spellings; the forms with vowel marks live in
        // nikud_dictionary.json, keyed by these spellings.
        EXPECT_EQ(stripHebrewMarks(row.wordHebrew), row.wordHebrew) << where("words.json", i);
        EXPECT_TRUE(isCatalogueCategory(row.category)) << where("words.json", i) << " " << row.category.toStdString();
        // Word and category together must be unique, so one spelling may appear again under a
        // different category but not twice under the same one.
        EXPECT_TRUE(seen.insert({row.wordHebrew, row.category}).second)
            << where("words.json", i) << " repeats " << row.wordHebrew.toStdString();
        // A picture path names the entry's own picture, and no picture means no path.
        const QString expectedPath =
            row.kivoruId ? QStringLiteral("assets/images/kivoru/%1.png").arg(*row.kivoruId) : QString();
        // Picture 412 must give "assets/images/kivoru/412.png". For a row without a picture the
        // expected value is a null QString, which compares equal to an empty one.
        EXPECT_EQ(row.imagePath, expectedPath) << where("words.json", i);
        // The presence check comes first because entry is const, and operator[] on a const Json
        // object requires the key to exist.
        ASSERT_TRUE(entry.contains("tags") && entry["tags"].is_array()) << where("words.json", i);
        ASSERT_TRUE(entry.contains("categories") && entry["categories"].is_array()) << where("words.json", i);
        EXPECT_FALSE(entry["categories"].empty()) << where("words.json", i);
        // A missing plural is turned into an empty string, so it fails in the same way as an empty
        // one.
        if (row.category == QLatin1String("noun")) {
            EXPECT_FALSE(json::optString(entry, "plural").value_or(QString()).isEmpty()) << where("words.json", i);
        }
        if (row.category == QLatin1String("verb"))
            ++verbs;
    }
    EXPECT_GE(verbs, 150u);
}

// Compares exact spellings, and the list's words carry no vowel marks, so a redirect target
// written with marks would not be found.
TEST_F(ShippedAssets, EveryTypedFormLeadsToAWordOfTheList)
{
    QSet<QString> words;
    for (const Json &entry : *hebrew)
        words.insert(text(entry["word_hebrew"]));
    for (const QString &target : hebrewRedirects())
        EXPECT_TRUE(words.contains(target)) << target.toStdString();
}

TEST_F(ShippedAssets, ArabicAndEnglishListsGiveEveryHebrewEntryItsWord)
{
    for (const auto &[list, name] : {std::pair{arabic, "words.ar.json"}, {english, "words.en.json"}}) {
        ASSERT_TRUE(list->is_array()) << name;
        // Must be fatal: the loop below uses the same index in both arrays, and entries are paired
        // by position alone. An entry added to one list has to be added at the same place in the
        // other two.
        ASSERT_EQ(list->size(), hebrew->size()) << name;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json &entry = (*list)[i];
            const Json &source = (*hebrew)[i];
            const QString word = json::optString(entry, "word").value_or(QString());
            EXPECT_FALSE(word.isEmpty()) << where(name, i);
            EXPECT_EQ(word, word.trimmed()) << where(name, i);
            EXPECT_FALSE(entry.contains("word_norm")) << where(name, i);
            EXPECT_EQ(entry["word_hebrew"], source["word_hebrew"]) << where(name, i);
            EXPECT_EQ(entry["word_category"], source["word_category"]) << where(name, i);
            // The foreign entry shows the Hebrew entry's own picture.
            EXPECT_EQ(json::optInt(entry, "kivoru_id"), json::optInt(source, "kivoru_id")) << where(name, i);
            EXPECT_EQ(entry["image_path"], source["image_path"]) << where(name, i);
            // The Hebrew entry decides whether a plural is needed.
            if (source["word_category"] == "noun") {
                EXPECT_FALSE(json::optString(entry, "plural").value_or(QString()).isEmpty()) << where(name, i);
            }
        }
    }
}

// The keys are checked only for their form. The numbers in use are looked up among the values,
// because those are the program's own picture numbers.
TEST_F(ShippedAssets, TheIdentifierMapKnowsEveryOwnPictureInUse)
{
    ASSERT_TRUE(idMap->is_object());
    std::set<int> values;
    // Anchored at both ends and limited to ASCII digits, so an empty key, a sign or a space fails.
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+$"));
    for (const auto &[key, value] : idMap->items()) {
        // The loader skips bad entries silently; the shipped file has none.
        EXPECT_TRUE(decimal.match(QString::fromStdString(key)).hasMatch()) << key;
        // Fatal, because the next line converts the value to int.
        ASSERT_TRUE(value.is_number_integer()) << key;
        // A set, since several keys may lead to the same picture.
        values.insert(value.get<int>());
    }
    for (const auto &[id, user] : ownIdsInUse())
        EXPECT_TRUE(values.count(id)) << user << " uses " << id << ", which the map does not know";
}

TEST_F(ShippedAssets, EveryShippedPictureIsASquareTransparentPng)
{
    ASSERT_TRUE(pictograms->is_array());
    std::set<int> listed;
    for (const Json &id : *pictograms) {
        ASSERT_TRUE(id.is_number_integer());
        // insert reports false for a number already present, which is how a duplicate in the list
        // shows up.
        EXPECT_TRUE(listed.insert(id.get<int>()).second) << "listed twice: " << id.get<int>();
    }
    EXPECT_GE(listed.size(), 700u);
    for (int id : listed) {
        const QString path = assetPath(QStringLiteral("images/kivoru/%1.png").arg(id));
        // Format and size come from the PNG header, so every listed picture can be checked without
        // decoding its pixels; only the sample further down is decoded in full.
        QImageReader reader(path);
        ASSERT_TRUE(reader.canRead()) << path.toStdString();
        EXPECT_EQ(reader.format(), QByteArray("png")) << path.toStdString();
        EXPECT_EQ(reader.size(), QSize(512, 512)) << path.toStdString();
    }
    // Spot-check the pixels of a few: transparent corners, and a picture drawn in the middle.
    int checked = 0;
    // Takes the 1st, 98th, 195th picture and so on. The set is sorted, so the same list gives the
    // same sample on every run, and 700 pictures yield 8 samples.
    for (int id : listed) {
        if (checked++ % 97 != 0)
            continue;
        const QImage image(assetPath(QStringLiteral("images/kivoru/%1.png").arg(id)));
        ASSERT_TRUE(image.hasAlphaChannel()) << id;
        // 511 is the last row and column of a 512-pixel picture, whose size the loop above has
        // checked.
        for (const QPoint corner : {QPoint(0, 0), QPoint(511, 0), QPoint(0, 511), QPoint(511, 511)})
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << id;
        int drawn = 0;
        // Samples a grid over the central area: (448 - 64) / 16 gives 24 steps each way, 576
        // points in all. A point counts as drawn if it is not fully transparent, and more than 57
        // of them, about a tenth, must be.
        for (int y = 64; y < 448; y += 16)
            for (int x = 64; x < 448; x += 16)
                drawn += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(drawn, 24 * 24 / 10) << id;
    }
    // No picture ships without being listed.
    const QDir folder(assetPath(QStringLiteral("images/kivoru")));
    // Dropping the four characters of ".png" leaves the number, so "412.png" is looked up as 412.
    // A name that is not a number converts to 0 and fails unless 0 is listed.
    for (const QString &file : folder.entryList({QStringLiteral("*.png")}, QDir::Files))
        EXPECT_TRUE(listed.count(file.chopped(4).toInt())) << file.toStdString() << " is not listed";
    // Every word's picture ships.
    for (const auto &[id, user] : ownIdsInUse())
        EXPECT_TRUE(listed.count(id)) << user << " uses " << id << ", which does not ship";
}

// Collects the members of the group that are in use. If only 23 and 12847 were used, the result
// would be neither empty nor the whole group, and the test would fail.
TEST_F(ShippedAssets, TheAliasGroupIsUsedWholeOrNotAtAll)
{
    const auto used = ownIdsInUse();
    std::set<int> present;
    for (int id : aliasGroup)
        if (used.count(id))
            present.insert(id);
    EXPECT_TRUE(present.empty() || present == aliasGroup);
}

TEST_F(ShippedAssets, ConceptsLoadAndThePictureSettingsChangeWhatTheyShow)
{
    // An optional, so that the catalogue can be created inside the assertion's own block and still
    // be used after it, without needing a default constructor.
    std::optional<ConceptCatalog> catalog;
    ASSERT_NO_THROW(catalog = ConceptCatalog::fromJson(*concepts));
    const Json &list = (*concepts)["concepts"];
    EXPECT_GE(list.size(), 40u);

    static const QSet<QString> styles{QStringLiteral("realistic"), QStringLiteral("stick"), QStringLiteral("adult")};
    static const QSet<QString> depictions{QStringLiteral("male"),       QStringLiteral("female"),
                                          QStringLiteral("ungendered"), QStringLiteral("not_applicable"),
                                          QStringLiteral("mixed"),      QStringLiteral("unknown")};
    // Pictures that word entries show; each concept below must contain at least one of them.
    std::set<int> wordIds;
    for (const Json &entry : *hebrew)
        if (const auto id = json::optInt(entry, "kivoru_id"))
            wordIds.insert(int(*id));

    // Each counter holds the number of concepts whose first candidate changes when that one
    // setting is applied; a comparison adds 1 when true and 0 when false.
    int changedByStyle = 0, changedByGender = 0, changedByAccess = 0;
    for (const Json &conceptJson : list) {
        const std::string id = conceptJson["id"].get<std::string>();
        const Json &images = conceptJson["images"];
        EXPECT_GE(images.size(), 2u) << id;
        bool shownByAWord = false;
        for (const Json &artwork : images) {
            EXPECT_TRUE(styles.contains(text(artwork["style"]))) << id;
            EXPECT_TRUE(depictions.contains(text(artwork["depiction"]))) << id;
            shownByAWord = shownByAWord || wordIds.count(artwork["kivoru_id"].get<int>());
        }
        // A concept that no word shows is never reached.
        EXPECT_TRUE(shownByAWord) << id;

        ConceptCatalog::CandidatesArgs args;
        // Asks about the concept through its first image. With no preference set, the first
        // candidate is the baseline for the three comparisons below, and front() relies on the
        // catalogue returning at least one candidate.
        args.kivoruId = images[0]["kivoru_id"].get<int>();
        const int plain = catalog->candidates(args).front();
        // Applies one change to a fresh copy of the plain arguments, so the settings are tried one
        // at a time and do not add up.
        auto first = [&](auto change) {
            ConceptCatalog::CandidatesArgs a = args;
            change(a);
            return catalog->candidates(a).front();
        };
        changedByStyle += first([](auto &a) { a.preferredStyle = QStringLiteral("stick"); }) != plain;
        changedByGender += first([](auto &a) { a.gender = UserGender::female; }) != plain;
        changedByAccess += first([](auto &a) { a.accessibleFirst = true; }) != plain;
    }
    // Not every concept has an image for each setting, so the test asks for a minimum number of
    // changes rather than one per concept. If the catalogue ignored a setting, its counter would
    // stay at 0.
    EXPECT_GE(changedByStyle, 30);
    EXPECT_GE(changedByGender, 10);
    EXPECT_GE(changedByAccess, 3);
}

// The dictionary maps a plain word to an object, which in turn maps a category to the marked form
// of the word in that category.
TEST_F(ShippedAssets, VowelMarkedFormsBelongToTheirWords)
{
    const Json dictionary = parseAsset(QStringLiteral("data/nikud_dictionary.json"));
    ASSERT_TRUE(dictionary.is_object());
    EXPECT_GE(dictionary.size(), 500u);
    QSet<QString> words;
    for (const Json &entry : *hebrew)
        words.insert(text(entry["word_hebrew"]).trimmed());
    for (const auto &[key, forms] : dictionary.items()) {
        const QString word = QString::fromStdString(key);
        // A key must already be in normal form: no marks, no outer spaces, lower case.
        // Lower-casing leaves Hebrew letters alone and matters only for words containing letters
        // such as Latin ones.
        EXPECT_EQ(word, stripHebrewMarks(word).trimmed().toLower()) << key << " is not a normalised word";
        EXPECT_TRUE(words.contains(word)) << key << " is not a word of the list";
        ASSERT_TRUE(forms.is_object()) << key;
        for (const auto &[category, form] : forms.items()) {
            // Uses the narrower check on purpose of the data: the extra catalogue categories
            // "social" and "question" are not accepted as keys here.
            EXPECT_TRUE(isWordCategoryName(QString::fromStdString(category))) << key << " " << category;
            ASSERT_TRUE(form.is_string()) << key;
            const QString marked = text(form);
            // Stripping must change the form; if it does not, the form has no marks at all.
            EXPECT_NE(stripHebrewMarks(marked), marked) << key << " has no marks";
            // Without its marks the form must have exactly the letters of its key. simplified()
            // trims and collapses runs of spaces, so a difference in spacing alone is accepted
            // while an added or dropped letter is not.
            EXPECT_EQ(stripHebrewMarks(marked).simplified(), word.simplified())
                << key << " -> " << form.get<std::string>();
        }
    }
}

// The reviewed lists beside the vocabulary's sources; the shipped lists must agree with them.
Json readVocabularySource(const char *name)
{
    // The path is built from a macro holding the source asset directory as a string literal, so
    // these lists are read from the source tree and not from the directory assetPath uses.
    QFile file(QStringLiteral(KIVORU_SOURCE_ASSETS_DIR "/../tools/vocabulary/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read tools/vocabulary/" << name;
        // A null value fails the caller's is_object or is_array assertion, which is where the test
        // stops. Content that does not parse is not reported here either; its discarded value is
        // caught by the same assertions.
        return Json();
    }
    const QByteArray bytes = file.readAll();
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
}

TEST_F(ShippedAssets, EveryHebrewWordHasItsVowelMarksUnlessReviewed)
{
    const Json dictionary = parseAsset(QStringLiteral("data/nikud_dictionary.json"));
    const Json reviewed = readVocabularySource("no_vowel_marks.json");
    ASSERT_TRUE(reviewed.is_object());
    std::size_t unmarked = 0;
    for (std::size_t i = 0; i < hebrew->size(); ++i) {
        const QString word = text((*hebrew)[i]["word_hebrew"]);
        // One dictionary entry for the spelling is enough, whichever categories it covers.
        if (dictionary.contains(word.toStdString()))
            continue;
        // Counts list entries, not distinct words: an unmarked spelling listed under two
        // categories adds 2 towards the limit.
        ++unmarked;
        EXPECT_TRUE(reviewed.contains(word.toStdString()))
            << where("words.json", i) << " " << word.toStdString() << " has no vowel marks and no reviewed reason";
    }
    // The list is for the few words marks would mislead on, not a way round the rule.
    EXPECT_LE(unmarked, 20u);
    // Every exemption must state its reason, including those for words the loop above did not
    // meet.
    for (const auto &[word, reason] : reviewed.items())
        EXPECT_FALSE(reason.get<std::string>().empty()) << word;
}

TEST_F(ShippedAssets, EveryGenderedFormHasItsCounterpart)
{
    // Hebrew word -> gender ("זכר" / "נקבה" among its Hebrew tags).
    const QString male = QStringLiteral("זכר"), female = QStringLiteral("נקבה");
    // What is compared between the two forms of a phrase: category, picture and English word must
    // agree, and gender must differ.
    struct Form {
        QString category;
        std::optional<std::int64_t> picture;
        QString english;
        QString gender;
    };
    // Keyed by the Hebrew word alone, so if a gendered spelling occurs in two entries the later
    // one replaces the earlier.
    std::map<QString, Form> forms;
    for (std::size_t i = 0; i < hebrew->size(); ++i) {
        const Json &entry = (*hebrew)[i];
        QString gender;
        for (const Json &tag : entry["tags"])
            if (text(tag) == male || text(tag) == female)
                gender = text(tag);
        // Entries without either gender tag are not gendered forms and need no counterpart.
        if (gender.isEmpty())
            continue;
        // The gender is tagged in every language.
        const std::string englishTag = gender == male ? "male" : "female";
        const std::string arabicTag = gender == male ? "مذكر" : "مؤنث";
        // The foreign entry is found by the same index, which works because the three lists are
        // parallel.
        const Json &englishTags = (*english)[i]["tags"];
        EXPECT_NE(std::find(englishTags.begin(), englishTags.end(), englishTag), englishTags.end())
            << where("words.en.json", i);
        const Json &arabicTags = (*arabic)[i]["tags"];
        EXPECT_NE(std::find(arabicTags.begin(), arabicTags.end(), arabicTag), arabicTags.end())
            << where("words.ar.json", i);
        forms[text(entry["word_hebrew"])] = {text(entry["word_category"]), json::optInt(entry, "kivoru_id"),
                                             text((*english)[i]["word"]), gender};
    }
    for (const auto &[word, form] : forms) {
        bool counterpart = false;
        // Compares every form with every other. A word cannot be its own counterpart, since the
        // genders must differ, and two forms that both lack a picture agree on it.
        for (const auto &[other, otherForm] : forms)
            counterpart = counterpart || (otherForm.gender != form.gender && otherForm.category == form.category &&
                                          otherForm.picture == form.picture && otherForm.english == form.english);
        EXPECT_TRUE(counterpart) << word.toStdString() << " has no counterpart of the other gender";
    }
    // The phrases a child says most, in both forms, found by search as words of their own.
    const std::pair<const char *, const char *> pairs[] = {{"אני צריך הפסקה", "אני צריכה הפסקה"},
                                                           {"אני לא יודע", "אני לא יודעת"},
                                                           {"תעזור לי", "תעזרי לי"},
                                                           {"שמח", "שמחה"},
                                                           {"עצוב", "עצובה"},
                                                           {"עייף", "עייפה"},
                                                           {"צריך", "צריכה"},
                                                           {"יכול", "יכולה"},
                                                           {"בוא נלך", "בואי נלך"}};
    // Being present in the map is already proof of a gender tag. The lookups are asserted before
    // use because the iterators are dereferenced right after.
    for (const auto &[masculine, feminine] : pairs) {
        const auto m = forms.find(QString::fromUtf8(masculine));
        const auto f = forms.find(QString::fromUtf8(feminine));
        ASSERT_NE(m, forms.end()) << masculine << " is not a masculine entry";
        ASSERT_NE(f, forms.end()) << feminine << " is not a feminine entry";
        EXPECT_EQ(m->second.gender, male) << masculine;
        EXPECT_EQ(f->second.gender, female) << feminine;
        EXPECT_EQ(m->second.picture, f->second.picture) << masculine;
    }
}

// The words of a list that have a picture.
QSet<QString> picturedWordsOf(const Json &list, const char *key)
{
    // A spelling with several entries is included as soon as one of them has a picture. The key
    // differs by list: "word_hebrew" in the Hebrew one, "word" in the others.
    QSet<QString> words;
    for (const Json &entry : list)
        if (json::optInt(entry, "kivoru_id"))
            words.insert(text(entry[key]));
    return words;
}

TEST_F(ShippedAssets, EveryCoreWordIsAWordWithAPictureInAllThreeLanguages)
{
    const Json core = readVocabularySource("core_words.json");
    ASSERT_TRUE(core.is_object() && core["words"].is_array());
    EXPECT_FALSE(core.value("source", std::string()).empty());
    // Exactly 100, so adding or removing a core word means changing this number as well.
    EXPECT_EQ(core["words"].size(), 100u);
    // Built once before the loop, so each core word costs one set lookup per language. Spellings
    // must match exactly, including upper and lower case.
    const std::pair<const char *, QSet<QString>> languages[] = {
        {"he", picturedWordsOf(*hebrew, "word_hebrew")},
        {"ar", picturedWordsOf(*arabic, "word")},
        {"en", picturedWordsOf(*english, "word")},
    };
    for (const Json &word : core["words"])
        for (const auto &[language, pictured] : languages)
            EXPECT_TRUE(pictured.contains(text(word[language])))
                << word.value("en", std::string()) << " (" << language << ") " << word[language].get<std::string>()
                << " is not a word with a picture";
}

// One picture serves one meaning: the two gendered forms of a phrase and a word that is another
// entry's plural count as one; words of different meanings may share a picture only inside one
// reviewed group of tools/vocabulary/shared_pictures.json.
TEST_F(ShippedAssets, APictureServesOneMeaningOrOneReviewedGroup)
{
    const Json shared = readVocabularySource("shared_pictures.json");
    ASSERT_TRUE(shared.is_array());
    // Maps a word to the index of its reviewed group. A word may be in one group only; otherwise
    // the check below could not tell which group permits the sharing.
    std::map<QString, std::size_t> groupOf;
    for (std::size_t g = 0; g < shared.size(); ++g) {
        EXPECT_FALSE(shared[g].value("reason", std::string()).empty()) << "shared_pictures.json[" << g << "]";
        for (const Json &word : shared[g]["words"])
            EXPECT_TRUE(groupOf.emplace(text(word), g).second) << word.get<std::string>() << " is in two groups";
    }

    const QString male = QStringLiteral("זכר"), female = QStringLiteral("נקבה");
    // Maps a plural to the entry it belongs to, keeping the first if two entries share it. Words
    // that are their own plural are left out: otherwise an entry with the same spelling in another
    // category would be taken for that noun.
    std::map<QString, std::size_t> pluralOwner;
    for (std::size_t i = 0; i < hebrew->size(); ++i)
        if (const auto plural = json::optString((*hebrew)[i], "plural");
            plural && *plural != text((*hebrew)[i]["word_hebrew"]))
            pluralOwner.emplace(*plural, i);
    // What an entry means: its word and category, a gendered phrase by its category and English
    // word, a plural by the entry it is the plural of.
    const auto meaningOf = [&](std::size_t i) {
        // Entries have the same meaning when the strings returned here are equal. The Hebrew word
        // is left out for gendered entries, since it is what differs between the two forms.
        const Json &entry = (*hebrew)[i];
        for (const Json &tag : entry["tags"])
            if (text(tag) == male || text(tag) == female)
                return QStringLiteral("gendered|%1|%2").arg(text(entry["word_category"]), text((*english)[i]["word"]));
        // An entry stands for itself unless its word is another entry's plural. If entry 7 has the
        // plural found at entry 90, both give the word and category of entry 7. Only one such step
        // is taken.
        std::size_t owner = i;
        if (const auto found = pluralOwner.find(text(entry["word_hebrew"])); found != pluralOwner.end())
            owner = found->second;
        return QStringLiteral("word|%1|%2")
            .arg(text((*hebrew)[owner]["word_hebrew"]), text((*hebrew)[owner]["word_category"]));
    };

    // Maps each picture to the indexes of the entries that show it.
    std::map<std::int64_t, std::vector<std::size_t>> users;
    for (std::size_t i = 0; i < hebrew->size(); ++i)
        if (const auto id = json::optInt((*hebrew)[i], "kivoru_id"))
            users[*id].push_back(i);
    // Groups that at least one picture really depends on; whatever is missing at the end is out of
    // date.
    std::set<std::size_t> needed;
    for (const auto &[id, entries] : users) {
        std::set<QString> meanings;
        // The empty optional stands for words in no group, so it counts as a value of its own.
        std::set<std::optional<std::size_t>> groups;
        std::map<std::size_t, std::set<QString>> meaningsOfGroup;
        std::string words;
        for (std::size_t i : entries) {
            meanings.insert(meaningOf(i));
            const QString word = text((*hebrew)[i]["word_hebrew"]);
            const auto group = groupOf.find(word);
            groups.insert(group == groupOf.end() ? std::nullopt : std::optional(group->second));
            if (group != groupOf.end())
                meaningsOfGroup[group->second].insert(meaningOf(i));
            words += " " + word.toStdString();
        }
        // A picture with a single meaning needs no group, however many entries show it.
        if (meanings.size() < 2)
            continue;
        // Two words in group 4 and one in no group give two values and fail. If no word is in a
        // group there is one value, but it is empty, so that fails too.
        EXPECT_TRUE(groups.size() == 1 && groups.begin()->has_value())
            << "picture " << id << " serves words of different meanings outside one reviewed group:" << words;
        // A group is needed only where two of its own meanings meet on one picture; several forms
        // of one meaning do not justify it.
        for (const auto &[group, groupMeanings] : meaningsOfGroup)
            if (groupMeanings.size() > 1)
                needed.insert(group);
    }
    // Every group is still needed: its words share a picture.
    for (std::size_t g = 0; g < shared.size(); ++g)
        EXPECT_TRUE(needed.count(g)) << "the words of shared_pictures.json[" << g << "] share no picture any more";
}

TEST_F(ShippedAssets, ReviewedWordsShipInTheirCorrectedForm)
{
    // Hebrew entry -> the word it ships in each language.
    struct Corrected {
        const char *hebrew;
        const char *arabic;
        const char *english;
    };
    // A null pointer means that the word in that language is not checked.
    const Corrected corrected[] = {
        {"להיכנס", nullptr, "go in"},     {"כדור מים", nullptr, "water polo"}, {"נמר", "نمر أرقط", "leopard"},
        {"קרוסלה", "دوامة خيل", nullptr}, {"לאפות", "خبز الكعك", "bake"},      {"לבד", "وحدي", "alone"},
        {"להפסיק", nullptr, "stop"},      {"לחלק", nullptr, "share out"},      {"לנסוע", nullptr, "go by car"},
    };
    // Keeps the first entry for each spelling, and its index is then used in the Arabic and
    // English lists.
    std::map<QString, std::size_t> index;
    for (std::size_t i = 0; i < hebrew->size(); ++i)
        index.emplace(text((*hebrew)[i]["word_hebrew"]), i);
    for (const Corrected &c : corrected) {
        const auto found = index.find(QString::fromUtf8(c.hebrew));
        ASSERT_NE(found, index.end()) << c.hebrew;
        if (c.arabic) {
            EXPECT_EQ(text((*arabic)[found->second]["word"]), QString::fromUtf8(c.arabic)) << c.hebrew;
        }
        if (c.english) {
            EXPECT_EQ(text((*english)[found->second]["word"]), QString::fromUtf8(c.english)) << c.hebrew;
        }
    }
    // The misspelt forms must be gone from the list itself, not merely stand beside the corrected
    // ones.
    for (const char *misspelt : {"להכנס", "כדורמים"})
        EXPECT_FALSE(index.count(QString::fromUtf8(misspelt))) << misspelt;
}

// Only the shape is checked, so an empty list passes.
TEST_F(ShippedAssets, CorrectionTablesAreLists)
{
    for (const char *name : {"data/word_overrides.json", "data/word_replacements.json"})
        EXPECT_TRUE(parseAsset(QString::fromLatin1(name)).is_array()) << name;
}

TEST_F(ShippedAssets, EveryClipHasItsAnimationAndPoster)
{
    ASSERT_TRUE(clips->is_array());
    EXPECT_EQ(clips->size(), 8u);
    // Exactly "#" and six hexadecimal digits; short forms and names are refused. The colour itself
    // is optional, unlike the duration.
    static const QRegularExpression colour(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    std::set<int> ids;
    QSet<QString> words;
    for (const Json &entry : *hebrew)
        words.insert(text(entry["word_hebrew"]));
    for (std::size_t i = 0; i < clips->size(); ++i) {
        const Json &clip = (*clips)[i];
        ASSERT_TRUE(clip["id"].is_number_integer()) << where("animated_pictograms.json", i);
        ASSERT_TRUE(clip["word"].is_string()) << where("animated_pictograms.json", i);
        const int id = clip["id"].get<int>();
        EXPECT_TRUE(ids.insert(id).second) << id;
        EXPECT_TRUE(words.contains(text(clip["word"]))) << where("animated_pictograms.json", i);
        if (const auto bg = json::optString(clip, "bgColor")) {
            EXPECT_TRUE(colour.match(*bg).hasMatch()) << bg->toStdString();
        }
        const auto duration = json::optInt(clip, "durationMs");
        ASSERT_TRUE(duration.has_value()) << id;
        EXPECT_GE(*duration, 1000) << id;
        EXPECT_LE(*duration, 2000) << id;

        QImageReader animation(assetPath(QStringLiteral("animations/%1.webp").arg(id)));
        ASSERT_TRUE(animation.canRead()) << id << ": " << animation.errorString().toStdString();
        EXPECT_TRUE(animation.supportsAnimation()) << id;
        // A still picture saved as WebP would have a single frame.
        EXPECT_GT(animation.imageCount(), 1) << id;
        const QSize size = animation.size();
        EXPECT_TRUE(size.width() >= 256 && size.width() <= 512 && size.width() == size.height()) << id;
        int total = 0;
        // Each read moves on to the next frame, so the delay is asked for after it. Eight frames
        // of 150 ms add up to 1200, which fits a stated durationMs from 1100 to 1300.
        for (int frame = 0; frame < animation.imageCount(); ++frame) {
            ASSERT_FALSE(animation.read().isNull()) << id << " frame " << frame;
            total += animation.nextImageDelay();
        }
        EXPECT_NEAR(total, *duration, 100) << id;

        // The poster must have the same size as the animation it stands for.
        const QImage poster(assetPath(QStringLiteral("animations/posters/%1.png").arg(id)));
        EXPECT_FALSE(poster.isNull()) << id;
        EXPECT_EQ(poster.size(), size) << id;
    }
}

TEST_F(ShippedAssets, EveryFileHasALicenceEntry)
{
    const Json licences = parseAsset(QStringLiteral("licences.json"));
    ASSERT_TRUE(licences.is_array());
    // One expression per licence entry. Each is anchored, so it has to match the whole path
    // relative to the asset directory, not just part of it.
    std::vector<QRegularExpression> patterns;
    for (const Json &entry : licences) {
        ASSERT_TRUE(entry["files"].is_string() && entry["licence"].is_string() && entry["source"].is_string());
        // "*" stays within one folder.
        patterns.emplace_back(QRegularExpression::wildcardToRegularExpression(text(entry["files"])));
        // "licence_text" may be absent, while "source" was required above and may also be free
        // text that names no file.
        for (const char *key : {"licence_text", "source"}) {
            if (!entry.contains(key))
                continue;
            const QString file = text(entry[key]);
            // A source is a file of the tree when it names one.
            if (file.contains(QLatin1Char('/')) || file.endsWith(QLatin1String(".md")) ||
                file.endsWith(QLatin1String(".txt"))) {
                EXPECT_TRUE(QFile::exists(assetPath(file))) << key << " " << file.toStdString();
            }
        }
    }
    const QDir root(assetsDirectory());
    QDirIterator it(assetsDirectory(), QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        // Patterns are written relative to the asset directory, so the iterator's full path is
        // shortened before matching.
        const QString relative = root.relativeFilePath(it.next());
        ++files;
        bool covered = false;
        for (const auto &pattern : patterns)
            covered = covered || pattern.match(relative).hasMatch();
        EXPECT_TRUE(covered) << relative.toStdString() << " has no licence entry";
    }
    // Without a minimum, an empty asset directory would pass, since the loop would have nothing to
    // check.
    EXPECT_GT(files, 700);
}

} // namespace
} // namespace kivoru
