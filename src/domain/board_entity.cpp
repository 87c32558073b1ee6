/*
 * Writes a board as JSON in a full and a sync form, reads it back, and makes changed copies. The
 * sync form is derived from the full one by converting its times to UTC and dropping the keys that
 * are not sent. Reading accepts either form, filling in defaults for what may be absent. The sync
 * mode is never written, so a round trip through JSON does not keep it. A new field belongs in
 * toJson, fromJson and copyWith, and toSyncJson has to be considered too.
 */
#include "domain/board_entity.h"

#include "domain/entity_json.h"

namespace kivoru {

using namespace entity_json;

// Each key is assigned whether or not its optional holds a value, unlike BoardEditAction::toJson,
// which leaves empty fields out. syncMode is the field to watch: it has no key here, and fromJson
// sets it to a fixed value.
Json BoardEntity::toJson() const
{
    Json j = Json::object();
    j["id"] = text(id);
    j["name"] = text(name);
    j["description"] = json::fromOptional(description);
    j["gridColumns"] = gridColumns;
    j["gridRows"] = gridRows;
    j["backgroundColor"] = text(backgroundColor);
    j["keepBackgroundOnNavigation"] = keepBackgroundOnNavigation;
    j["showReadingLine"] = showReadingLine;
    j["readingLinePosition"] = enumToJson(readingLinePosition);
    j["readingLineDisplayMode"] = enumToJson(readingLineDisplayMode);
    j["defaultTileShape"] = enumToJson(defaultTileShape);
    j["defaultTextScale"] = json::real(defaultTextScale);
    j["defaultImageScale"] = json::real(defaultImageScale);
    j["tileDisplayMode"] = enumToJson(tileDisplayMode);
    j["visibleColumns"] = visibleColumns;
    j["corePackColumns"] = corePackColumns;
    j["dynamicRowEnabled"] = dynamicRowEnabled;
    j["dynamicRowColor"] = json::fromOptional(dynamicRowColor);
    j["creationMethod"] = text(creationMethod);
    j["isTemplate"] = isTemplate;
    j["isLocked"] = isLocked;
    j["sortOrder"] = sortOrder;
    j["isFolder"] = isFolder;
    j["folderId"] = json::fromOptional(folderId);
    j["folderColor"] = json::fromOptional(folderColor);
    j["cardBorderColor"] = json::fromOptional(cardBorderColor);
    // These times are written as they are held, without conversion; toSyncJson overwrites them
    // with their UTC form.
    j["createdAt"] = text(createdAt.toIso8601());
    j["updatedAt"] = text(updatedAt.toIso8601());
    j["deletedAt"] = json::fromOptional(deletedAt);
    j["lastSyncedAt"] = json::fromOptional(lastSyncedAt);
    j["remoteRole"] = json::fromOptional(remoteRole);
    j["remoteCounterpartUserId"] = json::fromOptional(remoteCounterpartUserId);
    j["remoteCounterpartEmail"] = json::fromOptional(remoteCounterpartEmail);
    j["accountUserId"] = json::fromOptional(accountUserId);
    j["serverRevisionUs"] = json::fromOptional(serverRevisionUs);
    return j;
}

// Starts from the full form, so a key added to toJson is sent as well unless it is also added to
// the erase list below. A new time field needs its own UTC conversion here.
Json BoardEntity::toSyncJson() const
{
    Json j = toJson();
    // Assigning to existing keys keeps their place in the order.
    j["createdAt"] = text(createdAt.toUtc().toIso8601());
    // A time held as 12:00 at two hours ahead of UTC goes out as 10:00 UTC, so boards written in
    // different time zones carry comparable texts.
    j["updatedAt"] = text(updatedAt.toUtc().toIso8601());
    // A board that is not deleted keeps the key with an explicit null, instead of losing it like
    // the keys erased below.
    j["deletedAt"] = deletedAt ? text(deletedAt->toUtc().toIso8601()) : Json(nullptr);
    // Erased, not set to null, so the result does not contain these six keys at all. fromJson
    // reads each of them as optional, so the sync form still parses, with those fields empty.
    for (const char *key : {"lastSyncedAt", "remoteRole", "remoteCounterpartUserId", "remoteCounterpartEmail",
                            "accountUserId", "serverRevisionUs"})
        j.erase(key);
    return j;
}

// Only id, name, createdAt and updatedAt are required. An object with just these four gives a 4 by
// 4 board with the reading line shown, both default scales at 1.0 and sortOrder 0.
BoardEntity BoardEntity::fromJson(const Json &o)
{
    json::requireObject(o, "board");
    // Designated initialisers must follow the order in which the struct declares its fields, so
    // moving a field there means moving it here and in copyWith. They are also evaluated in that
    // order, so with several bad values the earliest one throws. syncMode is always synced here; a
    // caller that needs another mode sets it afterwards, for example through copyWith.
    return BoardEntity{
        .id = json::requireString(o, "id"),
        .name = json::requireString(o, "name"),
        .description = json::optString(o, "description"),
        .gridColumns = intOr(o, "gridColumns", 4),
        .gridRows = intOr(o, "gridRows", 4),
        .backgroundColor = stringOr(o, "backgroundColor", QStringLiteral("#FAF8F5")),
        .keepBackgroundOnNavigation = boolOr(o, "keepBackgroundOnNavigation", false),
        .showReadingLine = boolOr(o, "showReadingLine", true),
        .readingLinePosition = enumOr<ReadingLinePosition>(o, "readingLinePosition"),
        .readingLineDisplayMode = enumOr<ReadingLineDisplayMode>(o, "readingLineDisplayMode"),
        .defaultTileShape = enumOr<TileShape>(o, "defaultTileShape"),
        .defaultTextScale = doubleOr(o, "defaultTextScale", 1.0),
        .defaultImageScale = doubleOr(o, "defaultImageScale", 1.0),
        .tileDisplayMode = enumOr<TileDisplayMode>(o, "tileDisplayMode"),
        .visibleColumns = intOr(o, "visibleColumns", 0),
        .corePackColumns = intOr(o, "corePackColumns", 0),
        .dynamicRowEnabled = boolOr(o, "dynamicRowEnabled", false),
        .dynamicRowColor = json::optString(o, "dynamicRowColor"),
        .creationMethod = stringOr(o, "creationMethod", QStringLiteral("unknown")),
        .isTemplate = boolOr(o, "isTemplate", false),
        .isLocked = boolOr(o, "isLocked", false),
        .sortOrder = intOr(o, "sortOrder", 0),
        .isFolder = boolOr(o, "isFolder", false),
        .folderId = json::optString(o, "folderId"),
        .folderColor = json::optString(o, "folderColor"),
        .cardBorderColor = json::optString(o, "cardBorderColor"),
        .syncMode = BoardSyncMode::synced,
        .createdAt = json::requireDate(o, "createdAt"),
        .updatedAt = json::requireDate(o, "updatedAt"),
        .deletedAt = json::optDate(o, "deletedAt"),
        .lastSyncedAt = json::optDate(o, "lastSyncedAt"),
        .remoteRole = json::optString(o, "remoteRole"),
        .remoteCounterpartUserId = json::optString(o, "remoteCounterpartUserId"),
        .remoteCounterpartEmail = json::optString(o, "remoteCounterpartEmail"),
        .accountUserId = json::optString(o, "accountUserId"),
        .serverRevisionUs = json::optInt(o, "serverRevisionUs"),
    };
}

// Fields without a change keep their present value: changing just the name of a board with
// sortOrder 3 gives the new name and still 3. updatedAt is no exception, so a caller that wants a
// newer time has to pass it. Fields that are optional in the board itself go through applyTo, the
// others through applyOr. corePackColumns, isFolder and deletedAt are carried over as they are and
// cannot be changed this way.
BoardEntity BoardEntity::copyWith(const BoardEntityChanges &c) const
{
    // Each field has to be named, even those that are merely carried over: one left out would
    // still compile, but the copy would get the struct's default instead of this board's value.
    return BoardEntity{
        .id = applyOr(c.id, id),
        .name = applyOr(c.name, name),
        .description = c.description.applyTo(description),
        .gridColumns = applyOr(c.gridColumns, gridColumns),
        .gridRows = applyOr(c.gridRows, gridRows),
        .backgroundColor = applyOr(c.backgroundColor, backgroundColor),
        .keepBackgroundOnNavigation = applyOr(c.keepBackgroundOnNavigation, keepBackgroundOnNavigation),
        .showReadingLine = applyOr(c.showReadingLine, showReadingLine),
        .readingLinePosition = applyOr(c.readingLinePosition, readingLinePosition),
        .readingLineDisplayMode = applyOr(c.readingLineDisplayMode, readingLineDisplayMode),
        .defaultTileShape = applyOr(c.defaultTileShape, defaultTileShape),
        .defaultTextScale = applyOr(c.defaultTextScale, defaultTextScale),
        .defaultImageScale = applyOr(c.defaultImageScale, defaultImageScale),
        .tileDisplayMode = applyOr(c.tileDisplayMode, tileDisplayMode),
        .visibleColumns = applyOr(c.visibleColumns, visibleColumns),
        .corePackColumns = corePackColumns,
        .dynamicRowEnabled = applyOr(c.dynamicRowEnabled, dynamicRowEnabled),
        .dynamicRowColor = c.dynamicRowColor.applyTo(dynamicRowColor),
        .creationMethod = applyOr(c.creationMethod, creationMethod),
        .isTemplate = applyOr(c.isTemplate, isTemplate),
        .isLocked = applyOr(c.isLocked, isLocked),
        .sortOrder = applyOr(c.sortOrder, sortOrder),
        .isFolder = isFolder,
        .folderId = c.folderId.applyTo(folderId),
        .folderColor = c.folderColor.applyTo(folderColor),
        .cardBorderColor = c.cardBorderColor.applyTo(cardBorderColor),
        .syncMode = applyOr(c.syncMode, syncMode),
        .createdAt = applyOr(c.createdAt, createdAt),
        .updatedAt = applyOr(c.updatedAt, updatedAt),
        .deletedAt = deletedAt,
        .lastSyncedAt = c.lastSyncedAt.applyTo(lastSyncedAt),
        .remoteRole = c.remoteRole.applyTo(remoteRole),
        .remoteCounterpartUserId = c.remoteCounterpartUserId.applyTo(remoteCounterpartUserId),
        .remoteCounterpartEmail = c.remoteCounterpartEmail.applyTo(remoteCounterpartEmail),
        .accountUserId = c.accountUserId.applyTo(accountUserId),
        .serverRevisionUs = c.serverRevisionUs.applyTo(serverRevisionUs),
    };
}

} // namespace kivoru
