/*
 * Creates and copies settings records and turns category colours to and from their stored JSON
 * text. Nothing is changed in place: both copyWith methods build a whole new value from the
 * current fields and the requested changes. encodeCategoryColors and decodeCategoryColors form a
 * pair, so their member names and category keys must stay in step.
 */
#include "domain/user_settings.h"

#include "core/json.h"
#include "core/uuid.h"

#include <string>

namespace kivoru {

// The parameters are named differently from those in the declaration so that background, border
// and text still mean the current fields here.
CategoryColorOverride CategoryColorOverride::copyWith(const std::optional<QString> &newBackground,
                                                      const std::optional<QString> &newBorder,
                                                      const std::optional<QString> &newText) const
{
    return CategoryColorOverride{
        .background = applyOr(newBackground, background),
        .border = applyOr(newBorder, border),
        .text = applyOr(newText, text),
    };
}

std::optional<QString> encodeCategoryColors(const CategoryColorMap &colors)
{
    // No text and an empty text both decode to an empty map, so this case survives the round trip.
    if (colors.empty())
        return std::nullopt;
    Json j = Json::object();
    for (const auto &[category, c] : colors) {
        Json entry = Json::object();
        entry["bg"] = c.background.toStdString();
        entry["border"] = c.border.toStdString();
        entry["text"] = c.text.toStdString();
        // The enum name is the stored key and goes to parseWordCategory on reading, so renaming
        // one affects settings already saved.
        j[std::string(enumNameView(category))] = std::move(entry);
    }
    return QString::fromStdString(j.dump());
}

CategoryColorMap decodeCategoryColors(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return {};
    try {
        // Text that does not parse ends in the first catch below, giving an empty map.
        const Json j = Json::parse(text->toStdString());
        json::requireObject(j, "category colours");
        CategoryColorMap result;
        for (auto it = j.begin(); it != j.end(); ++it) {
            json::requireObject(*it, "a category's colours");
            const auto bg = json::optString(*it, "bg");
            const auto border = json::optString(*it, "border");
            const auto fg = json::optString(*it, "text");
            // Only this entry is lost: {"noun": {"bg": "#fff"}} has no border or text and is
            // skipped, while complete entries beside it are kept.
            if (!bg || !border || !fg)
                continue;
            result.set(parseWordCategory(QString::fromStdString(it.key())),
                       CategoryColorOverride{.background = *bg, .border = *border, .text = *fg});
        }
        return result;
    } catch (const Json::exception &) {
        return {};
    } catch (const JsonReadError &) {
        return {};
    }
}

UserSettings UserSettings::newRecord(AppLanguage language)
{
    // Read once, so that a new record's two dates are equal.
    const DateTime now = DateTime::now();
    return UserSettings{
        .id = newUuidV4(),
        .appLanguage = language,
        .createdAt = now,
        .updatedAt = now,
    };
}

PictogramSet UserSettings::pictogramSet() const
{
    // The comparison is case-sensitive: "Arasaac" or an unknown pack id gives the kivoru set.
    return activeImagePackId == QLatin1String("arasaac") ? PictogramSet::arasaac : PictogramSet::kivoru;
}

// Every field has to be listed: one left out would silently return to its default in the copy. The
// initialisers must also follow the declaration order. userName and userDescription can be
// replaced, even by an empty string, but not made absent again. updatedAt moves only when the
// caller supplies it.
UserSettings UserSettings::copyWith(const UserSettingsChanges &c) const
{
    return UserSettings{
        .id = id,
        .appTheme = appTheme,
        .defaultTtsVoice = defaultTtsVoice,
        .defaultTtsSpeed = applyOr(c.defaultTtsSpeed, defaultTtsSpeed),
        .defaultGridColumns = defaultGridColumns,
        .defaultGridRows = defaultGridRows,
        .userName = c.userName ? c.userName : userName,
        .userGender = applyOr(c.userGender, userGender),
        .userDescription = c.userDescription ? c.userDescription : userDescription,
        .readingLineButtonScale = applyOr(c.readingLineButtonScale, readingLineButtonScale),
        .preventConsecutiveDuplicates = applyOr(c.preventConsecutiveDuplicates, preventConsecutiveDuplicates),
        .activeImagePackId = applyOr(c.activeImagePackId, activeImagePackId),
        .preferredImageStyle = applyOr(c.preferredImageStyle, preferredImageStyle),
        .kivoruFallbackToArasaac = applyOr(c.kivoruFallbackToArasaac, kivoruFallbackToArasaac),
        .imagePackConsents = imagePackConsents,
        .pictogramScale = applyOr(c.pictogramScale, pictogramScale),
        .tileSpacingScale = applyOr(c.tileSpacingScale, tileSpacingScale),
        .localOnlyDevice = applyOr(c.localOnlyDevice, localOnlyDevice),
        .tileStyle = applyOr(c.tileStyle, tileStyle),
        .highContrastMode = applyOr(c.highContrastMode, highContrastMode),
        .adultMode = applyOr(c.adultMode, adultMode),
        .accessibleImages = applyOr(c.accessibleImages, accessibleImages),
        .appLanguage = applyOr(c.appLanguage, appLanguage),
        .defaultBoardId = c.defaultBoardId.applyTo(defaultBoardId),
        .categoryColors = applyOr(c.categoryColors, categoryColors),
        .createdAt = createdAt,
        .updatedAt = applyOr(c.updatedAt, updatedAt),
    };
}

} // namespace kivoru
