/*
 * Covers reading the concept catalogue, ranking a concept's artworks and loading the file.
 * fromJson() gives a whole catalogue or throws; candidates() orders artwork ids by accessibility,
 * style, depiction and tie-breaks; the loader reads the asset once and turns a failure into the
 * shared empty catalogue. The first tests work on JSON text in memory. The loader tests use a
 * folder on disk, which they change between two loads to show that the first result is kept.
 */
#include "data/services/concept_catalog.h"

#include "data/services/task_result.h"
#include "support/run_task.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kivoru {
namespace {

using Args = ConceptCatalog::CandidatesArgs;

ConceptCatalog catalogOf(const char *text)
{
    return ConceptCatalog::fromJson(Json::parse(text));
}

std::shared_ptr<const ConceptCatalog> awaitCatalog(QFuture<std::shared_ptr<const ConceptCatalog>> future)
{
    // resultOf() takes a task, so the future is wrapped in a coroutine that awaits it. Passed as a
    // parameter, the future lives in the coroutine's own frame and does not depend on the
    // temporary lambda.
    return test::resultOf(
        [](QFuture<std::shared_ptr<const ConceptCatalog>> f) -> QCoro::Task<std::shared_ptr<const ConceptCatalog>> {
            co_return co_await f;
        }(future));
}

// An assets folder on disk holding only the concept file.
class ConceptAssets {
public:
    // QFile does not create missing folders, so data/ has to exist before the first write().
    ConceptAssets() { QDir(dir.path()).mkpath(QStringLiteral("data")); }
    void write(const QByteArray &json)
    {
        // An existing file is replaced whole, so one folder can serve a bad file first and a good
        // one later.
        QFile file(dir.path() + QStringLiteral("/data/kivoru_concepts.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }
    void remove() { QFile::remove(dir.path() + QStringLiteral("/data/kivoru_concepts.json")); }
    std::shared_ptr<const AssetBundle> bundle() const { return std::make_shared<FileSystemAssetBundle>(dir.path()); }

private:
    // Deletes the folder when the object goes, so the object has to outlive the loads made through
    // its bundles.
    QTemporaryDir dir;
};

// 10, 11 and 12 differ in depiction and style, so the order of c1 changes with the preferences. 11
// has a priority of its own, yet 10 and 11 swap places with the user's gender, so depiction
// outranks priority.
const char *kC1 = R"({"schema_version": 1, "concepts": [
    {"id": "c1", "images": [
        {"kivoru_id": 10, "style": "realistic", "depiction": "male"},
        {"kivoru_id": 11, "style": "realistic", "depiction": "female", "priority": 5},
        {"kivoru_id": 12, "style": "stick", "depiction": "ungendered"}]},
    {"id": "c2", "images": [{"kivoru_id": 30, "style": "stick", "depiction": "unknown"}]},
    {"id": "empty", "images": []}]})";

TEST(ConceptCatalogTest, ReadsConceptsAndArtworksWithTheirDefaults)
{
    // Unknown members such as extra and note are ignored, and null gives the default: priority 0,
    // accessible false. A negative priority is kept.
    const auto catalog = catalogOf(R"({"schema_version": 1, "extra": true, "concepts": [
        {"id": "c1", "note": "x", "images": [
            {"kivoru_id": 10, "style": "realistic", "depiction": "male", "priority": null, "accessible": null},
            {"kivoru_id": 11, "style": "cartoon", "depiction": "mixed", "priority": -2, "accessible": true}]},
        {"id": "c2", "images": []}]})");
    EXPECT_EQ(catalog.conceptFor(10), QStringLiteral("c1"));
    EXPECT_EQ(catalog.conceptFor(11), QStringLiteral("c1"));
    EXPECT_EQ(catalog.conceptFor(12), std::nullopt);
    EXPECT_EQ(catalog.conceptFor(std::nullopt), std::nullopt);
    const std::vector<ConceptArtwork> expected = {
        {10, QStringLiteral("realistic"), QStringLiteral("male"), 0, false},
        {11, QStringLiteral("cartoon"), QStringLiteral("mixed"), -2, true},
    };
    EXPECT_EQ(catalog.artworksOf(QStringLiteral("c1")), expected);
    EXPECT_TRUE(catalog.artworksOf(QStringLiteral("c2")).empty());
}

