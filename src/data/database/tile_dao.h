#pragma once

// Data access of the tiles table, and the stamp a tile change leaves on its board. A tile is
// live while deleted_at is NULL; every read but getAllTilesForBoardAnyState gives live tiles.
// Reads run on the read lane and see what was committed when they start; writes run on the
// write lane in the order issued. Store errors fail the future unchanged.

#include "core/date_time.h"
#include "core/stream.h"
#include "data/database/app_database.h"
#include "data/database/tables.h"
#include "domain/repositories/tile_repository.h"

#include <QFuture>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kivoru {

// The tile statements on one session, for work that runs several operations in one
// transaction (see unit_of_work.h). Every write is filed under the boards whose tiles it
// changes, so that a board's tile watch stays quiet while other boards change.
class TileStatements {
public:
    TileStatements(const DatabaseSession &session, const TilesTable &table) : m_session(&session), m_table(&table) {}

    const TilesTable &table() const { return *m_table; }

    std::optional<Tile> liveTile(const QString &id) const;
    // The largest sort_order of the board's live tiles; -1 when it has none.
    std::int64_t maxSortOrder(const QString &boardId) const;

    void insert(const TilesCompanion &tile) const;
    // Writes the present members into the row of the record's id; nothing when no such row.
    void update(const TilesCompanion &tile) const;
    // update for each record, in order, preparing each statement text once (records with the
    // same members share it).
    void updateAll(std::span<const TilesCompanion> tiles) const;
    // Stamps deleted_at and updated_at with now, live or not.
    void softDelete(const QString &id) const;
    // Stamps deleted_at and updated_at of the board's live tiles with now.
    void softDeleteLiveTilesOfBoard(const QString &boardId) const;
    // Makes every tile of the board live (deleted_at NULL) with updated_at `now`; nothing else
    // changes.
    void reviveTilesOfBoard(const QString &boardId, const DateTime &now) const;
    // Stamps the board's updated_at with now, live or not; nothing else changes.
    void touchBoard(const QString &boardId) const;

    // The boards that hold these tiles now (deleted tiles included); ids of no tile add nothing.
    QSet<QString> boardsHolding(std::span<const QString> tileIds) const;

private:
    const DatabaseSession *m_session;
    const TilesTable *m_table;
};

class TileDao {
public:
    using Rows = std::vector<Tile>;

    explicit TileDao(AppDatabase &database) : m_database(&database) {}

    AppDatabase &database() const { return *m_database; }

    // Live tiles of the board by sort_order ascending.
    QFuture<Rows> getTilesForBoard(const QString &boardId) const;
    // The same as a watched query over the tiles table.
    Stream<Rows> watchTilesForBoard(const QString &boardId) const;
    // Live tiles of the board, in no set order.
    QFuture<Rows> getAllTilesForBoard(const QString &boardId) const;
    // Every tile of the board, deleted ones included, in no set order.
    QFuture<Rows> getAllTilesForBoardAnyState(const QString &boardId) const;
    QFuture<std::optional<Tile>> getTileById(const QString &id) const;
    // The largest sort_order of the board's live tiles; -1 when it has none.
    QFuture<std::int64_t> getMaxSortOrder(const QString &boardId) const;

    // Fails when a row with that id exists.
    QFuture<void> insertTile(const TilesCompanion &tile) const;
    // Writes the present members into the row of the record's id; nothing when no such row.
    QFuture<void> updateTile(const TilesCompanion &tile) const;
    // updateTile for each record, in one transaction: one commit, one notice.
    QFuture<void> updateTiles(std::vector<TilesCompanion> tiles) const;
    // Stamps deleted_at and updated_at with now, live or not.
    QFuture<void> softDeleteTile(const QString &id) const;
    // Stamps the board's updated_at with now, live or not; nothing else changes.
    QFuture<void> touchParentBoard(const QString &boardId) const;

    QFuture<std::vector<RecordedSound>> getDistinctRecordedAudio() const;
    QFuture<std::vector<QString>> getDistinctCustomImages() const;
    // Boards with a live tile whose word contains `query` in any letter case (every script
    // with case, not only ASCII). "%" and "_" in the query are wildcards. The boards
    // themselves are not examined.
    QFuture<QSet<QString>> searchBoardIdsByTileWord(const QString &query) const;

private:
    AppDatabase *m_database;
};

} // namespace kivoru
