#pragma once

#include "core/date_time.h"
#include "core/stream.h"
#include "domain/board_entity.h"
#include "domain/tile_entity.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kivoru {

using BoardEntityPtr = std::shared_ptr<const BoardEntity>;

// A change that the boards' current state does not allow (a folder move into a folder that
// is gone, of a board that may not move, or across collections).
class BoardStateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The boards of the store: reads, change streams, the screens' changes and the sync service's
// operations.
class BoardRepository {
public:
    using OptionalText = std::optional<QString>;
    using Boards = std::vector<BoardEntityPtr>;

    virtual ~BoardRepository() = default;

    virtual QCoro::Task<Boards> getAllBoards() = 0;
    virtual QCoro::Task<BoardEntityPtr> getBoardById(QString id) = 0;
    virtual QCoro::Task<BoardEntityPtr> getBoardByIdAnyState(QString id) = 0;
    // Every board of the store, of every account and role, deleted or not.
    virtual QCoro::Task<Boards> getAllBoardsAnyState() = 0;
    // The live board, or null; a repeat of an unchanged row is not delivered.
    virtual Stream<BoardEntityPtr> watchBoardById(const QString &id) = 0;
    virtual Stream<Boards> watchUserBoards(const OptionalText &accountId = std::nullopt) = 0;
    virtual Stream<Boards> watchTemplateBoards(const OptionalText &accountUserId = std::nullopt) = 0;
    virtual Stream<Boards> watchAllBoards(const OptionalText &accountId = std::nullopt) = 0;
    virtual Stream<Boards> watchReceivedBoards(const OptionalText &accountId = std::nullopt) = 0;
    virtual Stream<Boards> watchBuiltinPackBoards() = 0;
    virtual Stream<Boards> watchManagedBoardsForRecipient(const QString &recipientUserId,
                                                          const OptionalText &accountUserId = std::nullopt) = 0;

    virtual QCoro::Task<> createBoard(BoardEntity board) = 0;
    // Writes every field but the sync mode, stamping updatedAt with now.
    virtual QCoro::Task<> updateBoard(BoardEntity board) = 0;
    virtual QCoro::Task<> deleteBoard(QString id) = 0;
    // A copy with new ids and its own media files; `creationMethod`, when given, is stored with
    // the copy in the same transaction (else the source's is kept).
    virtual QCoro::Task<BoardEntityPtr> duplicateBoard(QString sourceId, QString newName,
                                                       std::optional<bool> isTemplate = std::nullopt,
                                                       std::optional<QString> creationMethod = std::nullopt) = 0;
    // Keeps the live board's current content as a new own board named `copyName` in the same
    // account scope and folder, and marks the board itself as synced, in one transaction: the
    // copy then carries the unpushed changes while the board takes the server's version.
    virtual QCoro::Task<BoardEntityPtr> keepConflictCopy(QString boardId, QString copyName) = 0;
    virtual QCoro::Task<> updateBoardOrders(std::vector<QString> ids, std::vector<std::int64_t> sortOrders) = 0;
    // Throws BoardStateError; a failure moves none of the boards.
    virtual QCoro::Task<> moveBoardsToFolder(std::vector<QString> ids, OptionalText folderId) = 0;
    virtual QCoro::Task<> setBoardSyncMode(QString id, BoardSyncMode mode) = 0;

    virtual QCoro::Task<Boards> getDirtySyncableBoards(QString accountId) = 0;
    virtual QCoro::Task<Boards> getDirtyManagedBoards(QString counterpartUserId, QString accountId) = 0;
    virtual QCoro::Task<Boards> getMirrorsByRole(QString role, QString accountId,
                                                 OptionalText counterpartUserId = std::nullopt) = 0;
    virtual QCoro::Task<Boards> getBuiltinMirrors() = 0;
    // Stores a received board live, with exactly the received tiles live.
    virtual QCoro::Task<> materializeSyncedBoard(BoardEntity board, std::vector<TileEntity> tiles, bool deviceWide,
                                                 OptionalText counterpartEmail, OptionalText counterpartUserId,
                                                 OptionalText remoteRole, std::optional<std::int64_t> serverRevisionUs,
                                                 std::optional<DateTime> syncedAt) = 0;
    virtual QCoro::Task<> applyServerTombstone(QString id, DateTime at) = 0;
    virtual QCoro::Task<int> claimLooseBoards(QString accountId) = 0;
    virtual QCoro::Task<> purgeUnstampedMirrors() = 0;
    virtual QCoro::Task<> purgeLegacyPackBoards() = 0;
};

} // namespace kivoru
