#include "data/services/board_sync_rules.h"

#include "data/database/board_dao.h"

namespace kivoru {

bool hasUnpushedChanges(const BoardEntity &board)
{
    if (!board.lastSyncedAt)
        return true;
    const std::int64_t synced = board.lastSyncedAt->microsecondsSinceEpoch();
    return board.updatedAt.microsecondsSinceEpoch() > synced ||
           (board.deletedAt && board.deletedAt->microsecondsSinceEpoch() > synced);
}

bool isOwnSyncableBoard(const BoardEntity &board)
{
    return !board.remoteRole && !board.isLocked && board.description != QLatin1String(BoardDao::packDescription);
}

std::int64_t pushRevisionUs(const BoardEntity &board)
{
    const std::int64_t updated = board.updatedAt.microsecondsSinceEpoch();
    if (board.serverRevisionUs && *board.serverRevisionUs >= updated)
        return *board.serverRevisionUs + 1;
    return updated;
}

namespace {

// Local changes that a server version would replace.
bool holdsOwnChanges(const BoardEntity &local, std::int64_t stampUs)
{
    return isOwnSyncableBoard(local) && local.syncMode == BoardSyncMode::synced && !local.deletedAt &&
           hasUnpushedChanges(local) && stampUs != pushRevisionUs(local);
}

} // namespace

ServerVersionStep decideServerVersion(const BoardEntity *local, std::optional<std::int64_t> stampUs)
{
    if (!local)
        return ServerVersionStep::pull;
    if (!stampUs || local->serverRevisionUs == stampUs)
        return ServerVersionStep::keepLocal;
    if (isOwnSyncableBoard(*local) && hasUnpushedChanges(*local) && *stampUs == pushRevisionUs(*local))
        return ServerVersionStep::keepLocal;
    return holdsOwnChanges(*local, *stampUs) ? ServerVersionStep::pullKeepingLocalCopy : ServerVersionStep::pull;
}

bool keepsCopyBeforeServerDeletion(const BoardEntity &local, std::optional<std::int64_t> stampUs)
{
    if (local.serverRevisionUs && local.serverRevisionUs == stampUs)
        return false;
    return holdsOwnChanges(local, stampUs.value_or(local.serverRevisionUs.value_or(0)));
}

std::optional<DateTime> parseSyncTime(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const std::optional<DateTime> parsed = DateTime::parseIso8601(QString::fromStdString(value.get<std::string>()));
    if (!parsed)
        return std::nullopt;
    return parsed->toUtc();
}

QString utcText(const DateTime &time)
{
    return time.toUtc().toIso8601();
}

} // namespace kivoru
