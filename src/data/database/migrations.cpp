// Schema creation and the upgrade steps of AppDatabase.
#include "data/database/app_database.h"

#include "data/services/debug_log_service.h"

#include <array>
#include <exception>

namespace kivoru {

namespace {

const QString errorLevel = QStringLiteral("error");

// Step 8: the tiles table rebuilt without the category and parent marks of older versions.
constexpr const char *rebuiltTilesSql = "CREATE TABLE tiles_new ("
                                        "id TEXT NOT NULL PRIMARY KEY, "
                                        "board_id TEXT NOT NULL REFERENCES boards(id), "
                                        "word_hebrew TEXT NOT NULL, "
                                        "word_category TEXT NOT NULL, "
                                        "image_source TEXT NOT NULL DEFAULT 'arasaac', "
                                        "image_path TEXT NOT NULL DEFAULT '', "
                                        "arasaac_id INTEGER, "
                                        "sound_source TEXT NOT NULL DEFAULT 'tts', "
                                        "sound_path TEXT, "
                                        "background_color TEXT, "
                                        "text_color TEXT, "
                                        "tile_shape TEXT, "
                                        "tile_action TEXT NOT NULL DEFAULT 'addWord', "
                                        "navigation_board_id TEXT, "
                                        "nikud_text TEXT, "
                                        "grid_column INTEGER NOT NULL DEFAULT 0, "
                                        "grid_row INTEGER NOT NULL DEFAULT 0, "
                                        "grid_column_span INTEGER NOT NULL DEFAULT 1, "
                                        "grid_row_span INTEGER NOT NULL DEFAULT 1, "
                                        "is_anchored INTEGER NOT NULL DEFAULT 0, "
                                        "is_core_pack INTEGER NOT NULL DEFAULT 0, "
                                        "sort_order INTEGER NOT NULL DEFAULT 0, "
                                        "created_at INTEGER NOT NULL, "
                                        "updated_at INTEGER NOT NULL, "
                                        "deleted_at INTEGER)";

// Values are matched to columns by position, so both lists must keep the same order and length (25
// each). Every copied tile starts with tile_action 'addWord', no navigation board, and 0 for
// is_anchored and is_core_pack. text_color is read from the old table, which step 6 has given that
// column.
constexpr const char *copyIntoRebuiltTilesSql =
    "INSERT INTO tiles_new (id, board_id, word_hebrew, word_category, image_source, image_path, arasaac_id, "
    "sound_source, sound_path, background_color, text_color, tile_shape, tile_action, navigation_board_id, "
    "nikud_text, grid_column, grid_row, grid_column_span, grid_row_span, is_anchored, is_core_pack, sort_order, "
    "created_at, updated_at, deleted_at) "
    "SELECT id, board_id, word_hebrew, word_category, image_source, image_path, arasaac_id, "
    "sound_source, sound_path, background_color, text_color, tile_shape, 'addWord', NULL, "
    "nikud_text, grid_column, grid_row, grid_column_span, grid_row_span, 0, 0, sort_order, "
    "created_at, updated_at, deleted_at FROM tiles";

// Step 15: pictograms that were replaced, old identifier to new.
struct PictogramRemap {
    int oldId;
    int newId;
};
// Several old identifiers may share one new one. No new identifier also appears as an old one, so
// the order of the entries does not matter. The array size must equal the number of entries: a
// larger size would add entries with both identifiers 0.
constexpr std::array<PictogramRemap, 7> pictogramRemaps{{
    {5441, 90003},
    {21917, 90003},
    {31141, 90003},
    {32816, 90003},
    {36518, 90003},
    {5896, 6028},
    {34467, 6028},
}};

// Step 17: Hebrew words and their pictogram.
struct WordPicture {
    // UTF-8 text, compared with word_hebrew as a whole string.
    const char *word;
    int arasaacId;
};
// Matching is exact, so each form of a word needs its own entry even when the picture is the same:
// "אוהב" and "אוהבת" both lead to 37826. Here too the size has to follow the list.
constexpr std::array<WordPicture, 79> hebrewWordPictures{{
    {"אוהב", 37826},  {"אוהבת", 37826},  {"אוכלת", 2349},  {"אומר", 37824},   {"אומרת", 37824}, {"בוכה", 3239},
    {"הולך", 2432},   {"הולכת", 2432},   {"זוכר", 37369},  {"זוכרת", 37369},  {"חושב", 8661},   {"חושבת", 8661},
    {"יודע", 9034},   {"יודעת", 9034},   {"יושב", 2801},   {"יושבת", 2801},   {"ישנה", 2369},   {"כותב", 2380},
    {"כותבת", 2380},  {"לוקח", 4606},    {"לוקחת", 4606},  {"מבין", 6019},    {"מבינה", 6019},  {"מדבר", 3345},
    {"מדברת", 3345},  {"מחכה", 8109},    {"מחפש", 6947},   {"מחפשת", 6947},   {"מצייר", 5574},  {"מציירת", 5574},
    {"מרגיש", 37719}, {"מרגישה", 37719}, {"משחקת", 2439},  {"מתלבש", 2781},   {"מתלבשת", 2781}, {"נוסע", 23929},
    {"נוסעת", 23929}, {"נותן", 7279},    {"נותנת", 7279},  {"סוגר", 2697},    {"סוגרת", 2697},  {"עוזר", 4570},
    {"עוזרת", 4570},  {"עומד", 13368},   {"עומדת", 13368}, {"עושה", 11749},   {"פותח", 2637},   {"פותחת", 2637},
    {"צוחק", 35555},  {"צוחקת", 35555},  {"קורא", 7141},   {"קוראת", 7141},   {"רואה", 2474},   {"רוחץ", 31853},
    {"רוחצת", 31853}, {"רוקד", 2652},    {"רוקדת", 2652},  {"רץ", 2719},      {"רצה", 2719},    {"שוכב", 8241},
    {"שוכבת", 8241},  {"שומע", 2381},    {"שומעת", 2381},  {"שותה", 2276},    {"שר", 2315},     {"שרה", 2315},
    {"ילד", 36887},   {"אתה", 2608},     {"מלוכלך", 8700}, {"מלוכלכת", 8700}, {"להפסיק", 7195}, {"מפסיק", 7195},
    {"מפסיקה", 7195}, {"צעצוע", 35697},  {"מצלם", 7108},   {"מצלמת", 7108},   {"מסתכל", 2474},  {"מסתכלת", 2474},
    {"בסדר", 4581},
}};

// Builds the value stored in image_path, for example 6028 gives "assets/images/arasaac/6028.png".
// Step 17 also compares stored paths with this text, so a change of format changes which tiles it
// updates.
QString arasaacPicturePath(int id)
{
    return QStringLiteral("assets/images/arasaac/%1.png").arg(id);
}

// Step 8: category tiles and tiles under a parent tile are deleted, and the table is rebuilt
// without those marks.
void rebuildTilesWithoutCategories(Migrator &m)
{
    // The rows stay in the table and are only marked through deleted_at. This has to come before
    // the copy, because the new table has neither is_category nor parent_tile_id. datetime('now')
    // writes text into a column that otherwise holds integers; the copy carries that text over and
    // step 23 converts it.
    m.execute(QStringLiteral("UPDATE tiles SET deleted_at = datetime('now') "
                             "WHERE is_category = 1 OR parent_tile_id IS NOT NULL"));
    // The SQL is written out instead of being taken from tiles(), because it must stay at the
    // state of version 8. If it already held text_scale, for example, addColumn in step 9 would
    // fail on a duplicate column.
    m.execute(QLatin1String(rebuiltTilesSql));
    m.execute(QLatin1String(copyIntoRebuiltTilesSql));
    // The old table has to go before the rename, since its name must be free. SQLite drops its
    // indexes and triggers along with it.
    m.execute(QStringLiteral("DROP TABLE tiles"));
    m.execute(QStringLiteral("ALTER TABLE tiles_new RENAME TO tiles"));
}

// Step 15: tiles of replaced pictograms get the new ones.
void remapReplacedPictograms(Migrator &m)
{
    for (const PictogramRemap &remap : pictogramRemaps) {
        // Identifier and path change together so that they keep naming the same picture: a tile
        // with 5896 ends up with 6028 and the path of 6028.png. Tiles whose image_source is not
        // 'arasaac' keep their image. The arguments bind in the order new identifier, new path,
        // old identifier.
        m.execute(QStringLiteral("UPDATE tiles SET arasaac_id = ?, image_path = ? "
                                 "WHERE arasaac_id = ? AND image_source = 'arasaac'"),
                  {std::int64_t{remap.newId}, arasaacPicturePath(remap.newId), std::int64_t{remap.oldId}});
    }
}

// Step 17: tiles of these Hebrew words get their pictogram.
void assignHebrewWordPictures(Migrator &m)
{
    for (const WordPicture &entry : hebrewWordPictures) {
        const QString path = arasaacPicturePath(entry.arasaacId);
        // The path is bound twice, once as the new value and once to pass over tiles that already
        // show this picture. A tile for "ילד" with another arasaac picture gets 36887 and its
        // path, while a tile with an image from a different source is left alone.
        m.execute(QStringLiteral("UPDATE tiles SET arasaac_id = ?, image_path = ?, image_source = 'arasaac' "
                                 "WHERE word_hebrew = ? AND image_source = 'arasaac' AND image_path != ?"),
                  {std::int64_t{entry.arasaacId}, path, QString::fromUtf8(entry.word), path});
    }
}

} // namespace

// Builds a new database straight from the current table definitions and runs none of the upgrade
// steps. A column added by an upgrade step must therefore be in the table definition as well, or
// new and upgraded databases would differ.
void AppDatabase::onCreate(Migrator &migrator)
{
    DebugLogService &log = DebugLogService::shared();
    log.log(QStringLiteral("[DB] onCreate (schema v%1)").arg(schemaVersion()));
    try {
        forEachTable([&](const auto &table) { migrator.createTable(table); });
    } catch (const std::exception &error) {
        log.log(QStringLiteral("[DB] onCreate failed"), QString::fromUtf8(error.what()), std::nullopt, errorLevel);
        // Logging does not handle the error: it is passed on, so the caller learns that the tables
        // were not all created.
        throw;
    }
    log.log(QStringLiteral("[DB] onCreate complete"));
}

// Makes a column step repeatable: a column that already exists is left as it is, whatever its
// type. The names and the type go into the SQL as plain text, since SQLite cannot bind them as
// arguments, so pass fixed strings only. A NOT NULL type needs a non-null default, or SQLite
// refuses to add the column.
void AppDatabase::_addColumnIfMissing(Migrator &migrator, const QString &table, const QString &column,
                                      const QString &sqlType)
{
    // table_info gives one row for each column of the table. For an unknown table it gives no
    // rows, and the ALTER TABLE below then fails.
    const sqlite::ResultSet columns = migrator.select(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    const int nameColumn = columns.columnIndex(QStringLiteral("name"));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // The comparison is case-sensitive, so the name must be spelled as it is in the schema.
        if (columns.row(i).columnText(nameColumn) == column)
            return;
    }
    migrator.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, sqlType));
}

