/*
 * Turns the stream of settings records into small providers that can be watched one value at a
 * time. A record flows from the repository's watchSettings() through userSettingsProvider into
 * loadedSettingsProvider, and from there through settingsField into the derived values. The last
 * delivered record is kept in a holder outside the stream, which is why an error or a restart of
 * the stream does not send the derived values back to their fallbacks.
 */
#include "data/providers/settings_providers.h"

#include "data/providers/database_providers.h"
#include "data/repositories/settings_repository.h"

namespace kivoru {

namespace {

// The latest record the settings stream delivered, for the life of the container.
struct LastSettings {
    // Null until the first record arrives. loadedSettingsProvider is the one place that writes it.
    UserSettingsPtr value;
};

const Provider<std::shared_ptr<LastSettings>> lastSettingsProvider(QStringLiteral("lastSettingsProvider"), [](Ref &) {
    return std::make_shared<LastSettings>();
});

// The record the derived providers use: none while not loaded. A later error or a rebuild of
// the stream keeps the record delivered before, so the derived values do not fall back.
const Provider<UserSettingsPtr> loadedSettingsProvider(QStringLiteral("loadedSettingsProvider"), [](Ref &ref) {
    const AsyncValue<UserSettingsPtr> current = ref.watch(userSettingsProvider);
    // The holder is changed in place, so its provider has no new value to follow; rebuilds come
    // from the watch of userSettingsProvider above.
    auto last = ref.read(lastSettingsProvider);
    if (current.hasValue())
        last->value = *current.value();
    return last->value;
});

// The fallback stands in for a missing record, not for an empty field: once a record is loaded, a
// defaultBoardId of nullopt is passed on as it is.
template <typename T, typename Field> Provider<T> settingsField(const char *name, T fallback, Field field)
{
    return Provider<T>(QString::fromLatin1(name), [fallback, field](Ref &ref) -> T {
        const UserSettingsPtr settings = ref.watch(loadedSettingsProvider);
        return settings ? T(field(*settings)) : fallback;
    });
}

} // namespace

const Provider<std::shared_ptr<UserSettingsRepository>>
    userSettingsRepositoryProvider(QStringLiteral("userSettingsRepositoryProvider"),
                                   [](Ref &ref) -> std::shared_ptr<UserSettingsRepository> {
                                       return std::make_shared<SettingsRepository>(ref.watch(userSettingsDaoProvider));
                                   });

const StreamProvider<UserSettingsPtr> userSettingsProvider(QStringLiteral("userSettingsProvider"), [](Ref &ref) {
    return ref.watch(userSettingsRepositoryProvider)->watchSettings();
});

const Provider<AppLanguage> appLanguageProvider = settingsField<AppLanguage>(
    "appLanguageProvider", AppLanguage::he, [](const UserSettings &s) { return s.appLanguage; });

// Has no fallback of its own: before the first record the language is already AppLanguage::he, and
// the locale follows from it.
const Provider<QLocale> appLocaleProvider(QStringLiteral("appLocaleProvider"), [](Ref &ref) {
    return QLocale(appLanguageCode(ref.watch(appLanguageProvider)));
});

const Provider<std::optional<QString>> defaultBoardIdProvider = settingsField<std::optional<QString>>(
    "defaultBoardIdProvider", std::nullopt, [](const UserSettings &s) { return s.defaultBoardId; });

const Provider<bool> highContrastModeProvider =
    settingsField<bool>("highContrastModeProvider", false, [](const UserSettings &s) { return s.highContrastMode; });

const Provider<bool> kivoruFallbackToArasaacProvider = settingsField<bool>(
    "kivoruFallbackToArasaacProvider", false, [](const UserSettings &s) { return s.kivoruFallbackToArasaac; });

const Provider<TileStyle> tileStyleProvider =
    settingsField<TileStyle>("tileStyleProvider", TileStyle::kivoru, [](const UserSettings &s) { return s.tileStyle; });

const Provider<bool> adultModeProvider =
    settingsField<bool>("adultModeProvider", false, [](const UserSettings &s) { return s.adultMode; });

const Provider<ImagePreferences> imagePreferencesProvider =
    settingsField<ImagePreferences>("imagePreferencesProvider", ImagePreferences{}, [](const UserSettings &s) {
        // Adult mode covers the stored style without changing it. With preferredImageStyle
        // "realistic" and adultMode on the style is "adult"; switching the mode off gives
        // "realistic" again.
        return ImagePreferences{s.accessibleImages, s.userGender,
                                s.adultMode ? QStringLiteral("adult") : s.preferredImageStyle};
    });

const Provider<CategoryColorSets> categoryColorOverridesProvider =
    settingsField<CategoryColorSets>("categoryColorOverridesProvider", CategoryColorSets{}, [](const UserSettings &s) {
        return CategoryColors::overridesFrom(s.categoryColors);
    });

} // namespace kivoru
