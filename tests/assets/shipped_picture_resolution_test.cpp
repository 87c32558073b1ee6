// The shipped catalogue through the program's own providers: a word whose picture belongs to
// a concept shows another artwork when the user changes the preferred style, gender or the
// accessible pictures.

#include "core/json.h"
#include "data/providers/picture_providers.h"
#include "data/providers/settings_providers.h"
#include "data/services/concept_catalog.h"
#include "platform/app_directories.h"
#include "support/event_loop.h"
#include "support/fake_user_settings_repository.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <utility>

namespace kivoru {
namespace {

// A file that cannot be opened gives a null value, and a range-for over null runs zero times. A
// missing word list therefore shows up later, as the failed check that a word was found, not as a
// crash here.
Json readJson(const QString &relative)
{
    QFile file(assetsDirectory() + QLatin1Char('/') + relative);
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}

// What the test needs of a concept's artworks.
struct Artworks {
    ConceptCatalog catalog;
    std::set<int> shipped;

    // Goes from the picture number to its concept and then through that concept's artworks,
    // because style, depiction and accessibility are held on the artwork. The result is empty when
    // the number has no concept or the concept does not list it.
    std::optional<ConceptArtwork> artwork(int kivoruId) const
    {
        const std::optional<QString> conceptId = catalog.conceptFor(kivoruId);
        if (!conceptId)
            return std::nullopt;
        for (const ConceptArtwork &art : catalog.artworksOf(*conceptId))
            if (art.kivoruId == kivoruId)
                return art;
        return std::nullopt;
    }
    // A shipped concept with realistic pictures of both genders, stick figures and an
    // accessibility version.
    bool offersEveryChoice(const QString &conceptId) const
    {
        // Four flags gathered over the concept's shipped artworks; different artworks may set
        // them. An accessible realistic male sets the accessible flag but not the male one, while
        // an accessible stick figure sets both stick and accessible, so three artworks can be
        // enough to pass.
        bool male = false, female = false, stick = false, accessible = false;
        for (const ConceptArtwork &art : catalog.artworksOf(conceptId)) {
            if (!shipped.count(art.kivoruId))
                continue;
            male |= art.style == u"realistic" && art.depiction == u"male" && !art.accessible;
            female |= art.style == u"realistic" && art.depiction == u"female" && !art.accessible;
            stick |= art.style == u"stick";
            accessible |= art.accessible;
        }
        return male && female && stick && accessible;
    }
};

TEST(ShippedPictureResolution, TheStyleGenderAndAccessiblePicturesChangeTheFileOfAConceptWord)
{
    Artworks artworks{ConceptCatalog::fromJson(readJson(QStringLiteral("data/kivoru_concepts.json"))), {}};
    for (const Json &id : readJson(QStringLiteral("data/kivoru_pictograms.json")))
        artworks.shipped.insert(id.get<int>());

    // The first Hebrew word whose picture's concept offers every choice.
    std::optional<Json> word;
    // The list is a temporary that lives as long as the loop, so the chosen entry is copied out
    // before the break.
    for (const Json &entry : readJson(QStringLiteral("data/words.json"))) {
        const std::optional<std::int64_t> id = json::optInt(entry, "kivoru_id");
        const std::optional<QString> conceptId = id ? artworks.catalog.conceptFor(int(*id)) : std::nullopt;
        if (conceptId && artworks.offersEveryChoice(*conceptId)) {
            word = entry;
            break;
        }
    }
    ASSERT_TRUE(word) << "no shipped word of a conceptId with every kind of artwork";
    CatalogImageKey key;
    if (const std::optional<std::int64_t> arasaacId = json::optInt(*word, "arasaac_id"))
        key.arasaacId = int(*arasaacId);
    // Dereferenced without a check because the loop above accepts only entries that have a
    // kivoru_id.
    key.kivoruId = int(*json::optInt(*word, "kivoru_id"));
    key.imagePath = json::optString(*word, "image_path").value_or(QString());
    const std::string name = json::requireString(*word, "word_hebrew").toStdString();

    auto settings = std::make_shared<test::FakeUserSettingsRepository>();
    ProviderContainer container{{userSettingsRepositoryProvider.overrideWithValue(settings)}};
    std::optional<ResolvedCatalogImage> shown;
    ProviderSubscription watching = container.listen(
        catalogImageResolutionProvider(key),
        [&](const auto &, const AsyncValue<std::optional<ResolvedCatalogImage>> &next) {
            if (next.hasValue())
                shown = *next.value();
            else if (next.hasError())
                ADD_FAILURE() << "the resolution failed";
        },
        true);

    // Delivers the record and gives the artwork shown once it is resolved again. The first
    // record holds the default preferences, so its picture may already be there.
    bool first = true;
    const auto showWith = [&](const UserSettings &record) -> std::optional<ConceptArtwork> {
        // The first call finds the flag true and keeps a picture that has already arrived. Later
        // calls find it false and empty the variable before delivering, or the wait below would
        // end at once on the previous setting's picture.
        if (!std::exchange(first, false))
            shown.reset();
        settings->deliver(record);
        if (!test::waitUntil([&] { return shown.has_value(); }, 20000)) {
            ADD_FAILURE() << name << ": nothing resolved";
            return std::nullopt;
        }
        EXPECT_EQ(shown->location, CatalogImageLocation::asset);
        // The resolved path starts with "assets", which the assets directory already stands for,
        // so those six characters are cut: "assets/images/1.png" becomes "/images/1.png" behind
        // the directory.
        EXPECT_TRUE(QFileInfo(assetsDirectory() + shown->path.mid(QStringLiteral("assets").size())).isFile())
            << shown->path.toStdString();
        // The file's base name is read as the picture number, which leads back to the artwork's
        // attributes. A name that is not a number gives 0.
        const QString file = QFileInfo(shown->path).completeBaseName();
        return artworks.artwork(file.toInt());
    };

    UserSettings record = UserSettings::newRecord(AppLanguage::he);
    const std::optional<ConceptArtwork> plain = showWith(record);
    ASSERT_TRUE(plain) << name;
    EXPECT_EQ(plain->style, u"realistic") << name;
    EXPECT_EQ(plain->depiction, u"male") << name << ": without a gender the male picture comes first";
    EXPECT_FALSE(plain->accessible) << name;

    record.userGender = UserGender::female;
    const std::optional<ConceptArtwork> female = showWith(record);
    ASSERT_TRUE(female) << name;
    EXPECT_EQ(female->depiction, u"female") << name;
    EXPECT_EQ(female->style, u"realistic") << name;

    // The same record is carried from step to step, so the female preference has to be taken back
    // before the style is tried, just as the stick style is taken back before the accessible
    // pictures.
    record.userGender = UserGender::doNotMention;
    record.preferredImageStyle = QStringLiteral("stick");
    const std::optional<ConceptArtwork> stick = showWith(record);
    ASSERT_TRUE(stick) << name;
    EXPECT_EQ(stick->style, u"stick") << name;

    record.preferredImageStyle = QStringLiteral("realistic");
    record.accessibleImages = true;
    const std::optional<ConceptArtwork> accessible = showWith(record);
    ASSERT_TRUE(accessible) << name;
    EXPECT_TRUE(accessible->accessible) << name;

    // A set drops repeats: if two settings had led to the same picture, its size would be 3. The
    // attribute checks alone would miss an accessible stick figure shown for both of the last two
    // settings.
    const std::set<int> files{plain->kivoruId, female->kivoruId, stick->kivoruId, accessible->kivoruId};
    EXPECT_EQ(files.size(), 4u) << name << ": four settings, four pictures";
}

} // namespace
} // namespace kivoru
