#pragma once

// The board repository over the board and tile data access of one store. The main instance
// has media storage and both callbacks; the inspection instance has none of them, so it never
// stamps an account, never keeps boards local and never copies media.

#include "data/database/board_dao.h"
#include "data/database/tile_dao.h"
#include "data/services/concept_catalog.h"
#include "data/services/kivoru_id_map.h"
#include "data/services/media_storage_service.h"
#include "domain/repositories/board_repository.h"

#include <functional>
#include <memory>

namespace kivoru {

class BoardRepositoryImpl : public BoardRepository {
public:
    struct Options {
        std::function<QString()> newId;
        std::shared_ptr<MediaStorageService> mediaStorage;
        // The signed-in user's id, or none.
        std::function<OptionalText()> accountId;
        // Whether this device keeps new boards local; a failure counts as no.
        std::function<QCoro::Task<bool>()> localOnlyRequested;
        // Without them, the process-wide id map and catalogue.
        KivoruIdMap *idMap = nullptr;
        std::function<QCoro::Task<std::shared_ptr<const ConceptCatalog>>()> loadCatalog;
    };

    BoardRepositoryImpl(std::shared_ptr<BoardDao> boards, std::shared_ptr<TileDao> tiles, Options options);
    // Without media storage or callbacks (the inspection store).
    BoardRepositoryImpl(std::shared_ptr<BoardDao> boards, std::shared_ptr<TileDao> tiles);

    QCoro::Task<Boards> getAllBoards() override;
    QCoro::Task<BoardEntityPtr> getBoardById(QString id) override;
    QCoro::Task<BoardEntityPtr> getBoardByIdAnyState(QString id) override;
    QCoro::Task<Boards> getAllBoardsAnyState() override;
    Stream<BoardEntityPtr> watchBoardById(const QString &id) override;
    Stream<Boards> watchUserBoards(const OptionalText &accountId = std::nullopt) override;
    Stream<Boards> watchTemplateBoards(const OptionalText &accountUserId = std::nullopt) override;
    Stream<Boards> watchAllBoards(const OptionalText &accountId = std::nullopt) override;
    Stream<Boards> watchReceivedBoards(const OptionalText &accountId = std::nullopt) override;
    Stream<Boards> watchBuiltinPackBoards() override;
    Stream<Boards> watchManagedBoardsForRecipient(const QString &recipientUserId,
                                                  const OptionalText &accountUserId = std::nullopt) override;

    QCoro::Task<> createBoard(BoardEntity board) override;
    QCoro::Task<> updateBoard(BoardEntity board) override;
    QCoro::Task<> deleteBoard(QString id) override;
    QCoro::Task<BoardEntityPtr> duplicateBoard(QString sourceId, QString newName,
                                               std::optional<bool> isTemplate = std::nullopt,
                                               std::optional<QString> creationMethod = std::nullopt) override;
    QCoro::Task<BoardEntityPtr> keepConflictCopy(QString boardId, QString copyName) override;
    QCoro::Task<> updateBoardOrders(std::vector<QString> ids, std::vector<std::int64_t> sortOrders) override;
    QCoro::Task<> moveBoardsToFolder(std::vector<QString> ids, OptionalText folderId) override;
    QCoro::Task<> setBoardSyncMode(QString id, BoardSyncMode mode) override;

    QCoro::Task<Boards> getDirtySyncableBoards(QString accountId) override;
    QCoro::Task<Boards> getDirtyManagedBoards(QString counterpartUserId, QString accountId) override;
    QCoro::Task<Boards> getMirrorsByRole(QString role, QString accountId,
                                         OptionalText counterpartUserId = std::nullopt) override;
    QCoro::Task<Boards> getBuiltinMirrors() override;
    QCoro::Task<> materializeSyncedBoard(BoardEntity board, std::vector<TileEntity> tiles, bool deviceWide,
                                         OptionalText counterpartEmail, OptionalText counterpartUserId,
                                         OptionalText remoteRole, std::optional<std::int64_t> serverRevisionUs,
                                         std::optional<DateTime> syncedAt) override;
    QCoro::Task<> applyServerTombstone(QString id, DateTime at) override;
    QCoro::Task<int> claimLooseBoards(QString accountId) override;
    QCoro::Task<> purgeUnstampedMirrors() override;
    QCoro::Task<> purgeLegacyPackBoards() override;

private:
    Stream<Boards> entities(Stream<std::vector<Board>> rows) const;

    std::shared_ptr<BoardDao> m_boards;
    std::shared_ptr<TileDao> m_tiles;
    // Shared with the running operations: a coroutine copies the pointer before its first
    // suspension and never reaches this object after it, so the repository may go while one runs.
    std::shared_ptr<const Options> m_options;
};

} // namespace kivoru
