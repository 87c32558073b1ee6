#pragma once

// The settings record and the values derived from it. Until the record has been delivered
// (before the first one, or after an error that came before any), the derived providers give
// fixed fallbacks: Hebrew, TileStyle::kivoru, false for the flags, no opening board. An error
// after a record keeps that record.

#include "domain/colors/category_colors.h"
#include "domain/enums.h"
#include "domain/repositories/user_settings_repository.h"
#include "domain/user_settings.h"
#include "platform/provider_container.h"

#include <QLocale>
#include <QString>

#include <memory>
#include <optional>

namespace kivoru {

// The settings repository over the user's store.
extern const Provider<std::shared_ptr<UserSettingsRepository>> userSettingsRepositoryProvider;
// The live record: watchSettings() of the repository.
extern const StreamProvider<UserSettingsPtr> userSettingsProvider;

extern const Provider<AppLanguage> appLanguageProvider;
// A locale with only the language code of appLanguageProvider: "he", "ar" or "en".
extern const Provider<QLocale> appLocaleProvider;
extern const Provider<std::optional<QString>> defaultBoardIdProvider;
extern const Provider<bool> highContrastModeProvider;
extern const Provider<bool> kivoruFallbackToArasaacProvider;
extern const Provider<TileStyle> tileStyleProvider;
extern const Provider<bool> adultModeProvider;

// What the picture catalogue prefers.
struct ImagePreferences {
    bool accessible = false;
    UserGender gender = UserGender::doNotMention;
    // "adult" whenever adult mode is on, else the preferred style.
    QString style = QStringLiteral("realistic");

    friend bool operator==(const ImagePreferences &, const ImagePreferences &) = default;
};
extern const Provider<ImagePreferences> imagePreferencesProvider;

// The user's colour sets of the settings' colour map, in map order, without gradients.
extern const Provider<CategoryColorSets> categoryColorOverridesProvider;

} // namespace kivoru
