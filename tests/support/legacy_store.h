#pragma once

// Builds a store file as an older program left it, at any schema version from 1 to 42, written
// out from the history of the schema (not from the program's own upgrade code), so that
// upgrades can be checked against it. Header-only: the benchmarks use it too.
//
// Version 1 holds the oldest tables; each later version adds the columns of its upgrade step.
// Up to version 7 the tiles table has the category and parent-tile marks; version 8 rebuilt it
// without them; `undo_entries` exists from version 7 on.

#include "data/database/sqlite.h"

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace kivoru::test {

inline constexpr int oldestSchemaVersion = 1;
inline constexpr int newestLegacySchemaVersion = 42;

struct HistoricColumn {
    int version; // the upgrade step that added it
    const char *table;
    const char *definition;
};

// Every column that an upgrade step added, in the order the steps add them.
inline const std::vector<HistoricColumn> &addedColumns()
{
    static const std::vector<HistoricColumn> columns{
        {3, "user_settings", "\"user_name\" TEXT NULL"},
        {3, "user_settings", "\"user_gender\" TEXT NOT NULL DEFAULT 'doNotMention'"},
        {3, "user_settings", "\"user_description\" TEXT NULL"},
        {4, "boards", "\"is_template\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_template\" IN (0, 1))"},
        {5, "boards", "\"reading_line_display_mode\" TEXT NOT NULL DEFAULT 'pictureAndWord'"},
        {6, "tiles", "\"text_color\" TEXT NULL"},
        {9, "boards", "\"default_text_scale\" REAL NOT NULL DEFAULT 1.0"},
        {9, "boards", "\"default_image_scale\" REAL NOT NULL DEFAULT 1.0"},
        {9, "tiles", "\"text_scale\" REAL NULL"},
        {9, "tiles", "\"image_scale\" REAL NULL"},
        {10, "boards", "\"visible_columns\" INTEGER NOT NULL DEFAULT 0"},
        {11, "user_settings", "\"reading_line_button_scale\" REAL NOT NULL DEFAULT 1.0"},
        {12, "boards", "\"tile_display_mode\" TEXT NOT NULL DEFAULT 'pictureAndWord'"},
        {13, "tiles", "\"border_color\" TEXT NULL"},
        {13, "tiles", "\"border_width\" REAL NULL"},
        {14, "boards", "core_pack_columns INTEGER NOT NULL DEFAULT 0"},
        {14, "boards", "show_core_pack INTEGER NOT NULL DEFAULT 1"},
        {18, "user_settings",
         "\"prevent_consecutive_duplicates\" INTEGER NOT NULL DEFAULT 0 CHECK (\"prevent_consecutive_duplicates\" IN "
         "(0, 1))"},
        {19, "tiles", "\"source\" TEXT NOT NULL DEFAULT 'unknown'"},
        {19, "boards", "\"creation_method\" TEXT NOT NULL DEFAULT 'unknown'"},
        {20, "tiles", "\"display_mode\" TEXT NULL"},
        {20, "tiles", "\"speak_on_navigate\" INTEGER NOT NULL DEFAULT 0 CHECK (\"speak_on_navigate\" IN (0, 1))"},
        {21, "user_settings", "\"pictogram_set\" TEXT NOT NULL DEFAULT 'arasaac'"},
        {22, "user_settings", "\"pictogram_scale\" REAL NOT NULL DEFAULT 1.0"},
        {24, "user_settings",
         "\"high_contrast_mode\" INTEGER NOT NULL DEFAULT 0 CHECK (\"high_contrast_mode\" IN (0, 1))"},
        {25, "user_settings", "\"category_colors_json\" TEXT NULL"},
        {26, "boards", "\"last_synced_at\" INTEGER NULL"},
        {26, "boards", "\"remote_role\" TEXT NULL"},
        {26, "boards", "\"remote_counterpart_user_id\" TEXT NULL"},
        {26, "boards", "\"remote_counterpart_email\" TEXT NULL"},
        {27, "boards", "\"account_user_id\" TEXT NULL"},
        {28, "boards", "\"dynamic_row_enabled\" INTEGER NOT NULL DEFAULT 0 CHECK (\"dynamic_row_enabled\" IN (0, 1))"},
        {28, "tiles", "\"is_dynamic_row\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_dynamic_row\" IN (0, 1))"},
        {29, "boards", "\"dynamic_row_color\" TEXT NULL"},
        {30, "boards",
         "\"keep_background_on_navigation\" INTEGER NOT NULL DEFAULT 0 CHECK (\"keep_background_on_navigation\" IN (0, "
         "1))"},
        {31, "user_settings", "\"adult_mode\" INTEGER NOT NULL DEFAULT 0 CHECK (\"adult_mode\" IN (0, 1))"},
        {32, "user_settings",
         "\"kivoru_fallback_to_arasaac\" INTEGER NOT NULL DEFAULT 0 CHECK (\"kivoru_fallback_to_arasaac\" IN (0, 1))"},
        {33, "user_settings", "\"app_language\" TEXT NULL"},
        {34, "tiles", "\"animation_play_mode\" TEXT NULL"},
        {34, "tiles", "\"animation_line_mode\" TEXT NULL"},
        {34, "tiles", "\"animation_show_background\" INTEGER NULL CHECK (\"animation_show_background\" IN (0, 1))"},
        {35, "user_settings", "default_board_id TEXT"},
        {36, "boards", "server_revision_us INTEGER"},
        {37, "tiles", "kivoru_id INTEGER"},
        {37, "word_entries", "kivoru_id INTEGER"},
        {38, "user_settings", "active_image_pack_id TEXT"},
        {38, "user_settings", "image_pack_consents_json TEXT"},
        {39, "tiles", "concept_id TEXT"},
        {39, "tiles", "image_pinned INTEGER NOT NULL DEFAULT 0"},
        {39, "user_settings", "preferred_image_style TEXT NOT NULL DEFAULT 'realistic'"},
        {40, "user_settings", "tile_spacing_scale REAL NOT NULL DEFAULT 1.0"},
        {41, "boards", "is_folder INTEGER NOT NULL DEFAULT 0"},
        {41, "boards", "folder_id TEXT"},
        {41, "boards", "folder_color TEXT"},
        {41, "boards", "card_border_color TEXT"},
        {42, "tiles", "action_target TEXT"},
        {42, "boards", "sync_mode TEXT NOT NULL DEFAULT 'synced'"},
        {42, "user_settings", "local_only_device INTEGER NOT NULL DEFAULT 0"},
        {42, "user_settings", "tile_style TEXT NOT NULL DEFAULT 'kivoru'"},
    };
    return columns;
}

namespace legacy_detail {

inline QStringList boardsV1()
{
    return {
        "\"id\" TEXT NOT NULL",
        "\"name\" TEXT NOT NULL",
        "\"description\" TEXT NULL",
        "\"grid_columns\" INTEGER NOT NULL DEFAULT 4",
        "\"grid_rows\" INTEGER NOT NULL DEFAULT 4",
        "\"background_color\" TEXT NOT NULL DEFAULT '#FAF8F5'",
        "\"show_reading_line\" INTEGER NOT NULL DEFAULT 1 CHECK (\"show_reading_line\" IN (0, 1))",
        "\"reading_line_position\" TEXT NOT NULL DEFAULT 'top'",
        "\"default_tile_shape\" TEXT NOT NULL DEFAULT 'rounded'",
        "\"is_locked\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_locked\" IN (0, 1))",
        "\"sort_order\" INTEGER NOT NULL DEFAULT 0",
        "\"created_at\" INTEGER NOT NULL",
        "\"updated_at\" INTEGER NOT NULL",
        "\"deleted_at\" INTEGER NULL",
    };
}

// Tiles before the rebuild: with the category and parent marks.
inline QStringList tilesV1()
{
    return {
        "\"id\" TEXT NOT NULL",
        "\"board_id\" TEXT NOT NULL REFERENCES boards (id)",
        "\"word_hebrew\" TEXT NOT NULL",
        "\"word_category\" TEXT NOT NULL",
        "\"image_source\" TEXT NOT NULL DEFAULT 'arasaac'",
        "\"image_path\" TEXT NOT NULL DEFAULT ''",
        "\"arasaac_id\" INTEGER NULL",
        "\"sound_source\" TEXT NOT NULL DEFAULT 'tts'",
        "\"sound_path\" TEXT NULL",
        "\"background_color\" TEXT NULL",
        "\"tile_shape\" TEXT NULL",
        "\"tile_action\" TEXT NOT NULL DEFAULT 'addWord'",
        "\"navigation_board_id\" TEXT NULL",
        "\"nikud_text\" TEXT NULL",
        "\"is_category\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_category\" IN (0, 1))",
        "\"parent_tile_id\" TEXT NULL",
        "\"grid_column\" INTEGER NOT NULL DEFAULT 0",
        "\"grid_row\" INTEGER NOT NULL DEFAULT 0",
        "\"grid_column_span\" INTEGER NOT NULL DEFAULT 1",
        "\"grid_row_span\" INTEGER NOT NULL DEFAULT 1",
        "\"is_anchored\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_anchored\" IN (0, 1))",
        "\"is_core_pack\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_core_pack\" IN (0, 1))",
        "\"sort_order\" INTEGER NOT NULL DEFAULT 0",
        "\"created_at\" INTEGER NOT NULL",
        "\"updated_at\" INTEGER NOT NULL",
        "\"deleted_at\" INTEGER NULL",
    };
}

// Tiles as version 8 rebuilt them (no checks, the key as a column constraint).
inline QStringList tilesV8()
{
    return {
        "id TEXT NOT NULL PRIMARY KEY",
        "board_id TEXT NOT NULL REFERENCES boards(id)",
        "word_hebrew TEXT NOT NULL",
        "word_category TEXT NOT NULL",
        "image_source TEXT NOT NULL DEFAULT 'arasaac'",
        "image_path TEXT NOT NULL DEFAULT ''",
        "arasaac_id INTEGER",
        "sound_source TEXT NOT NULL DEFAULT 'tts'",
        "sound_path TEXT",
        "background_color TEXT",
        "text_color TEXT",
        "tile_shape TEXT",
        "tile_action TEXT NOT NULL DEFAULT 'addWord'",
        "navigation_board_id TEXT",
        "nikud_text TEXT",
        "grid_column INTEGER NOT NULL DEFAULT 0",
        "grid_row INTEGER NOT NULL DEFAULT 0",
        "grid_column_span INTEGER NOT NULL DEFAULT 1",
        "grid_row_span INTEGER NOT NULL DEFAULT 1",
        "is_anchored INTEGER NOT NULL DEFAULT 0",
        "is_core_pack INTEGER NOT NULL DEFAULT 0",
        "sort_order INTEGER NOT NULL DEFAULT 0",
        "created_at INTEGER NOT NULL",
        "updated_at INTEGER NOT NULL",
        "deleted_at INTEGER",
    };
}

inline QStringList userSettingsV1()
{
    return {
        "\"id\" TEXT NOT NULL",
        "\"app_theme\" TEXT NULL",
        "\"default_tts_voice\" TEXT NULL",
        "\"default_tts_speed\" REAL NOT NULL DEFAULT 0.4",
        "\"default_grid_columns\" INTEGER NOT NULL DEFAULT 4",
        "\"default_grid_rows\" INTEGER NOT NULL DEFAULT 4",
        "\"created_at\" INTEGER NOT NULL",
        "\"updated_at\" INTEGER NOT NULL",
    };
}

inline QStringList wordEntriesV1()
{
    return {
        "\"id\" TEXT NOT NULL",        "\"word_hebrew\" TEXT NOT NULL",   "\"word_english\" TEXT NULL",
        "\"category\" TEXT NOT NULL",  "\"arasaac_id\" INTEGER NULL",     "\"image_path\" TEXT NOT NULL DEFAULT ''",
        "\"tags\" TEXT NULL",          "\"created_at\" INTEGER NOT NULL", "\"updated_at\" INTEGER NOT NULL",
        "\"deleted_at\" INTEGER NULL",
    };
}

inline QStringList undoEntries()
{
    return {
        "\"id\" TEXT NOT NULL",
        "\"board_id\" TEXT NOT NULL REFERENCES boards (id)",
        "\"sequence_number\" INTEGER NOT NULL",
        "\"action_type\" TEXT NOT NULL",
        "\"action_label\" TEXT NOT NULL",
        "\"before_snapshot\" TEXT NOT NULL",
        "\"after_snapshot\" TEXT NOT NULL",
        "\"is_applied\" INTEGER NOT NULL DEFAULT 1 CHECK (\"is_applied\" IN (0, 1))",
        "\"created_at\" INTEGER NOT NULL",
    };
}

inline QString createTable(const char *name, QStringList columns, bool primaryKeyConstraint)
{
    if (primaryKeyConstraint)
        columns << QStringLiteral("PRIMARY KEY (\"id\")");
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(name), columns.join(QStringLiteral(", ")));
}

} // namespace legacy_detail

