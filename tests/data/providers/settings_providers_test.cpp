/*
 * Checks the values that providers derive from the user settings record. A fake repository
 * replaces the real one in the container. Reading a derived provider makes the settings provider
 * watch that repository, and a delivered record or error then travels the same way back. Two tests
 * leave the fake out: one reads from the real store, the other overrides the settings provider
 * itself. Several tests compare one whole snapshot of derived values, so a wrong value shows up
 * even where the test is about another.
 */
#include "data/providers/settings_providers.h"

#include "data/providers/provider_callbacks.h"
#include "data/providers/service_providers.h"
#include "support/event_loop.h"
#include "support/fake_user_settings_repository.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kivoru {
namespace {

using test::FakeUserSettingsRepository;

// Every settings-derived value at one moment.
struct Derived {
    AppLanguage language;
    QString locale;
    std::optional<QString> defaultBoardId;
    bool highContrast;
    bool fallbackToArasaac;
    TileStyle tileStyle;
    bool adultMode;
    ImagePreferences images;
    CategoryColorSets colors;

    // The defaulted comparison covers each member, so a newly added field takes part in the
    // snapshot checks without further code.
    friend bool operator==(const Derived &, const Derived &) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. Colours
// appear only as a count, so two snapshots that differ just in a colour value print alike.
void PrintTo(const Derived &d, std::ostream *out)
{
    *out << "language=" << appLanguageCode(d.language).toStdString() << " locale=" << d.locale.toStdString()
         << " defaultBoard=" << d.defaultBoardId.value_or(QStringLiteral("<none>")).toStdString()
         << " highContrast=" << d.highContrast << " fallbackToArasaac=" << d.fallbackToArasaac
         << " tileStyle=" << static_cast<int>(d.tileStyle) << " adult=" << d.adultMode
         << " images={accessible=" << d.images.accessible << " gender=" << static_cast<int>(d.images.gender)
         << " style=" << d.images.style.toStdString() << "} colors=" << d.colors.size();
}

Derived derivedOf(ProviderContainer &container)
{
    // The values are matched to the members of Derived by position. The neighbouring bools would
    // still compile if swapped, so keep this order in step with the struct and with both constants
    // below.
    return {container.read(appLanguageProvider),
            container.read(appLocaleProvider).bcp47Name(),
            container.read(defaultBoardIdProvider),
            container.read(highContrastModeProvider),
            container.read(kivoruFallbackToArasaacProvider),
            container.read(tileStyleProvider),
            container.read(adultModeProvider),
            container.read(imagePreferencesProvider),
            container.read(categoryColorOverridesProvider)};
}

// Expected before a record has arrived, and also when an error comes before the first record.
const Derived fallbacks{AppLanguage::he,
                        QStringLiteral("he"),
                        std::nullopt,
                        false,
                        false,
                        TileStyle::kivoru,
                        false,
                        ImagePreferences{false, UserGender::doNotMention, QStringLiteral("realistic")},
                        CategoryColorSets{}};

// A record whose every derived field differs from its fallback.
UserSettings unusualDerivedSettings()
{
    // adultMode is not set here: switched on, it would turn the picture style into "adult" and
    // hide the stored "stick".
    UserSettings settings = UserSettings::newRecord(AppLanguage::ar);
    settings.defaultBoardId = QStringLiteral("board-7");
    settings.highContrastMode = true;
    settings.kivoruFallbackToArasaac = true;
    settings.tileStyle = TileStyle::simple;
    settings.userGender = UserGender::female;
    settings.accessibleImages = true;
    settings.preferredImageStyle = QStringLiteral("stick");
    // Covers both text forms: six digits without alpha, and eight digits with the alpha in front.
    settings.categoryColors.set(WordCategory::verb,
                                {QStringLiteral("#112233"), QStringLiteral("#445566"), QStringLiteral("#80778899")});
    settings.categoryColors.set(WordCategory::noun,
                                {QStringLiteral("red"), QStringLiteral("#000000"), QStringLiteral("#FFFFFF")});
    return settings;
}

// What the record above must turn into. "#112233" has no alpha and becomes the opaque 0xFF112233,
// while "#80778899" keeps its alpha 0x80. The fourth colour stays empty because the record gives
// only three texts for a category.
const Derived unusualDerived{
    AppLanguage::ar,
    QStringLiteral("ar"),
    QStringLiteral("board-7"),
    true,
    true,
    TileStyle::simple,
    false,
    ImagePreferences{true, UserGender::female, QStringLiteral("stick")},
    CategoryColorSets{{WordCategory::verb, {0xFF112233, 0xFF445566, 0x80778899, std::nullopt}},
                      // A colour text that is no colour takes the default colour.
                      {WordCategory::noun, {0xFF2D3436, 0xFF000000, 0xFFFFFFFF, std::nullopt}}}};

// GoogleTest builds a new fixture for each test, so no record or provider state carries over.
class SettingsProvidersTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeUserSettingsRepository> repository = std::make_shared<FakeUserSettingsRepository>();
    // Must stay below repository: the override copies that pointer while the container is being
    // built.
    ProviderContainer container{{userSettingsRepositoryProvider.overrideWithValue(repository)}};
};

TEST_F(SettingsProvidersTest, FallbacksUntilTheFirstRecordThenItsValues)
{
    EXPECT_EQ(derivedOf(container), fallbacks);
    EXPECT_TRUE(container.read(userSettingsProvider).isLoading());
    // The reads above started the watching. Without a watcher the delivery below would have no
    // receiver.
    ASSERT_TRUE(repository->hasWatcher());

    repository->deliver(unusualDerivedSettings());
    EXPECT_EQ(derivedOf(container), unusualDerived);
}

TEST_F(SettingsProvidersTest, AnErrorBeforeAnyRecordGivesFallbacksAndOneAfterARecordKeepsIt)
{
    // Read for its effect only: the settings provider has to be watching before the error is
    // delivered.
    derivedOf(container);
    repository->deliverError("the settings row could not be read");
    EXPECT_TRUE(container.read(userSettingsProvider).hasError());
    EXPECT_EQ(derivedOf(container), fallbacks);

    repository->deliver(unusualDerivedSettings());
    repository->deliverError("the settings row could not be read");
    // The state reports the error while the derived values still come from the earlier record, so
    // hasError() does not mean that the settings are lost.
    EXPECT_TRUE(container.read(userSettingsProvider).hasError());
    EXPECT_EQ(derivedOf(container), unusualDerived);
}

TEST_F(SettingsProvidersTest, WithoutAnOverrideTheRecordComesFromTheStore)
{
    ProviderContainer plain;
    EXPECT_EQ(derivedOf(plain), fallbacks);
    // The store answers later, through the event loop, which is why the read just before still
    // gives the fallbacks.
    ASSERT_TRUE(test::waitUntil([&] { return plain.read(userSettingsProvider).hasValue(); }, 10000));
    EXPECT_FALSE((*plain.read(userSettingsProvider).value())->id.isEmpty());
}

TEST_F(SettingsProvidersTest, AChangedRecordRecomputesOnlyTheValuesThatChanged)
{
    int languageChanges = 0;
    int contrastChanges = 0;
    // Both subscriptions are held in variables so that they last until the end of the test.
    auto language = container.listen(appLanguageProvider, [&](auto, auto) { ++languageChanges; });
    auto contrast = container.listen(highContrastModeProvider, [&](auto, auto) { ++contrastChanges; });

    // The language goes from the fallback he to en, which is one change. The contrast is
    // recomputed to the same false, so its listener must stay silent.
    UserSettings settings = UserSettings::newRecord(AppLanguage::en);
    repository->deliver(settings);
    EXPECT_EQ(container.read(appLanguageProvider), AppLanguage::en);
    EXPECT_EQ(languageChanges, 1);
    EXPECT_EQ(contrastChanges, 0); // false before, false now

    // Now only the contrast differs from the record before, so its counter goes to 1 and the
    // language counter stays at 1.
    settings.highContrastMode = true;
    repository->deliver(settings);
    EXPECT_TRUE(container.read(highContrastModeProvider));
    EXPECT_EQ(contrastChanges, 1);
    EXPECT_EQ(languageChanges, 1);
}

TEST_F(SettingsProvidersTest, AdultModeOverridesThePreferredPictureStyle)
{
    struct Case {
        bool adultMode;
        const char *preferredStyle;
        const char *style;
    };
    // The expected styles run adult, stick, adult, realistic. Each differs from the one before it,
    // and the first from the fallback "realistic", so a value left over from an earlier record
    // would fail.
    const Case cases[] = {
        {true, "stick", "adult"},
        {false, "stick", "stick"},
        {true, "realistic", "adult"},
        {false, "realistic", "realistic"},
    };
    auto watching = container.listen(imagePreferencesProvider, [](auto, auto) {});
    for (const Case &c : cases) {
        UserSettings settings = UserSettings::newRecord(AppLanguage::he);
        settings.adultMode = c.adultMode;
        settings.preferredImageStyle = QString::fromLatin1(c.preferredStyle);
        repository->deliver(settings);
        EXPECT_EQ(container.read(imagePreferencesProvider).style, QString::fromLatin1(c.style))
            << "adult mode " << c.adultMode << ", preferred " << c.preferredStyle;
        EXPECT_EQ(container.read(adultModeProvider), c.adultMode);
    }
}

TEST_F(SettingsProvidersTest, TheLanguageCallbackReadsTheCurrentLanguageAtEachCall)
{
    // Made once, before any record exists. A callback that stored the language at this point would
    // still answer "he" after the en record and fail in the loop.
    const auto languageCode = languageCodeCallback(container);
    EXPECT_EQ(languageCode(), u"he");
    for (AppLanguage language : {AppLanguage::en, AppLanguage::ar, AppLanguage::he}) {
        repository->deliver(UserSettings::newRecord(language));
        EXPECT_EQ(languageCode(), appLanguageCode(language));
    }
}

TEST_F(SettingsProvidersTest, ARecordGivenAsAnOverrideIsUsedWithoutARepository)
{
    UserSettings settings = UserSettings::newRecord(AppLanguage::en);
    settings.tileStyle = TileStyle::simple;
    // The override sits on the settings provider, above the repository, and is already in the data
    // state. The derived values are therefore right at the first read, with nothing to wait for.
    ProviderContainer overridden{{userSettingsProvider.overrideWithValue(
        AsyncValue<UserSettingsPtr>::data(std::make_shared<const UserSettings>(settings)))}};
    EXPECT_EQ(overridden.read(appLocaleProvider).bcp47Name(), u"en");
    EXPECT_EQ(overridden.read(tileStyleProvider), TileStyle::simple);
}

} // namespace
} // namespace kivoru
