#pragma once

// Data access of the tiles table, and the stamp a tile change leaves on its board. A tile is
// live while deleted_at is NULL; every read but getAllTilesForBoardAnyState gives live tiles.
// Operations run on the database worker in the order issued; store errors fail the future
// unchanged.

#include "core/stream.h"
#include "data/database/app_database.h"
#include "data/database/tables.h"
#include "domain/repositories/tile_repository.h"

#include <QFuture>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kivoru {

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