// Makes the tables of `version` on an empty database and stores the version.
inline void createLegacySchema(const sqlite::Connection &connection, int version)
{
    if (version < oldestSchemaVersion || version > newestLegacySchemaVersion)
        throw std::invalid_argument("no legacy schema of that version");
    using namespace legacy_detail;
    const bool rebuiltTiles = version >= 8;
    connection.executeScript(QStringLiteral("BEGIN"));
    connection.executeScript(createTable("boards", boardsV1(), true));
    connection.executeScript(rebuiltTiles ? createTable("tiles", tilesV8(), false)
                                          : createTable("tiles", tilesV1(), true));
    if (version >= 7)
        connection.executeScript(createTable("undo_entries", undoEntries(), true));
    connection.executeScript(createTable("user_settings", userSettingsV1(), true));
    connection.executeScript(createTable("word_entries", wordEntriesV1(), true));
    for (const HistoricColumn &column : addedColumns()) {
        if (column.version > version)
            break;
        // The rebuilt tiles table already holds the columns added before it.
        if (rebuiltTiles && column.version < 8 && QLatin1String(column.table) == QLatin1String("tiles"))
            continue;
        connection.executeScript(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                                     .arg(QLatin1String(column.table), QString::fromUtf8(column.definition)));
    }
    connection.executeScript(QStringLiteral("PRAGMA user_version = %1").arg(version));
    connection.executeScript(QStringLiteral("COMMIT"));
}

