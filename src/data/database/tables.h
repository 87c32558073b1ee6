/*
 * Fixes the stored shape of boards, tiles, undo entries, settings and words. Each list hands its
 * columns one by one to the macro passed as X, so editing one row changes every type made from
 * that list together. Tiles and undo entries point at a board through board_id, while boards,
 * tiles and word entries carry deleted_at, which is null as long as the row is live. In every list
 * a Required column has no default, a NotNull column has one and a Nullable column has none.
 * Defaults are SQL text, so a string keeps its inner single quotes ('top') and a number stands
 * bare (4).
 */
#pragma once

// The five stored tables. Each is one column list, in column order; KIVORU_DECLARE_TABLE turns
// it into the definition (Boards), the partial-update record (BoardsCompanion), the row record
// (Board) and the descriptor (BoardsTable). Files upgraded from older versions hold these
// columns in another order and sometimes more; records read and write by column name only.
//
// X(field, "column", kind, nullability, default, extra) -- see table_record.h.

#include "data/database/table_record.h"

// clang-format off

#define KIVORU_BOARDS_COLUMNS(X) \
    X(id,                         "id",                            Text,     Required, noDefault,         none) \
    X(name,                       "name",                          Text,     Required, noDefault,         length(1, 200)) \
    X(description,                "description",                   Text,     Nullable, noDefault,         none) \
    X(gridColumns,                "grid_columns",                  Integer,  NotNull,  "4",               none) \
    X(gridRows,                   "grid_rows",                     Integer,  NotNull,  "4",               none) \
    X(backgroundColor,            "background_color",              Text,     NotNull,  "'#FAF8F5'",       none) \
    X(keepBackgroundOnNavigation, "keep_background_on_navigation", Boolean,  NotNull,  "0",               none) \
    X(showReadingLine,            "show_reading_line",             Boolean,  NotNull,  "1",               none) \
    X(readingLinePosition,        "reading_line_position",         Text,     NotNull,  "'top'",           none) \
    X(defaultTileShape,           "default_tile_shape",            Text,     NotNull,  "'rounded'",       none) \
    X(corePackColumns,            "core_pack_columns",             Integer,  NotNull,  "0",               none) \
    X(readingLineDisplayMode,     "reading_line_display_mode",     Text,     NotNull,  "'pictureAndWord'", none) \
    X(creationMethod,             "creation_method",               Text,     NotNull,  "'unknown'",       none) \
    X(isTemplate,                 "is_template",                   Boolean,  NotNull,  "0",               none) \
    X(defaultTextScale,           "default_text_scale",            Real,     NotNull,  "1.0",             none) \
    X(defaultImageScale,          "default_image_scale",           Real,     NotNull,  "1.0",             none) \
    X(tileDisplayMode,            "tile_display_mode",             Text,     NotNull,  "'pictureAndWord'", none) \
    X(visibleColumns,             "visible_columns",               Integer,  NotNull,  "0",               none) \
    X(isLocked,                   "is_locked",                     Boolean,  NotNull,  "0",               none) \
    X(dynamicRowEnabled,          "dynamic_row_enabled",           Boolean,  NotNull,  "0",               none) \
    X(dynamicRowColor,            "dynamic_row_color",             Text,     Nullable, noDefault,         none) \
    X(sortOrder,                  "sort_order",                    Integer,  NotNull,  "0",               none) \
    X(isFolder,                   "is_folder",                     Boolean,  NotNull,  "0",               none) \
    X(folderId,                   "folder_id",                     Text,     Nullable, noDefault,         none) \
    X(folderColor,                "folder_color",                  Text,     Nullable, noDefault,         none) \
    X(cardBorderColor,            "card_border_color",             Text,     Nullable, noDefault,         none) \
    X(createdAt,                  "created_at",                    DateTime, Required, noDefault,         none) \
    X(updatedAt,                  "updated_at",                    DateTime, Required, noDefault,         none) \
    X(deletedAt,                  "deleted_at",                    DateTime, Nullable, noDefault,         none) \
    X(lastSyncedAt,               "last_synced_at",                DateTime, Nullable, noDefault,         none) \
    X(remoteRole,                 "remote_role",                   Text,     Nullable, noDefault,         none) \
    X(remoteCounterpartUserId,    "remote_counterpart_user_id",    Text,     Nullable, noDefault,         none) \
    X(remoteCounterpartEmail,     "remote_counterpart_email",      Text,     Nullable, noDefault,         none) \
    X(serverRevisionUs,           "server_revision_us",            Integer,  Nullable, noDefault,         none) \
    X(accountUserId,              "account_user_id",               Text,     Nullable, noDefault,         none) \
    X(syncMode,                   "sync_mode",                     Text,     NotNull,  "'synced'",        none)