// Runs the steps in ascending order, each guarded by `from < N`, where N is the version that the
// step leads to. Coming from version 20, steps 21 to 43 run and the earlier ones are skipped. `to`
// appears only in the log and does not limit the steps.
void AppDatabase::onUpgrade(Migrator &m, int from, int to)
{
    DebugLogService &log = DebugLogService::shared();
    log.log(QStringLiteral("[DB] onUpgrade from=%1 to=%2").arg(from).arg(to));
    try {
        upgradeThroughVersion13(m, from);
        upgradeThroughVersion24(m, from);
        upgradeThroughVersion34(m, from);
        upgradeThroughVersion43(m, from);
    } catch (const std::exception &error) {
        log.log(QStringLiteral("[DB] onUpgrade failed (from=%1 to=%2)").arg(from).arg(to),
                QString::fromUtf8(error.what()), std::nullopt, errorLevel);
        // Rethrown so that the caller does not take a partly upgraded schema for a finished one;
        // the steps after the failing one have not run.
        throw;
    }
    log.log(QStringLiteral("[DB] onUpgrade complete to=%1").arg(to));
}

void AppDatabase::upgradeThroughVersion13(Migrator &m, int from)
{
    const BoardsTable &b = boards();
    const TilesTable &t = tiles();
    const UserSettingsTableTable &s = userSettingsTable();
    const QString boardsName = b.tableName();
    const QString tilesName = t.tableName();
    const QString settingsName = s.tableName();
    // addColumn makes no check of its own, and SQLite rejects a column that exists. These steps
    // therefore rely on `from` being the true version of the database.
    if (from < 3) {
        m.addColumn(settingsName, s.userName);
        m.addColumn(settingsName, s.userGender);
        m.addColumn(settingsName, s.userDescription);
    }
    if (from < 4)
        m.addColumn(boardsName, b.isTemplate);
    if (from < 5)
        m.addColumn(boardsName, b.readingLineDisplayMode);
    if (from < 6)
        m.addColumn(tilesName, t.textColor);
    // The table is created from its current definition, not from the one of version 7. A later
    // step that adds a column to it should use _addColumnIfMissing, because databases upgraded
    // from before 7 would already have that column.
    if (from < 7)
        m.createTable(undoEntries());
    // The place in the order matters: step 6 must have added text_color, which the copy reads, and
    // the columns of steps 9 and 13 must come later, because the rebuilt table does not carry them
    // over.
    if (from < 8)
        rebuildTilesWithoutCategories(m);
    if (from < 9) {
        m.addColumn(boardsName, b.defaultTextScale);
        m.addColumn(boardsName, b.defaultImageScale);
        m.addColumn(tilesName, t.textScale);
        m.addColumn(tilesName, t.imageScale);
    }
    if (from < 10)
        m.addColumn(boardsName, b.visibleColumns);
    if (from < 11)
        m.addColumn(settingsName, s.readingLineButtonScale);
    if (from < 12)
        m.addColumn(boardsName, b.tileDisplayMode);
    if (from < 13) {
        m.addColumn(tilesName, t.borderColor);
        m.addColumn(tilesName, t.borderWidth);
    }
}

