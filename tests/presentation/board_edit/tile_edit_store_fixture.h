#pragma once

// A board editor's store for tests: the user's store of a fresh data folder behind a provider
// container, one board "b" in it, ways to put tiles in, read back where they stand and which
// history entries were recorded, and a trigger that makes a chosen tile write fail.

#include "data/database/board_store_fixture.h"
#include "data/models/tile_mapper.h"
#include "data/providers/database_providers.h"
#include "platform/provider_container.h"
#include "support/scoped_data_directory.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kivoru::test {

// Where a stored tile stands: "column,row wide x high", "deleted" when soft-deleted.
inline std::string placeOf(const sqlite::ResultRow &row)
{
    if (!row.isNull(5))
        return "deleted";
    return std::to_string(row.columnInt64(1)) + "," + std::to_string(row.columnInt64(2)) + " " +
           std::to_string(row.columnInt64(3)) + "x" + std::to_string(row.columnInt64(4));
}

// A tile of board "b" at (column, row) with the spans.
inline TileEntity boardTile(const QString &id, int column, int row, int columnSpan = 1, int rowSpan = 1)
{
    TileEntity tile = tileOf(id, QStringLiteral("b"), QStringLiteral("w-") + id);
    tile.gridColumn = column;
    tile.gridRow = row;
    tile.gridColumnSpan = columnSpan;
    tile.gridRowSpan = rowSpan;
    return tile;
}

inline std::vector<TileEntityPtr> sharedTiles(const std::vector<TileEntity> &tiles)
{
    std::vector<TileEntityPtr> shared;
    for (const TileEntity &tile : tiles)
        shared.push_back(std::make_shared<const TileEntity>(tile));
    return shared;
}

class TileEditStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        await(container.read(boardDaoProvider)->insertBoard(boardRecord({.id = QStringLiteral("b")})));
    }

    std::shared_ptr<AppDatabase> database() { return container.read(databaseProvider); }

    // Stores the tiles and gives them as the grid holds them.
    std::vector<TileEntityPtr> storeTiles(const std::vector<TileEntity> &tiles)
    {
        for (const TileEntity &tile : tiles)
            await(container.read(tileDaoProvider)->insertTile(TileEntityMapper::toCompanion(tile)));
        return sharedTiles(tiles);
    }

    // Every tile of board "b" by id, with its place.
    std::map<std::string, std::string> stored()
    {
        const sqlite::ResultSet rows = await(database()->select(
            QStringLiteral("SELECT id, grid_column, grid_row, grid_column_span, grid_row_span, deleted_at "
                           "FROM tiles WHERE board_id = 'b'")));
        std::map<std::string, std::string> places;
        for (std::size_t i = 0; i < rows.size(); ++i)
            places[rows.row(i).columnText(0).toStdString()] = placeOf(rows.row(i));
        return places;
    }

    QString storedWord(const QString &id)
    {
        return await(database()->select(QStringLiteral("SELECT word_hebrew FROM tiles WHERE id = ?"), {id}))
            .row(0)
            .columnText(0);
    }

    // The history entries of board "b", oldest first, each as "type:tiles before>tiles after"
    // when it holds tiles.
    std::vector<std::string> entries()
    {
        const sqlite::ResultSet rows = await(database()->select(
            QStringLiteral("SELECT action_type FROM undo_entries WHERE board_id = 'b' ORDER BY sequence_number")));
        std::vector<std::string> types;
        for (std::size_t i = 0; i < rows.size(); ++i)
            types.push_back(rows.row(i).columnText(0).toStdString());
        return types;
    }

    // Makes every write of the tile's row fail from now on.
    void failWritesOf(const QString &tileId)
    {
        await(database()->execute(QStringLiteral("CREATE TRIGGER injected BEFORE UPDATE ON tiles WHEN NEW.id = '") +
                                  tileId + QStringLiteral("' BEGIN SELECT RAISE(ABORT, 'injected'); END")));
    }

    ScopedDataDirectory dataDirectory;
    ProviderContainer container;
};

} // namespace kivoru::test