// Of the id columns here only board_id carries a REFERENCES clause, and SQLite enforces it only on
// connections with foreign keys switched on. navigation_board_id has no such clause, so the schema
// does not stop it naming a row that is gone. sort_order gives the order in which a board's tiles
// are listed, and deleted_at hides a tile from the live queries without removing its row.
// image_path is never null and uses '' for no path, while sound_path may be null or '', so a query
// for tiles with a sound has to rule out both. word_hebrew has an upper bound but no lower one.
#define KIVORU_TILES_COLUMNS(X) \
    X(id,                      "id",                        Text,     Required, noDefault,  none) \
    X(boardId,                 "board_id",                  Text,     Required, noDefault,  constraint("REFERENCES boards (id)")) \
    X(wordHebrew,              "word_hebrew",               Text,     Required, noDefault,  maxLength(200)) \
    X(wordCategory,            "word_category",             Text,     Required, noDefault,  none) \
    X(imageSource,             "image_source",              Text,     NotNull,  "'arasaac'", none) \
    X(imagePath,               "image_path",                Text,     NotNull,  "''",       none) \
    X(kivoruId,                "kivoru_id",                 Integer,  Nullable, noDefault,  none) \
    X(conceptId,               "concept_id",                Text,     Nullable, noDefault,  none) \
    X(imagePinned,             "image_pinned",              Boolean,  NotNull,  "0",        none) \
    X(arasaacId,               "arasaac_id",                Integer,  Nullable, noDefault,  none) \
    X(source,                  "source",                    Text,     NotNull,  "'unknown'", none) \
    X(soundSource,             "sound_source",              Text,     NotNull,  "'tts'",    none) \
    X(soundPath,               "sound_path",                Text,     Nullable, noDefault,  none) \
    X(backgroundColor,         "background_color",          Text,     Nullable, noDefault,  none) \
    X(textColor,               "text_color",                Text,     Nullable, noDefault,  none) \
    X(borderColor,             "border_color",              Text,     Nullable, noDefault,  none) \
    X(borderWidth,             "border_width",              Real,     Nullable, noDefault,  none) \
    X(tileShape,               "tile_shape",                Text,     Nullable, noDefault,  none) \
    X(tileAction,              "tile_action",               Text,     NotNull,  "'addWord'", none) \
    X(navigationBoardId,       "navigation_board_id",       Text,     Nullable, noDefault,  none) \
    X(actionTarget,            "action_target",             Text,     Nullable, noDefault,  none) \
    X(nikudText,               "nikud_text",                Text,     Nullable, noDefault,  none) \
    X(animationPlayMode,       "animation_play_mode",       Text,     Nullable, noDefault,  none) \
    X(animationLineMode,       "animation_line_mode",       Text,     Nullable, noDefault,  none) \
    X(animationShowBackground, "animation_show_background", Boolean,  Nullable, noDefault,  none) \
    X(gridColumn,              "grid_column",               Integer,  NotNull,  "0",        none) \
    X(gridRow,                 "grid_row",                  Integer,  NotNull,  "0",        none) \
    X(gridColumnSpan,          "grid_column_span",          Integer,  NotNull,  "1",        none) \
    X(gridRowSpan,             "grid_row_span",             Integer,  NotNull,  "1",        none) \
    X(textScale,               "text_scale",                Real,     Nullable, noDefault,  none) \
    X(imageScale,              "image_scale",               Real,     Nullable, noDefault,  none) \
    X(displayMode,             "display_mode",              Text,     Nullable, noDefault,  none) \
    X(speakOnNavigate,         "speak_on_navigate",         Boolean,  NotNull,  "0",        none) \
    X(isAnchored,              "is_anchored",               Boolean,  NotNull,  "0",        none) \
    X(isCorePack,              "is_core_pack",              Boolean,  NotNull,  "0",        none) \
    X(isDynamicRow,            "is_dynamic_row",            Boolean,  NotNull,  "0",        none) \
    X(sortOrder,               "sort_order",                Integer,  NotNull,  "0",        none) \
    X(createdAt,               "created_at",                DateTime, Required, noDefault,  none) \
    X(updatedAt,               "updated_at",                DateTime, Required, noDefault,  none) \
    X(deletedAt,               "deleted_at",                DateTime, Nullable, noDefault,  none)

