#pragma once

// Conversions between the stored settings row and the settings entity. Pure: no input or
// output, and they cannot fail; unrecognised names and malformed JSON columns take fallbacks.

#include "data/database/tables.h"
#include "domain/user_settings.h"

#include <optional>

namespace kivoru {

// Row to entity.
struct UserSettingsDataMapper {
    // Every field is taken unchanged except: the gender, tile style and language by name (with
    // their fallbacks); the pack id, which falls back to the legacy "pictogram_set" column; the
    // picture style ("stick" or "realistic"); the tile spacing, clamped to 0..6 (1.0 when not
    // finite); and the two JSON maps, empty when missing or malformed.
    static UserSettings toEntity(const UserSettingsTableData &row);

    // A JSON object's members as texts (numbers and booleans in their usual text form); NULL,
    // empty or malformed text gives an empty map.
    static StringMap decodeStringMap(const std::optional<QString> &text);
};

// Entity to partial-update record.
struct UserSettingsEntityMapper {
    // Every column present; only rowid is left out. The pack id goes into both "pictogram_set"
    // and "active_image_pack_id" so that older readers of the file see the same pack; empty
    // maps are written as NULL.
    static UserSettingsTableCompanion toCompanion(const UserSettings &entity);

    // None for an empty map, else one JSON object of text members in map order.
    static std::optional<QString> encodeStringMap(const StringMap &map);
};

} // namespace kivoru
