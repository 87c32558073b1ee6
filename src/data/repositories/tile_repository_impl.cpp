#include "data/repositories/tile_repository_impl.h"

#include "data/models/tile_mapper.h"
#include "data/models/watch_entities.h"

#include <QCoro/QCoroFuture>

#include <utility>

namespace kivoru {

namespace {

TileEntityPtr toEntity(const Tile &row)
{
    return std::make_shared<const TileEntity>(TileMapper::toEntity(row));
}

} // namespace

TileRepositoryImpl::TileRepositoryImpl(std::shared_ptr<TileDao> dao, KivoruIdMap *idMap, CatalogLoader loadCatalog)
    : m_dao(std::move(dao)), m_idMap(idMap ? idMap : &KivoruIdMap::instance()),
      m_loadCatalog(loadCatalog ? std::move(loadCatalog) : CatalogLoader(&ConceptCatalog::load))
{
}

QCoro::Task<TileEntity> TileRepositoryImpl::withCanonicalCatalogId(TileEntity tile) const
{
    if (tile.imageSource != ImageSource::arasaac)
        co_return tile;
    KivoruIdMap *idMap = m_idMap;
    CatalogLoader loadCatalog = m_loadCatalog;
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
        tiles.push_back(toEntity(row));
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
    TileEntityPtr tile = row ? toEntity(*row) : nullptr;
    co_return tile;
}

QCoro::Task<> TileRepositoryImpl::createTile(TileEntity tile)
{
    std::shared_ptr<TileDao> dao = m_dao;
    const TileEntity canonical = co_await withCanonicalCatalogId(std::move(tile));
    co_await dao->insertTile(TileEntityMapper::toCompanion(canonical));
    co_await dao->touchParentBoard(canonical.boardId);
}

QCoro::Task<> TileRepositoryImpl::updateTile(TileEntity tile)
{
    std::shared_ptr<TileDao> dao = m_dao;
    TileEntity canonical = co_await withCanonicalCatalogId(std::move(tile));
    canonical.updatedAt = DateTime::now();
    co_await dao->updateTile(TileEntityMapper::toCompanion(canonical));
    co_await dao->touchParentBoard(canonical.boardId);
}

QCoro::Task<> TileRepositoryImpl::deleteTile(QString id)
{
    std::shared_ptr<TileDao> dao = m_dao;
    const std::optional<Tile> live = co_await dao->getTileById(id);
    co_await dao->softDeleteTile(id);
    if (live)
        co_await dao->touchParentBoard(live->boardId);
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
