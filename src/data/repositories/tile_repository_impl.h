#pragma once

// The tile repository over the tiles table. Before every write the picture identifiers of a
// catalogue (ARASAAC) tile are made canonical: the own pictogram the id map assigns, and its
// concept.

#include "data/database/tile_dao.h"
#include "data/services/concept_catalog.h"
#include "data/services/kivoru_id_map.h"
#include "data/services/undo_record.h"
#include "domain/repositories/tile_repository.h"

#include <functional>
#include <memory>

namespace kivoru {

// The writes of one editor command, to be stored with the history entry that records them.
struct RecordedEdit {
    std::vector<TileEntity> createdTiles;
    // Written whole by id.
    std::vector<TileEntity> updatedTiles;
    std::vector<QString> deletedTileIds;
    // Every column but the sync mode.
    std::optional<BoardEntity> updatedBoard;
};

class TileRepositoryImpl : public TileRepository {
public:
    using CatalogLoader = std::function<QCoro::Task<std::shared_ptr<const ConceptCatalog>>()>;

    // Without an id map or a catalogue loader, the process-wide ones.
    explicit TileRepositoryImpl(std::shared_ptr<TileDao> dao, KivoruIdMap *idMap = nullptr,
                                CatalogLoader loadCatalog = {});

    TileDao &dao() const { return *m_dao; }

    QCoro::Task<std::vector<TileEntityPtr>> getTilesForBoard(QString boardId) override;
    Stream<std::vector<TileEntityPtr>> watchTilesForBoard(const QString &boardId) override;
    QCoro::Task<TileEntityPtr> getTileById(QString id) override;
    QCoro::Task<> createTile(TileEntity tile) override;
    QCoro::Task<> updateTile(TileEntity tile) override;
    QCoro::Task<> updateTiles(std::vector<TileEntity> tiles) override;
    QCoro::Task<> deleteTile(QString id) override;
    QCoro::Task<std::int64_t> getMaxSortOrder(QString boardId) override;
    QCoro::Task<std::vector<RecordedSound>> getDistinctRecordedAudio() override;
    QCoro::Task<std::vector<QString>> getDistinctCustomImages() override;

    // Makes the entry from the edit as it will be stored (canonical ids, stamps); none records
    // nothing.
    using UndoRecordOf = std::function<std::optional<UndoRecord>(const RecordedEdit &stored)>;
    // Stores the edit and its history entry in one transaction, so that both are there after it
    // or neither is, with the repositories' rules: the catalogue step first (before the
    // transaction), updated tiles and the board stamped now, every board whose tiles change
    // stamped now (a deleted tile's only when it was live); one commit, one change notice.
    QCoro::Task<> storeRecordedEdit(RecordedEdit edit, UndoRecordOf recordOf);

    // The tile with its canonical own pictogram and concept; other tiles unchanged.
    // Static: a coroutine that reaches the repository after a suspension would outlive it.
    static QCoro::Task<TileEntity> withCanonicalCatalogId(KivoruIdMap *idMap, CatalogLoader loadCatalog,
                                                          TileEntity tile);

private:
    std::shared_ptr<TileDao> m_dao;
    KivoruIdMap *m_idMap;
    CatalogLoader m_loadCatalog;
};

} // namespace kivoru