void AppDatabase::upgradeThroughVersion24(Migrator &m, int from)
{
    const BoardsTable &b = boards();
    const TilesTable &t = tiles();
    const UserSettingsTableTable &s = userSettingsTable();
    const QString boardsName = b.tableName();
    const QString tilesName = t.tableName();
    const QString settingsName = s.tableName();
    if (from < 14) {
        _addColumnIfMissing(m, boardsName, QStringLiteral("core_pack_columns"),
                            QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
        _addColumnIfMissing(m, boardsName, QStringLiteral("show_core_pack"),
                            QStringLiteral("INTEGER NOT NULL DEFAULT 1"));
    }
    // Runs before step 17, which goes by word and may replace a picture set here.
    if (from < 15)
        remapReplacedPictograms(m);
    // Step 14 creates show_core_pack with default 1, so this mainly concerns databases that come
    // from version 14 or 15 and hold a 0. Each such board is switched back to 1.
    if (from < 16)
        m.execute(QStringLiteral("UPDATE boards SET show_core_pack = 1 WHERE show_core_pack = 0"));
    if (from < 17)
        assignHebrewWordPictures(m);
    if (from < 18)
        m.addColumn(settingsName, s.preventConsecutiveDuplicates);
    if (from < 19) {
        m.addColumn(tilesName, t.source);
        m.addColumn(boardsName, b.creationMethod);
    }
    if (from < 20) {
        m.addColumn(tilesName, t.displayMode);
        m.addColumn(tilesName, t.speakOnNavigate);
    }
    if (from < 21)
        m.addColumn(settingsName, s.pictogramSet);
    if (from < 22)
        m.addColumn(settingsName, s.pictogramScale);
    if (from < 23) {
        // Turns the text marks left by step 8 into Unix seconds: the text for one day after the
        // epoch becomes 86400. strftime returns text, hence the cast. The typeof test leaves
        // integers and NULL, meaning tiles that are not deleted, untouched.
        m.execute(QStringLiteral("UPDATE tiles SET deleted_at = CAST(strftime('%s', deleted_at) AS INTEGER) "
                                 "WHERE typeof(deleted_at) = 'text'"));
    }
    if (from < 24)
        m.addColumn(settingsName, s.highContrastMode);
}

void AppDatabase::upgradeThroughVersion34(Migrator &m, int from)
{
    const BoardsTable &b = boards();
    const TilesTable &t = tiles();
    const UserSettingsTableTable &s = userSettingsTable();
    const QString boardsName = b.tableName();
    const QString tilesName = t.tableName();
    const QString settingsName = s.tableName();
    if (from < 25)
        m.addColumn(settingsName, s.categoryColorsJson);
    if (from < 26) {
        m.addColumn(boardsName, b.lastSyncedAt);
        m.addColumn(boardsName, b.remoteRole);
        m.addColumn(boardsName, b.remoteCounterpartUserId);
        m.addColumn(boardsName, b.remoteCounterpartEmail);
    }
    if (from < 27)
        m.addColumn(boardsName, b.accountUserId);
    if (from < 28) {
        m.addColumn(boardsName, b.dynamicRowEnabled);
        m.addColumn(tilesName, t.isDynamicRow);
    }
    if (from < 29)
        m.addColumn(boardsName, b.dynamicRowColor);
    if (from < 30)
        m.addColumn(boardsName, b.keepBackgroundOnNavigation);
    if (from < 31)
        m.addColumn(settingsName, s.adultMode);
    if (from < 32)
        m.addColumn(settingsName, s.kivoruFallbackToArasaac);
    if (from < 33) {
        m.addColumn(settingsName, s.appLanguage);
        // Rows that existed before the column get Hebrew as their language. The column must be
        // added first, and a row that already has a language keeps it.
        m.execute(QStringLiteral("UPDATE user_settings SET app_language = 'he' WHERE app_language IS NULL"));
    }
    if (from < 34) {
        m.addColumn(tilesName, t.animationPlayMode);
        m.addColumn(tilesName, t.animationLineMode);
        m.addColumn(tilesName, t.animationShowBackground);
    }
}

void AppDatabase::upgradeThroughVersion43(Migrator &m, int from)
{
    const QString boardsName = boards().tableName();
    const QString tilesName = tiles().tableName();
    const QString settingsName = userSettingsTable().tableName();
    const QString wordsName = wordEntries().tableName();
    // From here on columns are given by name and SQL type instead of through the table objects,
    // and each is checked first, so a repeated run passes over those already present.
    // QLatin1String limits the names and types to Latin-1 text.
    auto ifMissing = [&](const QString &table, const char *column, const char *sqlType) {
        _addColumnIfMissing(m, table, QLatin1String(column), QLatin1String(sqlType));
    };
    if (from < 35)
        ifMissing(settingsName, "default_board_id", "TEXT");
    if (from < 36)
        ifMissing(boardsName, "server_revision_us", "INTEGER");
    if (from < 37) {
        ifMissing(tilesName, "kivoru_id", "INTEGER");
        ifMissing(wordsName, "kivoru_id", "INTEGER");
    }
    if (from < 38) {
        ifMissing(settingsName, "active_image_pack_id", "TEXT");
        ifMissing(settingsName, "image_pack_consents_json", "TEXT");
        // Derives the pack from pictogram_set, which step 21 added: 'arasaac' stays 'arasaac', and
        // any other value, NULL included, becomes 'kivoru'. Rows that already name a pack are not
        // changed.
        m.execute(QStringLiteral("UPDATE user_settings SET active_image_pack_id = CASE WHEN pictogram_set = "
                                 "'arasaac' THEN 'arasaac' ELSE 'kivoru' END WHERE active_image_pack_id IS NULL"));
    }
    if (from < 39) {
        ifMissing(tilesName, "concept_id", "TEXT");
        // The default fills existing rows as well, so all present tiles start with image_pinned 0,
        // while concept_id without a default starts as NULL.
        ifMissing(tilesName, "image_pinned", "INTEGER NOT NULL DEFAULT 0");
        ifMissing(settingsName, "preferred_image_style", "TEXT NOT NULL DEFAULT 'realistic'");
    }
    if (from < 40)
        ifMissing(settingsName, "tile_spacing_scale", "REAL NOT NULL DEFAULT 1.0");
    if (from < 41) {
        // Existing boards start with is_folder 0 and with NULL in the three text columns.
        ifMissing(boardsName, "is_folder", "INTEGER NOT NULL DEFAULT 0");
        ifMissing(boardsName, "folder_id", "TEXT");
        ifMissing(boardsName, "folder_color", "TEXT");
        ifMissing(boardsName, "card_border_color", "TEXT");
    }
    if (from < 42) {
        ifMissing(tilesName, "action_target", "TEXT");
        // Boards that are already there become 'synced', and local_only_device starts at 0 for
        // existing settings rows.
        ifMissing(boardsName, "sync_mode", "TEXT NOT NULL DEFAULT 'synced'");
        ifMissing(settingsName, "local_only_device", "INTEGER NOT NULL DEFAULT 0");
        ifMissing(settingsName, "tile_style", "TEXT NOT NULL DEFAULT 'kivoru'");
    }
    // A further step belongs below this one with the next higher number, so that the steps stay in
    // ascending order.
    if (from < 43)
        ifMissing(settingsName, "accessible_images", "INTEGER NOT NULL DEFAULT 0");
}

} // namespace kivoru