TEST(ConceptCatalogTest, RejectsBadFilesWithTheirMessages)
{
    struct Case {
        const char *json;
        const char *message; // nullptr: a type error
    };
    // The version must be the integer 1; missing, 2, "1" and 1.0 share one message. An artwork may
    // belong to one concept, since conceptFor() gives a single answer for an id. Missing or
    // wrongly typed members are type errors, whose text is not checked.
    const std::vector<Case> cases = {
        {R"({"schema_version": 2, "concepts": []})", "Concept schema"},
        {R"({"concepts": []})", "Concept schema"},
        {R"({"schema_version": "1", "concepts": []})", "Concept schema"},
        {R"({"schema_version": 1.0, "concepts": []})", "Concept schema"},
        {R"({"schema_version": 1, "concepts": [{"id": "a", "images": []}, {"id": "a", "images": []}]})",
         "Duplicate concept"},
        {R"({"schema_version": 1, "concepts": [
            {"id": "a", "images": [{"kivoru_id": 1, "style": "stick", "depiction": "male"}]},
            {"id": "b", "images": [{"kivoru_id": 1, "style": "stick", "depiction": "male"}]}]})",
         "Duplicate artwork"},
        {R"({"schema_version": 1})", nullptr},
        {R"({"schema_version": 1, "concepts": [{"id": "a"}]})", nullptr},
        {R"({"schema_version": 1, "concepts": [{"id": 3, "images": []}]})", nullptr},
        {R"({"schema_version": 1, "concepts": [{"id": "a", "images": [{"kivoru_id": "1", "style": "s", "depiction": "d"}]}]})",
         nullptr},
        {R"({"schema_version": 1, "concepts": [{"id": "a", "images": [{"kivoru_id": 1, "depiction": "d"}]}]})",
         nullptr},
        {R"({"schema_version": 1, "concepts": [{"id": "a", "images": [{"kivoru_id": 1, "style": "s", "depiction": "d", "accessible": 1}]}]})",
         nullptr},
    };
    for (const auto &c : cases) {
        try {
            catalogOf(c.json);
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const JsonFormatError &e) {
            // The text in brackets equals none of the messages above, so a format error where a
            // type error was expected fails the check and shows what came.
            EXPECT_STREQ(e.what(), c.message ? c.message : "(a type error)") << c.json;
        } catch (const JsonTypeError &) {
            EXPECT_EQ(c.message, nullptr) << c.json;
        }
    }
}

