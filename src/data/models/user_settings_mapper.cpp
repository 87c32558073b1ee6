/*
 * Converts the settings row to the entity and back, repairing on the way in what a row may hold:
 * missing or unknown names, a spacing out of range, damaged JSON. Reading is therefore forgiving,
 * while writing stores the entity's values without checking them again. String maps live in one
 * text column as a JSON object, with NULL standing for an empty map. The image pack is kept in two
 * columns, and reading prefers the newer-style id over the pictogram set.
 */
#include "data/models/user_settings_mapper.h"

#include "core/json.h"
#include "data/services/debug_log_service.h"

#include <algorithm>
#include <cmath>

namespace kivoru {

namespace {

// Upper bound applied when the spacing is read; toCompanion does not apply it.
constexpr double maxTileSpacingScale = 6.0;

double storedTileSpacing(double stored)
{
    // Tested first because std::clamp passes NaN through, and an infinity would become one of the
    // bounds. All of these read as 1.0, whereas 7.5 reads as 6.0 and -1 as 0.
    if (!std::isfinite(stored))
        return 1.0;
    return std::clamp(stored, 0.0, maxTileSpacingScale);
}

// A member's value as text: a string as itself, anything else in its JSON form (1, 1.5, 2.0,
// true, null).
QString memberText(const Json &value)
{
    // Taken directly because dump would put quotes around the string and escape characters in it.
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    // The replace handler substitutes U+FFFD for invalid UTF-8, where the default one throws.
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace

// Gives an empty map for NULL, empty text, damaged JSON or JSON that is not an object. For example
// {"a":true,"b":"x"} gives a = "true" and b = "x".
StringMap UserSettingsDataMapper::decodeStringMap(const std::optional<QString> &text)
{
    // Parsing empty text throws, so without this test a map that was never set would be logged as
    // damaged.
    if (!text || text->isEmpty())
        return {};
    try {
        const Json decoded = Json::parse(text->toStdString());
        // Valid JSON of another kind, such as [1], reads as empty without a log entry.
        if (!decoded.is_object())
            return {};
        StringMap map;
        for (auto it = decoded.begin(); it != decoded.end(); ++it)
            map.set(QString::fromStdString(it.key()), memberText(it.value()));
        return map;
    } catch (const Json::exception &error) {
        // Damaged settings must never stop the program: the map reads as empty.
        // Only the error's number: its text quotes the stored content.
        DebugLogService::shared().log(
            QStringLiteral("[Settings] a stored map is damaged and reads as empty (JSON error %1)").arg(error.id),
            std::nullopt, std::nullopt, QStringLiteral("warn"));
        return {};
    }
}

UserSettings UserSettingsDataMapper::toEntity(const UserSettingsTableData &row)
{
    const QString arasaac = QStringLiteral("arasaac");
    // A stored id wins, even an empty one. Only when it is NULL does pictogramSet decide:
    // "arasaac" gives arasaac, any other text gives kivoru.
    const QString activeImagePackId =
        row.activeImagePackId.value_or(row.pictogramSet == arasaac ? arasaac : QStringLiteral("kivoru"));
    // The one style name kept from the row; any other value reads as "realistic".
    const QString stick = QStringLiteral("stick");

    return UserSettings{
        .id = row.id,
        .appTheme = row.appTheme,
        .defaultTtsVoice = row.defaultTtsVoice,
        .defaultTtsSpeed = row.defaultTtsSpeed,
        .defaultGridColumns = static_cast<int>(row.defaultGridColumns),
        .defaultGridRows = static_cast<int>(row.defaultGridRows),
        .userName = row.userName,
        .userGender = enumFromName<UserGender>(row.userGender),
        .userDescription = row.userDescription,
        .readingLineButtonScale = row.readingLineButtonScale,
        .preventConsecutiveDuplicates = row.preventConsecutiveDuplicates,
        .activeImagePackId = activeImagePackId,
        .preferredImageStyle = row.preferredImageStyle == stick ? stick : QStringLiteral("realistic"),
        .kivoruFallbackToArasaac = row.kivoruFallbackToArasaac,
        .imagePackConsents = decodeStringMap(row.imagePackConsentsJson),
        .pictogramScale = row.pictogramScale,
        .tileSpacingScale = storedTileSpacing(row.tileSpacingScale),
        .localOnlyDevice = row.localOnlyDevice,
        .tileStyle = tileStyleFromName(row.tileStyle),
        .highContrastMode = row.highContrastMode,
        .adultMode = row.adultMode,
        .accessibleImages = row.accessibleImages,
        .appLanguage = appLanguageFromCode(row.appLanguage),
        .defaultBoardId = row.defaultBoardId,
        .categoryColors = decodeCategoryColors(row.categoryColorsJson),
        .createdAt = row.createdAt,
        .updatedAt = row.updatedAt,
    };
}

std::optional<QString> UserSettingsEntityMapper::encodeStringMap(const StringMap &map)
{
    // NULL rather than "{}"; decodeStringMap reads both as an empty map.
    if (map.empty())
        return std::nullopt;
    Json object = Json::object();
    // Values are written as JSON strings, so a stored number 1 is read as "1" and saved as "1" in
    // quotes; later reads give the same text.
    for (const auto &[key, value] : map)
        object[key.toStdString()] = value.toStdString();
    return QString::fromStdString(object.dump(-1, ' ', false, Json::error_handler_t::replace));
}

UserSettingsTableCompanion UserSettingsEntityMapper::toCompanion(const UserSettings &entity)
{
    UserSettingsTableCompanion record;
    record.id = entity.id;
    record.appTheme = entity.appTheme;
    record.defaultTtsVoice = entity.defaultTtsVoice;
    record.defaultTtsSpeed = entity.defaultTtsSpeed;
    record.defaultGridColumns = std::int64_t{entity.defaultGridColumns};
    record.defaultGridRows = std::int64_t{entity.defaultGridRows};
    record.userName = entity.userName;
    record.userGender = enumName(entity.userGender);
    record.userDescription = entity.userDescription;
    record.readingLineButtonScale = entity.readingLineButtonScale;
    record.preventConsecutiveDuplicates = entity.preventConsecutiveDuplicates;
    record.highContrastMode = entity.highContrastMode;
    record.adultMode = entity.adultMode;
    record.accessibleImages = entity.accessibleImages;
    // Both pack columns get the same id, so they agree after a save.
    record.pictogramSet = entity.activeImagePackId;
    // Never NULL, so the next read takes this id and no longer looks at pictogramSet.
    record.activeImagePackId = std::optional<QString>(entity.activeImagePackId);
    record.preferredImageStyle = entity.preferredImageStyle;
    record.imagePackConsentsJson = encodeStringMap(entity.imagePackConsents);
    record.kivoruFallbackToArasaac = entity.kivoruFallbackToArasaac;
    record.pictogramScale = entity.pictogramScale;
    // Written as it stands; storedTileSpacing limits it on the next read.
    record.tileSpacingScale = entity.tileSpacingScale;
    record.appLanguage = std::optional<QString>(appLanguageCode(entity.appLanguage));
    // An entity without a default board writes NULL and so clears the stored one.
    record.defaultBoardId = entity.defaultBoardId;
    record.categoryColorsJson = encodeCategoryColors(entity.categoryColors);
    record.localOnlyDevice = entity.localOnlyDevice;
    record.tileStyle = enumName(entity.tileStyle);
    record.createdAt = entity.createdAt;
    record.updatedAt = entity.updatedAt;
    return record;
}

} // namespace kivoru