// A little data that every version can hold: one board with one tile, a settings row, a word
// and, from version 7 on, an undo entry.
inline void insertLegacySampleRows(const sqlite::Connection &connection, int version)
{
    connection.execute(
        QStringLiteral("INSERT INTO boards (id, name, created_at, updated_at) VALUES (?, ?, ?, ?)"),
        {QStringLiteral("board-1"), QStringLiteral("Home"), std::int64_t{1700000000}, std::int64_t{1700000100}});
    connection.execute(QStringLiteral("INSERT INTO tiles (id, board_id, word_hebrew, word_category, grid_column, "
                                      "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {QStringLiteral("tile-1"), QStringLiteral("board-1"), QStringLiteral("אבא"),
                        QStringLiteral("people"), std::int64_t{2}, std::int64_t{1700000000}, std::int64_t{1700000100}});
    connection.execute(QStringLiteral("INSERT INTO user_settings (id, created_at, updated_at) VALUES (?, ?, ?)"),
                       {QStringLiteral("settings-1"), std::int64_t{1700000000}, std::int64_t{1700000100}});
    connection.execute(QStringLiteral("INSERT INTO word_entries (id, word_hebrew, category, created_at, updated_at) "
                                      "VALUES (?, ?, ?, ?, ?)"),
                       {QStringLiteral("word-1"), QStringLiteral("שלום"), QStringLiteral("social"),
                        std::int64_t{1700000000}, std::int64_t{1700000100}});
    if (version >= 7) {
        connection.execute(QStringLiteral("INSERT INTO undo_entries (id, board_id, sequence_number, action_type, "
                                          "action_label, before_snapshot, after_snapshot, created_at) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                           {QStringLiteral("undo-1"), QStringLiteral("board-1"), std::int64_t{1},
                            QStringLiteral("createTile"), QStringLiteral("הוספת אריח"), QStringLiteral("{}"),
                            QStringLiteral("{}"), std::int64_t{1700000200}});
    }
}

// A new file at `path` holding the schema of `version` and the sample rows.
inline void buildLegacyStore(const QString &path, int version)
{
    sqlite::Connection connection = sqlite::Connection::open(path);
    createLegacySchema(connection, version);
    insertLegacySampleRows(connection, version);
}

} // namespace kivoru::test