TEST(ConceptCatalogTest, OrdersArtworksByThePreferences)
{
    const auto c1 = catalogOf(kC1);
    const auto accessible = catalogOf(R"({"schema_version": 1, "concepts": [{"id": "a", "images": [
        {"kivoru_id": 20, "style": "realistic", "depiction": "female", "accessible": true},
        {"kivoru_id": 21, "style": "realistic", "depiction": "female"},
        {"kivoru_id": 22, "style": "stick", "depiction": "ungendered", "accessible": true}]}]})");
    // Depiction is the same throughout, so that style decides.
    const auto styles = catalogOf(R"({"schema_version": 1, "concepts": [{"id": "a", "images": [
        {"kivoru_id": 40, "style": "cartoon", "depiction": "ungendered"},
        {"kivoru_id": 41, "style": "stick", "depiction": "ungendered"},
        {"kivoru_id": 42, "style": "realistic", "depiction": "ungendered"},
        {"kivoru_id": 43, "style": "adult", "depiction": "ungendered"}]}]})");
    // Equal but for the id, and listed from high to low, so that the file's order cannot pass for
    // the tie-break.
    const auto cartoons = catalogOf(R"({"schema_version": 1, "concepts": [{"id": "a", "images": [
        {"kivoru_id": 52, "style": "cartoon", "depiction": "male"},
        {"kivoru_id": 51, "style": "cartoon", "depiction": "male"},
        {"kivoru_id": 50, "style": "cartoon", "depiction": "male"}]}]})");
    const auto depictions = catalogOf(R"({"schema_version": 1, "concepts": [{"id": "a", "images": [
        {"kivoru_id": 60, "style": "realistic", "depiction": "female"},
        {"kivoru_id": 61, "style": "realistic", "depiction": "unknown"},
        {"kivoru_id": 62, "style": "realistic", "depiction": "mixed"},
        {"kivoru_id": 63, "style": "realistic", "depiction": "male"},
        {"kivoru_id": 64, "style": "realistic", "depiction": "robot"}]}]})");
    // For a female user with accessible pictures first the order is 73, 72, 71, 74, 70: the
    // accessible realistic male picture falls behind the regular female one, while the accessible
    // cartoon stays ahead of it although it is male too.
    const auto accessibleRanks = catalogOf(R"({"schema_version": 1, "concepts": [{"id": "a", "images": [
        {"kivoru_id": 70, "style": "realistic", "depiction": "male", "accessible": true},
        {"kivoru_id": 71, "style": "cartoon", "depiction": "male", "accessible": true},
        {"kivoru_id": 72, "style": "realistic", "depiction": "ungendered", "accessible": true},
        {"kivoru_id": 73, "style": "realistic", "depiction": "female", "accessible": true},
        {"kivoru_id": 74, "style": "realistic", "depiction": "female"}]}]})");

    const QString realistic = QStringLiteral("realistic");
    struct Case {
        const char *name;
        const ConceptCatalog *catalog;
        // In order: accessible first, the input id, the stored concept, the user's gender, the
        // preferred style.
        Args args;
        std::vector<int> expected;
    };
    // The input id is in each result: at its rank when its concept lists it, else at the end, as
    // 99 in 10, 11, 12, 99. The stored concept counts when the id has none of its own. Being the
    // input id just breaks ties: 51 moves ahead of 50, yet 60 stays last for a male user because
    // its depiction is female.
    const std::vector<Case> cases = {
        {"own gender first, no gender counts as male",
         &c1,
         {false, 12, std::nullopt, UserGender::doNotMention, realistic},
         {10, 11, 12}},
        {"female", &c1, {false, 12, std::nullopt, UserGender::female, realistic}, {11, 10, 12}},
        {"stick preferred",
         &c1,
         {false, 12, std::nullopt, UserGender::doNotMention, QStringLiteral("stick")},
         {12, 10, 11}},
        {"male", &c1, {false, 10, std::nullopt, UserGender::male, realistic}, {10, 11, 12}},
        {"unknown id takes the stored concept, then itself",
         &c1,
         {false, 99, QStringLiteral("c1"), UserGender::doNotMention, realistic},
         {10, 11, 12, 99}},
        {"the id's own concept beats the stored one",
         &c1,
         {false, 10, QStringLiteral("c2"), UserGender::doNotMention, realistic},
         {10, 11, 12}},
        {"stored concept unknown to the catalogue",
         &c1,
         {false, 99, QStringLiteral("nope"), UserGender::female, realistic},
         {99}},
        {"concept without artworks", &c1, {false, 5, QStringLiteral("empty"), UserGender::female, realistic}, {5}},
        {"no concept", &c1, {false, 5, std::nullopt, UserGender::female, realistic}, {5}},
        {"accessible first", &accessible, {true, 21, std::nullopt, UserGender::female, realistic}, {20, 21, 22}},
        {"regular version first when accessible-first is off",
         &accessible,
         {false, 21, std::nullopt, UserGender::female, realistic},
         {21, 20, 22}},
        {"adult preferred: adult, realistic, stick, others",
         &styles,
         {false, 40, std::nullopt, UserGender::male, QStringLiteral("adult")},
         {43, 42, 41, 40}},
        {"realistic preferred: realistic, stick, others, adult",
         &styles,
         {false, 40, std::nullopt, UserGender::male, realistic},
         {42, 41, 40, 43}},
        {"unclassified style preferred",
         &styles,
         {false, 41, std::nullopt, UserGender::male, QStringLiteral("cartoon")},
         {40, 41, 42, 43}},
        {"equal cartoons: the input id first, then the lower",
         &cartoons,
         {false, 51, std::nullopt, UserGender::male, realistic},
         {51, 50, 52}},
        {"equal cartoons without the input id",
         &cartoons,
         {false, 7, QStringLiteral("a"), UserGender::male, realistic},
         {50, 51, 52, 7}},
        {"depiction ranks", &depictions, {false, 60, std::nullopt, UserGender::male, realistic}, {63, 62, 61, 64, 60}},
        {"accessible ranks for a female user",
         &accessibleRanks,
         {true, 74, std::nullopt, UserGender::female, realistic},
         {73, 72, 71, 74, 70}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.catalog->candidates(c.args), c.expected) << c.name;
}

