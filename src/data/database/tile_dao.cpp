/*
 * Reads and writes the rows of the tiles table. TileDao hands each piece of work to the database
 * as a lambda and returns a future, or a stream for a watched board; TileStatements holds the SQL
 * for writes and lookups and runs in whatever session it is given, so several steps can share one.
 * A write to tiles first finds the boards it affects, files them with keyWrites and only then
 * executes, which ties it to the streams watching those boards. Deleting only stamps deleted_at,
 * so most reads filter on that column.
 */
#include "data/database/tile_dao.h"

#include "core/failed_future.h"
#include "data/database/watch_query.h"

#include <QPromise>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kivoru {

namespace {

const QString liveTilesOfBoard = QStringLiteral("SELECT * FROM tiles WHERE board_id = ? AND deleted_at IS NULL");
// Must stay below liveTilesOfBoard: constants in one file are initialized from top to bottom, and
// this one copies the other's text at startup.
const QString liveTilesOfBoardInOrder = liveTilesOfBoard + QStringLiteral(" ORDER BY sort_order ASC");
const QString liveTileById = QStringLiteral("SELECT * FROM tiles WHERE id = ? AND deleted_at IS NULL");
// The watch and the writers both name the table through this constant; a different spelling on one
// side would break the match between them.
const QString tilesTable = QStringLiteral("tiles");

// SQLite's LOWER folds ASCII only; this one folds every letter that has case.
void unicodeLower(sqlite3_context *context, int, sqlite3_value **arguments)
{
    // NULL stays NULL, and NULL LIKE a pattern is not true, so such a row drops out of a search
    // instead of failing it.
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text is fetched before its size because this call may convert the value to UTF-8; the
    // byte count then describes the converted text.
    const auto *text = reinterpret_cast<const unsigned char *>(sqlite3_value_text(arguments[0]));
    const int size = sqlite3_value_bytes(arguments[0]);
    // Called once per tile of a search: the common texts go back without a conversion. Those
    // are ASCII without capitals, and Hebrew and Arabic (two-byte sequences led by 0xD6 to 0xDB:
    // U+0580 to U+06FF, letters without case), alone or among them.
    bool ascii = true;
    // These flags pick one of three ways out. "cat" and a purely Hebrew word go back as they are;
    // "Cat" is ASCII with a capital and is lowered byte by byte; a Hebrew word next to "Tom", or a
    // text with "É" (lead byte 0xC3), goes through QString. The loop may stop before it has seen
    // every capital, but only after caseless has turned false, and that alone rules out the first
    // way.
    bool capitals = false;
    bool caseless = true;
    for (int i = 0; i < size; ++i) {
        if (text[i] < 0x80) {
            capitals = capitals || (text[i] >= 'A' && text[i] <= 'Z');
            continue;
        }
        ascii = false;
        // The second byte is skipped because it lies between 0x80 and 0xBF, outside the tested
        // range, and would end the loop as a possible cased letter. A lead byte cut off at the
        // very end fails the size test and takes the QString route.
        if (text[i] >= 0xD6 && text[i] <= 0xDB && i + 1 < size) {
            ++i;
            continue;
        }
        caseless = false;
        break;
    }
    if (!capitals && caseless) {
        sqlite3_result_value(context, arguments[0]);
        return;
    }
    if (ascii) {
        // Allocated with SQLite's own allocator because ownership passes to SQLite below, which
        // frees the buffer with sqlite3_free. The extra byte is for the terminator and is not part
        // of the length reported.
        auto *lowered = static_cast<char *>(sqlite3_malloc(size + 1));
        if (!lowered) {
            sqlite3_result_error_nomem(context);
            return;
        }
        for (int i = 0; i < size; ++i)
            lowered[i] = char(text[i] >= 'A' && text[i] <= 'Z' ? text[i] + ('a' - 'A') : text[i]);
        lowered[size] = '\0';
        sqlite3_result_text(context, lowered, size, sqlite3_free);
        return;
    }
    const QString source = QString::fromUtf8(reinterpret_cast<const char *>(text), size);
    // True when lowering would change nothing, as for "é", so the conversion back to UTF-8 is
    // saved.
    if (source.isLower()) {
        sqlite3_result_value(context, arguments[0]);
        return;
    }
    const QByteArray lowered = source.toLower().toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; the QByteArray is destroyed when this
    // function returns.
    sqlite3_result_text(context, lowered.constData(), int(lowered.size()), SQLITE_TRANSIENT);
}

// Registers unicode_lower(text) on the worker's connection (again after a reopen: it is cheap).
void registerUnicodeLower(const sqlite::Connection &connection)
{
    // A function belongs to one connection, and registering the same name and argument count again
    // replaces the earlier entry. The deterministic flag promises the same output for the same
    // input, so unicodeLower must not come to depend on outside state.
    const int rc =
        sqlite3_create_function_v2(connection.handle(), "unicode_lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   &unicodeLower, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw std::runtime_error("could not register unicode_lower");
}

} // namespace

QFuture<TileDao::Rows> TileDao::getTilesForBoard(const QString &boardId) const
{
    // The id is captured by value because the lambda may run after this call has returned, when
    // the caller's string could be gone.
    return m_database->read([boardId](DatabaseSession &session) {
        const std::vector<sqlite::Value> arguments{boardId};
        return selectRows<Tile>(session, liveTilesOfBoardInOrder, arguments);
    });
}

Stream<TileDao::Rows> TileDao::watchTilesForBoard(const QString &boardId) const
{
    // The scope's key is the board id, the same value the writers pass to keyWrites. A new write
    // path for tiles has to file its boards the same way to reach this stream.
    return watchRows<Tile>(*m_database, WatchScope::keyed(tilesTable, boardId), liveTilesOfBoardInOrder, {boardId});
}

// Live tiles only, despite the name, and in no promised order: the query has no ORDER BY.
// getAllTilesForBoardAnyState is the one that includes deleted rows.
QFuture<TileDao::Rows> TileDao::getAllTilesForBoard(const QString &boardId) const
{
    return m_database->read([boardId](DatabaseSession &session) {
        const std::vector<sqlite::Value> arguments{boardId};
        return selectRows<Tile>(session, liveTilesOfBoard, arguments);
    });
}

QFuture<TileDao::Rows> TileDao::getAllTilesForBoardAnyState(const QString &boardId) const
{
    return m_database->read([boardId](DatabaseSession &session) {
        const std::vector<sqlite::Value> arguments{boardId};
        return selectRows<Tile>(session, QStringLiteral("SELECT * FROM tiles WHERE board_id = ?"), arguments);
    });
}

QFuture<std::optional<Tile>> TileDao::getTileById(const QString &id) const
{
    return m_database->read([id](DatabaseSession &session) {
        const std::vector<sqlite::Value> arguments{id};
        return selectFirstRow<Tile>(session, liveTileById, arguments);
    });
}

QFuture<std::int64_t> TileDao::getMaxSortOrder(const QString &boardId) const
{
    // The lambda takes the descriptor's address and not this DAO, so the DAO may be gone when it
    // runs, but the descriptor must still exist. The writers below do the same.
    const TilesTable *table = &m_database->tiles();
    return m_database->read(
        [table, boardId](DatabaseSession &session) { return TileStatements(session, *table).maxSortOrder(boardId); });
}

QFuture<void> TileDao::insertTile(const TilesCompanion &tile) const
{
    const TilesTable *table = &m_database->tiles();
    return m_database->run([table, tile](DatabaseSession &session) { TileStatements(session, *table).insert(tile); });
}

QFuture<void> TileDao::updateTile(const TilesCompanion &tile) const
{
    // Checked before anything is queued, since the update reads id.value() to build its WHERE
    // clause. The error travels in the future, so callers handle it like any other failed write.
    if (!tile.id.isPresent())
        return failedFuture<void>(
            std::make_exception_ptr(std::invalid_argument("updateTile needs a record whose id is present")));
    const TilesTable *table = &m_database->tiles();
    return m_database->run([table, tile](DatabaseSession &session) { TileStatements(session, *table).update(tile); });
}

QFuture<void> TileDao::updateTiles(std::vector<TilesCompanion> tiles) const
{
    // The whole list is checked first, so one record without an id means that no tile is written.
    for (const TilesCompanion &tile : tiles) {
        if (!tile.id.isPresent())
            return failedFuture<void>(
                std::make_exception_ptr(std::invalid_argument("updateTiles needs records whose ids are present")));
    }
    const TilesTable *table = &m_database->tiles();
    return m_database->transaction([table, tiles = std::move(tiles)](DatabaseSession &session) {
        const TileStatements statements(session, *table);
        // Applied in list order: if two records name the same tile and column, the later one wins.
        for (const TilesCompanion &tile : tiles)
            statements.update(tile);
    });
}

QFuture<void> TileDao::softDeleteTile(const QString &id) const
{
    const TilesTable *table = &m_database->tiles();
    return m_database->run([table, id](DatabaseSession &session) { TileStatements(session, *table).softDelete(id); });
}

// Inserting, updating or deleting a tile here leaves the board's updated_at alone, so a caller
// that wants the board to count as changed has to ask for it with this call.
QFuture<void> TileDao::touchParentBoard(const QString &boardId) const
{
    const TilesTable *table = &m_database->tiles();
    return m_database->run(
        [table, boardId](DatabaseSession &session) { TileStatements(session, *table).touchBoard(boardId); });
}

// ---- TileStatements ----

std::optional<Tile> TileStatements::liveTile(const QString &id) const
{
    const std::vector<sqlite::Value> arguments{id};
    return selectFirstRow<Tile>(*m_session, liveTileById, arguments);
}

// Live orders 0, 3 and 5 give 5, and a board without live tiles gives -1, so adding one yields a
// free last place in both cases, 6 and 0. Taking the top row instead of MAX() keeps the empty case
// plain: no row comes back, where MAX() would return one row holding NULL.
std::int64_t TileStatements::maxSortOrder(const QString &boardId) const
{
    const sqlite::ResultSet result =
        m_session->select(QStringLiteral("SELECT sort_order FROM tiles WHERE board_id = ? AND deleted_at IS NULL "
                                         "ORDER BY sort_order DESC LIMIT 1"),
                          {boardId});
    return result.size() == 0 ? -1 : result.row(0).columnInt64(0);
}

// Deleted tiles count too, since there is no deleted_at filter, and unknown ids add nothing. An
// empty span runs no query and gives an empty set. SQLite caps the parameters of one statement, so
// 900 ids go out as 400, 400 and 100.
QSet<QString> TileStatements::boardsHolding(std::span<const QString> tileIds) const
{
    // A few statements for many tiles: each asks for a chunk of ids at once.
    constexpr std::size_t kIdsPerQuery = 400;
    QSet<QString> boards;
    for (std::size_t start = 0; start < tileIds.size(); start += kIdsPerQuery) {
        const std::size_t count = std::min(kIdsPerQuery, tileIds.size() - start);
        // The first placeholder is already in the text, so the loop below starts at 1; three ids
        // give (?,?,?). The outer loop runs only while ids remain, so count is at least 1.
        QString sql = QStringLiteral("SELECT DISTINCT board_id FROM tiles WHERE id IN (?");
        sql.reserve(sql.size() + int(count) * 2 + 1);
        for (std::size_t i = 1; i < count; ++i)
            sql += QStringLiteral(",?");
        sql += QLatin1Char(')');
        sqlite::Statement select = m_session->connection().prepare(sql);
        std::vector<sqlite::Value> ids(tileIds.begin() + std::ptrdiff_t(start),
                                       tileIds.begin() + std::ptrdiff_t(start + count));
        select.bindAll(ids);
        while (select.step())
            boards.insert(select.columnText(0));
    }
    return boards;
}

void TileStatements::insert(const TilesCompanion &tile) const
{
    // A record without a board id cannot pass the integrity check; file it whole all the same.
    if (!tile.boardId.isPresent()) {
        m_session->execute(insertCommand(*m_table, tile));
        return;
    }
    // The result is kept in a named variable so that it lives until the insert has run; as an
    // unnamed temporary it would be destroyed at the end of this line.
    const auto keyed = m_session->keyWrites(tilesTable, {tile.boardId.value()});
    m_session->execute(insertCommand(*m_table, tile));
}

void TileStatements::update(const TilesCompanion &tile) const
{
    const std::optional<sqlite::Command> command =
        updateCommand(*m_table, tile, QStringLiteral("\"id\" = ?"), {tile.id.value()});
    // A record that sets no column gives no command, so neither the board lookup nor a write takes
    // place.
    if (!command)
        return;
    // A tile that moves changes the lists of both boards.
    QSet<QString> boards = boardsHolding({&tile.id.value(), 1});
    // The old board was looked up above, before the write replaces it; the record itself knows
    // only the new one. Moving a tile from A to B files both, and a record without a board id
    // files just the board the tile is on.
    if (tile.boardId.isPresent())
        boards.insert(tile.boardId.value());
    const auto keyed = m_session->keyWrites(tilesTable, boards);
    m_session->execute(*command);
}

// Every record must have its id present; it is read here without a check. The method opens no
// transaction of its own, so if a record fails midway, undoing the earlier ones is up to a
// transaction around the call.
void TileStatements::updateAll(std::span<const TilesCompanion> tiles) const
{
    std::vector<QString> ids;
    QSet<QString> boards;
    ids.reserve(tiles.size());
    for (const TilesCompanion &tile : tiles) {
        ids.push_back(tile.id.value());
        if (tile.boardId.isPresent())
            boards.insert(tile.boardId.value());
    }
    // A tile that moves changes the lists of both boards.
    boards.unite(boardsHolding(ids));
    // Filed before anything is prepared: the writes are noted when a statement is prepared.
    const auto keyed = m_session->keyWrites(tilesTable, boards);
    // One statement for every tile that writes the same columns (a list of whole tiles: all of
    // them); its text is made again only when the columns change.
    std::optional<sqlite::Statement> statement;
    ColumnValues preparedColumns;
    std::vector<sqlite::Value> arguments;
    for (const TilesCompanion &tile : tiles) {
        ColumnValues values = companionColumns(tile);
        table_record::throwIfInvalid(m_table->validateIntegrity(values, false),
                                     [&tile] { return companionText(tile); });
        if (values.empty())
            continue;
        // Only the values differ, so the prepared statement is bound again, with the arguments in
        // column order and the id last for the WHERE clause. Three tiles that write sort_order
        // followed by one that also writes grid_row take two prepares in all.
        if (statement && table_record::sameBoundColumns(values, preparedColumns)) {
            arguments.clear();
            for (ColumnWrite &write : values)
                arguments.push_back(std::move(std::get<sqlite::Value>(write.value)));
            arguments.emplace_back(tile.id.value());
        } else {
            // The result can be dereferenced below because values is known not to be empty here.
            // The columns are moved into preparedColumns only after updateSql has read them.
            std::optional<sqlite::Command> command =
                table_record::updateSql(m_table->tableName(), values, QStringLiteral("\"id\" = ?"), {tile.id.value()});
            statement = m_session->connection().prepare(command->sql);
            arguments = std::move(command->arguments);
            preparedColumns = std::move(values);
        }
        statement->bindAll(arguments);
        statement->run();
        // SQLite rejects new bindings on a statement that has run and was not reset, so the next
        // tile depends on this.
        statement->reset();
    }
}

void TileStatements::softDelete(const QString &id) const
{
    const QSet<QString> boards = boardsHolding({&id, 1});
    // One value serves both columns, so deleted_at and updated_at agree exactly.
    const sqlite::Value now = table_record::nowSqlValue();
    const auto keyed = m_session->keyWrites(tilesTable, boards);
    m_session->execute(QStringLiteral("UPDATE tiles SET deleted_at = ?, updated_at = ? WHERE id = ?"), {now, now, id});
}

void TileStatements::softDeleteLiveTilesOfBoard(const QString &boardId) const
{
    const sqlite::Value now = table_record::nowSqlValue();
    const auto keyed = m_session->keyWrites(tilesTable, {boardId});
    // Tiles deleted earlier are left out, so they keep their own deletion time.
    m_session->execute(
        QStringLiteral("UPDATE tiles SET deleted_at = ?, updated_at = ? WHERE board_id = ? AND deleted_at IS NULL"),
        {now, now, boardId});
}

void TileStatements::reviveTilesOfBoard(const QString &boardId, const DateTime &now) const
{
    const auto keyed = m_session->keyWrites(tilesTable, {boardId});
    // There is no filter on deleted_at: every tile of the board comes back, whenever it was
    // deleted, and live ones get the new updated_at too. The time comes from the caller, who can
    // use the same one for related rows.
    m_session->execute(QStringLiteral("UPDATE tiles SET deleted_at = NULL, updated_at = ? WHERE board_id = ?"),
                       {table_record::toSqlValue(now), boardId});
}

void TileStatements::touchBoard(const QString &boardId) const
{
    m_session->execute(QStringLiteral("UPDATE boards SET updated_at = ? WHERE id = ?"),
                       {table_record::nowSqlValue(), boardId});
}

QFuture<std::vector<RecordedSound>> TileDao::getDistinctRecordedAudio() const
{
    return m_database->read([](DatabaseSession &session) {
        // One row per sound file, latest use first, counting only live tiles on live boards.
        // GROUP_CONCAT with DISTINCT accepts no separator in SQLite, hence the comma that is split
        // on below.
        const sqlite::ResultSet result = session.select(QStringLiteral(
            "SELECT sound_path, GROUP_CONCAT(DISTINCT word_hebrew) AS words, MAX(updated_at) AS latest FROM tiles "
            "WHERE sound_source = 'recorded' AND deleted_at IS NULL AND sound_path IS NOT NULL AND sound_path != '' "
            "AND board_id IN (SELECT id FROM boards WHERE deleted_at IS NULL) GROUP BY sound_path ORDER BY latest "
            "DESC"));
        std::vector<RecordedSound> sounds;
        sounds.reserve(result.size());
        for (std::size_t i = 0; i < result.size(); ++i) {
            const auto row = result.row(i);
            // A word holding a comma counts as two parts: the list is split as GROUP_CONCAT wrote it.
            const QStringList parts = row.columnText(1).split(QLatin1Char(','));
            // At most three words are kept: a,b,c,d becomes "a, b, c", and a shorter list is used
            // whole.
            sounds.push_back({row.columnText(0), parts.mid(0, 3).join(QLatin1String(", "))});
        }
        return sounds;
    });
}

QFuture<std::vector<QString>> TileDao::getDistinctCustomImages() const
{
    return m_database->read([](DatabaseSession &session) {
        // image_path cannot be null, so testing for '' is enough. The second column serves only to
        // sort the paths by latest use.
        const sqlite::ResultSet result = session.select(QStringLiteral(
            "SELECT image_path, MAX(updated_at) AS latest FROM tiles WHERE image_source IN ('custom', 'aiGenerated') "
            "AND deleted_at IS NULL AND image_path != '' AND board_id IN (SELECT id FROM boards WHERE deleted_at IS "
            "NULL) GROUP BY image_path ORDER BY latest DESC"));
        std::vector<QString> paths;
        paths.reserve(result.size());
        for (std::size_t i = 0; i < result.size(); ++i)
            paths.push_back(result.row(i).columnText(0));
        return paths;
    });
}

QFuture<QSet<QString>> TileDao::searchBoardIdsByTileWord(const QString &query) const
{
    // Both sides are lowered, the query here and the stored word by unicode_lower, because LIKE
    // ignores case for ASCII letters only. An empty query becomes %% and finds every board that
    // has a live tile.
    const QString pattern = QLatin1Char('%') + query.toLower() + QLatin1Char('%');
    return m_database->read([pattern](DatabaseSession &session) {
        // Must come before the select: SQLite looks the function up when it prepares the statement
        // and fails if the name is unknown.
        registerUnicodeLower(session.connection());
        const sqlite::ResultSet result =
            session.select(QStringLiteral("SELECT DISTINCT board_id FROM tiles WHERE deleted_at IS NULL AND "
                                          "unicode_lower(word_hebrew) LIKE ?"),
                           {pattern});
        QSet<QString> ids;
        for (std::size_t i = 0; i < result.size(); ++i)
            ids.insert(result.row(i).columnText(0));
        return ids;
    });
}

} // namespace kivoru