// Both snapshots are Required, so an entry cannot leave out one side: a writer with nothing to
// record there still has to supply some text. is_applied defaults to 1, so an entry stored without
// it counts as applied. sequence_number is a plain integer here, with no uniqueness declared, so
// the code that writes entries has to keep the numbers distinct within a board. The table has
// neither deleted_at nor updated_at, so the live-row filter used on tiles would fail here with an
// unknown column. Every row but the last must end in a backslash, or the macro stops early.
#define KIVORU_UNDO_ENTRIES_COLUMNS(X) \
    X(id,             "id",              Text,     Required, noDefault, none) \
    X(boardId,        "board_id",        Text,     Required, noDefault, constraint("REFERENCES boards (id)")) \
    X(sequenceNumber, "sequence_number", Integer,  Required, noDefault, none) \
    X(actionType,     "action_type",     Text,     Required, noDefault, none) \
    X(actionLabel,    "action_label",    Text,     Required, noDefault, none) \
    X(beforeSnapshot, "before_snapshot", Text,     Required, noDefault, none) \
    X(afterSnapshot,  "after_snapshot",  Text,     Required, noDefault, none) \
    X(isApplied,      "is_applied",      Boolean,  NotNull,  "1",       none) \
    X(createdAt,      "created_at",      DateTime, Required, noDefault, none)

// The definition type is itself called UserSettingsTable, which is why its descriptor is
// UserSettingsTableTable, while the SQL name stays user_settings. Nothing in the list limits the
// table to one row; that depends on the id the writer chooses. The two columns ending in _json are
// plain Text, so their content is not checked as JSON at this level. A setting added later should
// be Nullable or NotNull with a default, because SQLite refuses to add a NOT NULL column without a
// default to a table that already has rows. There is no deleted_at, so a settings row has no
// soft-deleted state.
#define KIVORU_USER_SETTINGS_COLUMNS(X) \
    X(id,                           "id",                             Text,     Required, noDefault,      none) \
    X(appTheme,                     "app_theme",                      Text,     Nullable, noDefault,      none) \
    X(defaultTtsVoice,              "default_tts_voice",              Text,     Nullable, noDefault,      none) \
    X(defaultTtsSpeed,              "default_tts_speed",              Real,     NotNull,  "0.4",          none) \
    X(defaultGridColumns,           "default_grid_columns",           Integer,  NotNull,  "4",            none) \
    X(defaultGridRows,              "default_grid_rows",              Integer,  NotNull,  "4",            none) \
    X(userName,                     "user_name",                      Text,     Nullable, noDefault,      none) \
    X(userGender,                   "user_gender",                    Text,     NotNull,  "'doNotMention'", none) \
    X(userDescription,              "user_description",               Text,     Nullable, noDefault,      none) \
    X(readingLineButtonScale,       "reading_line_button_scale",      Real,     NotNull,  "1.0",          none) \
    X(preventConsecutiveDuplicates, "prevent_consecutive_duplicates", Boolean,  NotNull,  "0",            none) \
    X(highContrastMode,             "high_contrast_mode",             Boolean,  NotNull,  "0",            none) \
    X(adultMode,                    "adult_mode",                     Boolean,  NotNull,  "0",            none) \
    X(accessibleImages,             "accessible_images",              Boolean,  NotNull,  "0",            none) \
    X(pictogramSet,                 "pictogram_set",                  Text,     NotNull,  "'arasaac'",    none) \
    X(activeImagePackId,            "active_image_pack_id",           Text,     Nullable, noDefault,      none) \
    X(preferredImageStyle,          "preferred_image_style",          Text,     NotNull,  "'realistic'",  none) \
    X(imagePackConsentsJson,        "image_pack_consents_json",       Text,     Nullable, noDefault,      none) \
    X(kivoruFallbackToArasaac,      "kivoru_fallback_to_arasaac",     Boolean,  NotNull,  "0",            none) \
    X(pictogramScale,               "pictogram_scale",                Real,     NotNull,  "1.0",          none) \
    X(tileSpacingScale,             "tile_spacing_scale",             Real,     NotNull,  "1.0",          none) \
    X(appLanguage,                  "app_language",                   Text,     Nullable, noDefault,      none) \
    X(defaultBoardId,               "default_board_id",               Text,     Nullable, noDefault,      none) \
    X(categoryColorsJson,           "category_colors_json",           Text,     Nullable, noDefault,      none) \
    X(localOnlyDevice,              "local_only_device",              Boolean,  NotNull,  "0",            none) \
    X(tileStyle,                    "tile_style",                     Text,     NotNull,  "'kivoru'",     none) \
    X(createdAt,                    "created_at",                     DateTime, Required, noDefault,      none) \
    X(updatedAt,                    "updated_at",                     DateTime, Required, noDefault,      none)

