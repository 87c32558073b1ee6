#pragma once

#include "core/stream.h"
#include "domain/tile_entity.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <vector>

namespace kivoru {

// A recorded sound in use, with up to three of the words whose tiles play it.
struct RecordedSound {
    QString path;
    // The words joined by ", ".
    QString words;

    friend bool operator==(const RecordedSound &, const RecordedSound &) = default;
};

// The tiles of the store. Reads give live tiles only; deleting stamps a tile and keeps its row.
// Every write also stamps the tile's board as updated.
class TileRepository {
public:
    virtual ~TileRepository() = default;

    // The board's live tiles by sort order.
    virtual QCoro::Task<std::vector<TileEntityPtr>> getTilesForBoard(QString boardId) = 0;
    // The same, now and after every change of the tiles; an unchanged tile stays the same object.
    virtual Stream<std::vector<TileEntityPtr>> watchTilesForBoard(const QString &boardId) = 0;
    // The live tile with that id; null when there is none.
    virtual QCoro::Task<TileEntityPtr> getTileById(QString id) = 0;
    // Stores the tile with its own stamps.
    virtual QCoro::Task<> createTile(TileEntity tile) = 0;
    // Replaces the whole tile, stamping updatedAt with the time of the write.
    virtual QCoro::Task<> updateTile(TileEntity tile) = 0;
    // updateTile for every tile (a reorder, a batch edit), written in one transaction: the
    // board's watch sees one change.
    virtual QCoro::Task<> updateTiles(std::vector<TileEntity> tiles) = 0;
    virtual QCoro::Task<> deleteTile(QString id) = 0;
    // The largest sort order of the board's live tiles; -1 when it has none.
    virtual QCoro::Task<std::int64_t> getMaxSortOrder(QString boardId) = 0;
    // Recorded sounds of live tiles on live boards, the most recently changed first.
    virtual QCoro::Task<std::vector<RecordedSound>> getDistinctRecordedAudio() = 0;
    // Own and generated pictures of live tiles on live boards, the most recently changed first.
    virtual QCoro::Task<std::vector<QString>> getDistinctCustomImages() = 0;
};

} // namespace kivoru
