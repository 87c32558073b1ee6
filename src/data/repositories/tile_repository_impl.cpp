#include "data/repositories/tile_repository_impl.h"

#include "data/database/unit_of_work.h"
#include "data/models/board_mapper.h"
#include "data/models/tile_mapper.h"
#include "data/models/watch_entities.h"

#include <QCoro/QCoroFuture>

#include <QStringList>

#include <utility>

namespace kivoru {

namespace {

TileEntityPtr tileEntityOf(const Tile &row)
{
    return std::make_shared<const TileEntity>(TileMapper::toEntity(row));
}

} // namespace

TileRepositoryImpl::TileRepositoryImpl(std::shared_ptr<TileDao> dao, KivoruIdMap *idMap, CatalogLoader loadCatalog)
    : m_dao(std::move(dao)), m_idMap(idMap ? idMap : &KivoruIdMap::instance()),
      m_loadCatalog(loadCatalog ? std::move(loadCatalog) : CatalogLoader(&ConceptCatalog::load))
{
}

QCoro::Task<TileEntity> TileRepositoryImpl::withCanonicalCatalogId(KivoruIdMap *idMap, CatalogLoader loadCatalog,
                                                                   TileEntity tile)
{
    if (tile.imageSource != ImageSource::arasaac)
        co_return tile;
    co_await idMap->ensureLoaded();
    const std::optional<int> canonical = canonicalKivoruId(*idMap, tile.arasaacId, tile.kivoruId, tile.imagePath);
    const std::shared_ptr<const ConceptCatalog> catalog = co_await loadCatalog();
    std::optional<QString> conceptId = catalog ? catalog->conceptFor(canonical) : std::nullopt;
    if (!conceptId)
        conceptId = tile.conceptId;
    TileEntity result = tile;
    result.kivoruId = canonical ? canonical : tile.kivoruId;
    result.conceptId = conceptId;
    co_return result;
}

QCoro::Task<std::vector<TileEntityPtr>> TileRepositoryImpl::getTilesForBoard(QString boardId)
{
    std::shared_ptr<TileDao> dao = m_dao;
    const std::vector<Tile> rows = co_await dao->getTilesForBoard(boardId);
    std::vector<TileEntityPtr> tiles;
    tiles.reserve(rows.size());
    for (const Tile &row : rows)
        tiles.push_back(tileEntityOf(row));
    co_return tiles;
}

Stream<std::vector<TileEntityPtr>> TileRepositoryImpl::watchTilesForBoard(const QString &boardId)
{
    return watchEntities(
        m_dao->watchTilesForBoard(boardId), [](const Tile &row) { return row.id; },
        [](const Tile &row) { return TileMapper::toEntity(row); });
}

QCoro::Task<TileEntityPtr> TileRepositoryImpl::getTileById(QString id)
{
    std::shared_ptr<TileDao> dao = m_dao;
    const std::optional<Tile> row = co_await dao->getTileById(id);
    TileEntityPtr tile = row ? tileEntityOf(*row) : nullptr;
    co_return tile;
}

// Each change writes the tile and stamps its board in one transaction: one commit, one notice.
QCoro::Task<> TileRepositoryImpl::createTile(TileEntity tile)
{
    std::shared_ptr<TileDao> dao = m_dao;
    const TileEntity canonical = co_await withCanonicalCatalogId(m_idMap, m_loadCatalog, std::move(tile));
    QFuture<void> written = unitOfWork(dao->database(), [record = TileEntityMapper::toCompanion(canonical),
                                                         boardId = canonical.boardId](UnitOfWork &work) {
        work.tiles.insert(record);
        work.tiles.touchBoard(boardId);
    });
    co_await written;
}

QCoro::Task<> TileRepositoryImpl::updateTile(TileEntity tile)
{
    std::vector<TileEntity> tiles;
    tiles.push_back(std::move(tile));
    co_await updateTiles(std::move(tiles));
}

QCoro::Task<> TileRepositoryImpl::updateTiles(std::vector<TileEntity> tiles)
{
    std::shared_ptr<TileDao> dao = m_dao;
    KivoruIdMap *idMap = m_idMap;
    CatalogLoader loadCatalog = m_loadCatalog;
    std::vector<TilesCompanion> records;
    QStringList boards;
    records.reserve(tiles.size());
    for (TileEntity &tile : tiles) {
        TileEntity canonical = co_await withCanonicalCatalogId(idMap, loadCatalog, std::move(tile));
        canonical.updatedAt = DateTime::now();
        if (!boards.contains(canonical.boardId))
            boards << canonical.boardId;
        records.push_back(TileEntityMapper::toCompanion(canonical));
    }
    if (records.empty())
        co_return;
    QFuture<void> written = unitOfWork(dao->database(), [records = std::move(records), boards](UnitOfWork &work) {
        for (const TilesCompanion &record : records)
            work.tiles.update(record);
        for (const QString &board : boards)
            work.tiles.touchBoard(board);
    });
    co_await written;
}

QCoro::Task<> TileRepositoryImpl::deleteTile(QString id)
{
    std::shared_ptr<TileDao> dao = m_dao;
    QFuture<void> written = unitOfWork(dao->database(), [id](UnitOfWork &work) {
        const std::optional<Tile> live = work.tiles.liveTile(id);
        work.tiles.softDelete(id);
        if (live)
            work.tiles.touchBoard(live->boardId);
    });
    co_await written;
}

QCoro::Task<> TileRepositoryImpl::storeRecordedEdit(RecordedEdit edit, UndoRecordOf recordOf)
{
    std::shared_ptr<TileDao> dao = m_dao;
    KivoruIdMap *idMap = m_idMap;
    CatalogLoader loadCatalog = m_loadCatalog;
    RecordedEdit stored;
    stored.deletedTileIds = std::move(edit.deletedTileIds);
    for (TileEntity &tile : edit.createdTiles) {
        TileEntity canonical = co_await withCanonicalCatalogId(idMap, loadCatalog, std::move(tile));
        stored.createdTiles.push_back(std::move(canonical));
    }
    const DateTime now = DateTime::now();
    for (TileEntity &tile : edit.updatedTiles) {
        TileEntity canonical = co_await withCanonicalCatalogId(idMap, loadCatalog, std::move(tile));
        canonical.updatedAt = now;
        stored.updatedTiles.push_back(std::move(canonical));
    }
    if (edit.updatedBoard) {
        stored.updatedBoard = std::move(edit.updatedBoard);
        stored.updatedBoard->updatedAt = now;
    }
    std::optional<UndoRecord> entry = recordOf ? recordOf(stored) : std::nullopt;
    std::optional<UndoEntryBuilder> builder;
    if (entry)
        builder = entry->builder();
    QFuture<void> written = unitOfWork(dao->database(), [stored = std::move(stored), entry = std::move(entry),
                                                         builder = std::move(builder)](UnitOfWork &work) {
        QStringList boards;
        const auto touches = [&boards](const QString &boardId) {
            if (!boards.contains(boardId))
                boards << boardId;
        };
        for (const TileEntity &tile : stored.createdTiles) {
            work.tiles.insert(TileEntityMapper::toCompanion(tile));
            touches(tile.boardId);
        }
        // Whole tiles: one prepared statement serves them all.
        std::vector<TilesCompanion> updates;
        updates.reserve(stored.updatedTiles.size());
        for (const TileEntity &tile : stored.updatedTiles) {
            updates.push_back(TileEntityMapper::toCompanion(tile));
            touches(tile.boardId);
        }
        if (!updates.empty())
            work.tiles.updateAll(updates);
        for (const QString &id : stored.deletedTileIds) {
            const std::optional<Tile> live = work.tiles.liveTile(id);
            work.tiles.softDelete(id);
            if (live)
                touches(live->boardId);
        }
        if (stored.updatedBoard) {
            BoardsCompanion record = BoardEntityMapper::toCompanion(*stored.updatedBoard);
            record.syncMode = absent;
            work.boards.update(record);
        }
        for (const QString &board : boards)
            work.tiles.touchBoard(board);
        if (entry)
            work.undo.recordEntry(entry->boardId, *builder);
    });
    co_await written;
}

QCoro::Task<std::int64_t> TileRepositoryImpl::getMaxSortOrder(QString boardId)
{
    std::shared_ptr<TileDao> dao = m_dao;
    const std::int64_t max = co_await dao->getMaxSortOrder(boardId);
    co_return max;
}

QCoro::Task<std::vector<RecordedSound>> TileRepositoryImpl::getDistinctRecordedAudio()
{
    std::shared_ptr<TileDao> dao = m_dao;
    std::vector<RecordedSound> sounds = co_await dao->getDistinctRecordedAudio();
    co_return sounds;
}

QCoro::Task<std::vector<QString>> TileRepositoryImpl::getDistinctCustomImages()
{
    std::shared_ptr<TileDao> dao = m_dao;
    std::vector<QString> paths = co_await dao->getDistinctCustomImages();
    co_return paths;
}

} // namespace kivoru