// Words stand on their own: no column refers to a board or a tile, so a change here does not reach
// tiles that hold the same word. word_hebrew is bounded at both ends, 1 to 200, so an empty word
// is out of range here although the tile list sets only the maximum. kivoru_id and arasaac_id may
// both be null and image_path may be '', so code that shows a word must cope with having no
// picture at all. Keep // comments out of these lists: a backslash joins the next row to the
// comment, and the rest of the list would vanish.
#define KIVORU_WORD_ENTRIES_COLUMNS(X) \
    X(id,          "id",           Text,     Required, noDefault, none) \
    X(wordHebrew,  "word_hebrew",  Text,     Required, noDefault, length(1, 200)) \
    X(wordEnglish, "word_english", Text,     Nullable, noDefault, none) \
    X(category,    "category",     Text,     Required, noDefault, none) \
    X(kivoruId,    "kivoru_id",    Integer,  Nullable, noDefault, none) \
    X(arasaacId,   "arasaac_id",   Integer,  Nullable, noDefault, none) \
    X(imagePath,   "image_path",   Text,     NotNull,  "''",      none) \
    X(tags,        "tags",         Text,     Nullable, noDefault, none) \
    X(createdAt,   "created_at",   DateTime, Required, noDefault, none) \
    X(updatedAt,   "updated_at",   DateTime, Required, noDefault, none) \
    X(deletedAt,   "deleted_at",   DateTime, Nullable, noDefault, none)

namespace kivoru {

//                   definition         row record             partial-update record        descriptor               SQL name
KIVORU_DECLARE_TABLE(Boards,            Board,                 BoardsCompanion,             BoardsTable,             "boards",        KIVORU_BOARDS_COLUMNS,        withInsert, withCopyWith)
KIVORU_DECLARE_TABLE(Tiles,             Tile,                  TilesCompanion,              TilesTable,              "tiles",         KIVORU_TILES_COLUMNS,         withInsert, noCopyWith)
KIVORU_DECLARE_TABLE(UndoEntries,       UndoEntry,             UndoEntriesCompanion,        UndoEntriesTable,        "undo_entries",  KIVORU_UNDO_ENTRIES_COLUMNS,  withInsert, noCopyWith)
KIVORU_DECLARE_TABLE(UserSettingsTable, UserSettingsTableData, UserSettingsTableCompanion,  UserSettingsTableTable,  "user_settings", KIVORU_USER_SETTINGS_COLUMNS, noInsert,   noCopyWith)
KIVORU_DECLARE_TABLE(WordEntries,       WordEntry,             WordEntriesCompanion,        WordEntriesTable,        "word_entries",  KIVORU_WORD_ENTRIES_COLUMNS,  noInsert,   noCopyWith)
// clang-format on

} // namespace kivoru

// These calls stand after namespace kivoru has closed because C++ does not allow a std template to
// be specialized from inside an unrelated namespace. Each table needs two lines, one for its row
// record and one for its descriptor; the definitions and the partial-update records are not
// listed. A sixth table would add its column list, its KIVORU_DECLARE_TABLE line and both of its
// lines here. Leaving out the last two shows up only where such a type is used as a key in an
// unordered container, as a compile error at that use.
KIVORU_TABLE_STD_HASH(Board)
KIVORU_TABLE_STD_HASH(Tile)
KIVORU_TABLE_STD_HASH(UndoEntry)
KIVORU_TABLE_STD_HASH(UserSettingsTableData)
KIVORU_TABLE_STD_HASH(WordEntry)
KIVORU_TABLE_STD_HASH(BoardsTable)
KIVORU_TABLE_STD_HASH(TilesTable)
KIVORU_TABLE_STD_HASH(UndoEntriesTable)
KIVORU_TABLE_STD_HASH(UserSettingsTableTable)
KIVORU_TABLE_STD_HASH(WordEntriesTable)