TEST(ConceptCatalogTest, TheEmptyCatalogueGivesJustTheId)
{
    const auto empty = ConceptCatalog::empty();
    // Both calls return the same object, as shared pointers compare by address. The loader tests
    // use this to recognise the fallback.
    EXPECT_EQ(empty, ConceptCatalog::empty());
    EXPECT_EQ(empty->candidates({false, 7, std::nullopt, UserGender::doNotMention, QStringLiteral("realistic")}),
              std::vector<int>{7});
    EXPECT_EQ(empty->candidates({true, 7, QStringLiteral("c1"), UserGender::female, QStringLiteral("stick")}),
              std::vector<int>{7});
    EXPECT_EQ(empty->conceptFor(7), std::nullopt);
}

TEST(ConceptCatalogLoaderTest, ReadsTheAssetOnceAndKeepsTheResult)
{
    ConceptAssets assets;
    assets.write(kC1);
    ConceptCatalogLoader loader(assets.bundle());
    const auto first = awaitCatalog(loader.load());
    EXPECT_EQ(first->conceptFor(11), QStringLiteral("c1"));

    // With the file gone a second read would fail and give the empty catalogue, so the same
    // pointer proves that the first result was kept.
    assets.remove();
    EXPECT_EQ(awaitCatalog(loader.load()), first);
}

TEST(ConceptCatalogLoaderTest, AnyFailureGivesTheEmptyCatalogueForGood)
{
    // Samples of different failures: no JSON, a wrong root, a wrong version, a duplicate concept
    // and an id that is not an integer. load() reports none of them as an error.
    const std::vector<QByteArray> badFiles = {
        "",
        "[]",
        R"({"schema_version": 2, "concepts": []})",
        R"({"schema_version": 1, "concepts": [{"id": "a", "images": []}, {"id": "a", "images": []}]})",
        R"({"schema_version": 1, "concepts": [{"id": "a", "images": [{"kivoru_id": 1.5, "style": "s", "depiction": "d"}]}]})",
    };
    for (const auto &bad : badFiles) {
        ConceptAssets assets;
        assets.write(bad);
        ConceptCatalogLoader loader(assets.bundle());
        EXPECT_EQ(awaitCatalog(loader.load()), ConceptCatalog::empty()) << bad.toStdString();

        // A good file comes too late: the failure is kept for the loader's lifetime, and a new
        // loader is needed to read again.
        assets.write(kC1);
        EXPECT_EQ(awaitCatalog(loader.load()), ConceptCatalog::empty()) << bad.toStdString();
    }

    // Here the folder exists and the file does not, which ends the same way as a bad file.
    ConceptAssets missing;
    missing.remove();
    ConceptCatalogLoader loader(missing.bundle());
    EXPECT_EQ(awaitCatalog(loader.load()), ConceptCatalog::empty());
}

} // namespace
} // namespace kivoru
