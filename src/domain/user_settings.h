#pragma once

#include "core/clearable.h"
#include "core/date_time.h"
#include "domain/enums.h"
#include "domain/ordered_map.h"

#include <QString>

#include <memory>
#include <optional>

namespace kivoru {

// The user's own colours for one word category, each a colour text such as "#2D3436".
struct CategoryColorOverride {
    QString background;
    QString border;
    QString text;

    // An absent argument keeps the colour.
    CategoryColorOverride copyWith(const std::optional<QString> &background = std::nullopt,
                                   const std::optional<QString> &border = std::nullopt,
                                   const std::optional<QString> &text = std::nullopt) const;
};

// Kept in the order the user set the categories; a change builds a new map.
using CategoryColorMap = OrderedMap<WordCategory, CategoryColorOverride>;
using StringMap = OrderedMap<QString, QString>;

// The colour map's stored text: none for an empty map, else one object with a member per
// category ("noun": {"bg", "border", "text"}) in map order.
std::optional<QString> encodeCategoryColors(const CategoryColorMap &colors);
// Reads the stored text back. Entries that lack a colour are dropped; anything malformed
// gives an empty map, so damaged settings never stop the program.
CategoryColorMap decodeCategoryColors(const std::optional<QString> &text);

struct UserSettingsChanges;

// The device's one settings record. Immutable once made; shared as UserSettingsPtr.
struct UserSettings {
    QString id;
    std::optional<QString> appTheme;
    std::optional<QString> defaultTtsVoice;
    double defaultTtsSpeed = 0.4;
    int defaultGridColumns = 4;
    int defaultGridRows = 4;
    std::optional<QString> userName;
    UserGender userGender = UserGender::doNotMention;
    std::optional<QString> userDescription;
    double readingLineButtonScale = 1.0;
    bool preventConsecutiveDuplicates = false;
    QString activeImagePackId = QStringLiteral("kivoru");
    QString preferredImageStyle = QStringLiteral("realistic");
    bool kivoruFallbackToArasaac = false;
    StringMap imagePackConsents;
    double pictogramScale = 1.0;
    double tileSpacingScale = 1.0;
    bool localOnlyDevice = false;
    TileStyle tileStyle = TileStyle::kivoru;
    bool highContrastMode = false;
    bool adultMode = false;
    bool accessibleImages = false;
    AppLanguage appLanguage = AppLanguage::he;
    std::optional<QString> defaultBoardId;
    CategoryColorMap categoryColors;
    DateTime createdAt;
    DateTime updatedAt;

    // The record made when none exists: a new id, the device's language and one local
    // "now" in both dates; every other field at its default.
    static UserSettings newRecord(AppLanguage language);

    // arasaac only for the pack id "arasaac" exactly.
    PictogramSet pictogramSet() const;

    // id, appTheme, defaultTtsVoice, the default grid size, imagePackConsents and createdAt
    // are always copied.
    UserSettings copyWith(const UserSettingsChanges &changes) const;
};

using UserSettingsPtr = std::shared_ptr<const UserSettings>;

// copyWith arguments: an empty optional keeps the field (userName and userDescription
// included); only the opening board can be cleared.
struct UserSettingsChanges {
    std::optional<QString> userName;
    std::optional<UserGender> userGender;
    std::optional<QString> userDescription;
    std::optional<double> defaultTtsSpeed;
    std::optional<double> readingLineButtonScale;
    std::optional<bool> preventConsecutiveDuplicates;
    std::optional<QString> activeImagePackId;
    std::optional<QString> preferredImageStyle;
    std::optional<bool> kivoruFallbackToArasaac;
    std::optional<double> pictogramScale;
    std::optional<double> tileSpacingScale;
    std::optional<bool> localOnlyDevice;
    std::optional<TileStyle> tileStyle;
    std::optional<bool> highContrastMode;
    std::optional<bool> adultMode;
    std::optional<bool> accessibleImages;
    std::optional<AppLanguage> appLanguage;
    Clearable<QString> defaultBoardId;
    std::optional<CategoryColorMap> categoryColors;
    std::optional<DateTime> updatedAt;
};

} // namespace kivoru
