/*
 * Implements the board repository over the board and tile DAOs and translates between stored rows
 * and entities. Plain reads and updates are a single DAO call, while creating, copying, moving and
 * receiving boards each write in one transaction, so that checks, sort orders and tiles agree.
 * Work that has to wait, such as copying media, reading the local-only request or loading the
 * catalogue, is finished before that transaction is opened. The coroutines first copy the shared
 * DAOs and options they need into locals and do not touch the members after a suspension.
 */
#include "data/repositories/board_repository_impl.h"

#include "core/uuid.h"
#include "data/database/unit_of_work.h"
#include "data/database/watch_query.h"
#include "data/models/board_mapper.h"
#include "data/models/tile_mapper.h"
#include "data/models/watch_entities.h"
#include "data/services/debug_log_service.h"

#include <QCoro/QCoroFuture>
#include <QSet>

#include <exception>
#include <utility>

namespace kivoru {

namespace {

// Values of a board's remoteRole. A board without a role is the user's own.
const QString receivedRole = QStringLiteral("received");
const QString managedRole = QStringLiteral("managed");
const QString builtinRole = QStringLiteral("builtin");

// The entity is const once made, so one object can be shared by several holders without any of
// them changing it for the others.
BoardEntityPtr boardEntityOf(const Board &row)
{
    return std::make_shared<const BoardEntity>(BoardMapper::toEntity(row));
}

BoardRepository::Boards toEntities(const std::vector<Board> &rows)
{
    BoardRepository::Boards boards;
    boards.reserve(rows.size());
    for (const Board &row : rows)
        boards.push_back(boardEntityOf(row));
    return boards;
}

// A pack board is known by its description alone, compared as a whole. A board without a
// description is not one.
bool isPackBoard(const BoardEntity &board)
{
    return board.description == QLatin1String(BoardDao::packDescription);
}

using Options = BoardRepositoryImpl::Options;

// The account is asked for at each call, so the answer is the account of that moment. Without a
// callback the result is the same as for no account.
BoardRepository::OptionalText activeAccount(const Options &options)
{
    return options.accountId ? options.accountId() : std::nullopt;
}

// Takes the options by value, so the coroutine keeps them alive while it waits for the answer.
QCoro::Task<bool> isLocalOnlyRequested(std::shared_ptr<const Options> options)
{
    if (!options->localOnlyRequested)
        co_return false;
    try {
        const bool requested = co_await options->localOnlyRequested();
        co_return requested;
    } catch (const std::exception &error) {
        // The request could not be read: the board is kept as an ordinary one.
        DebugLogService::shared().log(QStringLiteral("[Boards] local-only request unreadable"), error,
                                      QStringLiteral("warn"));
        co_return false;
    }
}

// A copy of a local-only board stays local-only; any other copy is local-only when that is
// requested.
QCoro::Task<BoardSyncMode> syncModeOfCopy(BoardSyncMode sourceMode, std::shared_ptr<const Options> options)
{
    // Decided before anything is awaited, so copying a local-only board does not ask for the
    // request at all.
    if (sourceMode == BoardSyncMode::localOnly)
        co_return BoardSyncMode::localOnly;
    const bool localOnly = co_await isLocalOnlyRequested(std::move(options));
    co_return localOnly ? BoardSyncMode::localOnly : BoardSyncMode::synced;
}

// The tiles of a board copy: the same content under new ids.
std::vector<TileEntity> tileCopiesOf(const std::vector<Tile> &rows, const QString &boardId, const DateTime &now,
                                     const std::function<QString()> &newId)
{
    std::vector<QString> newIds;
    newIds.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        newIds.push_back(newId());
    std::vector<TileEntity> tiles;
    tiles.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Whatever is not set below is carried over. The picture and sound paths therefore still
        // name the source's files until withOwnMediaCopies replaces them.
        TileEntity tile = TileMapper::toEntity(rows[i]);
        tile.id = newIds[i];
        tile.boardId = boardId;
        tile.createdAt = now;
        tile.updatedAt = now;
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

// The tile with copies of its own picture and recording. Only a file inside the media folder is
// copied; any other reference is kept.
QCoro::Task<TileEntity> withOwnMediaCopies(std::shared_ptr<MediaStorageService> media, TileEntity tile)
{
    // Only the user's own and generated pictures are files that belong to one tile. Pictures of
    // other sources stay shared references.
    if ((tile.imageSource == ImageSource::custom || tile.imageSource == ImageSource::aiGenerated) &&
        !tile.imagePath.isEmpty()) {
        const std::optional<QString> copied = co_await media->copyMediaFile(tile.imagePath);
        // Without a copied file the tile keeps the old path and so refers to the same file as its
        // source.
        if (copied)
            tile.imagePath = *copied;
    }
    // Spoken text has no recording, so a sound path left on such a tile is not copied.
    if (tile.soundSource != SoundSource::tts && tile.soundPath) {
        const std::optional<QString> copied = co_await media->copyMediaFile(*tile.soundPath);
        if (copied)
            tile.soundPath = copied;
    }
    co_return tile;
}

// Fills in the id generator when none was given, so the copying code can call newId without
// checking it. The result is const and shared because running coroutines hold on to it.
std::shared_ptr<const Options> completed(Options options)
{
    if (!options.newId)
        options.newId = &newUuidV4;
    return std::make_shared<const Options>(std::move(options));
}

} // namespace

BoardRepositoryImpl::BoardRepositoryImpl(std::shared_ptr<BoardDao> boards, std::shared_ptr<TileDao> tiles,
                                         Options options)
    : m_boards(std::move(boards)), m_tiles(std::move(tiles)), m_options(completed(std::move(options)))
{
}

BoardRepositoryImpl::BoardRepositoryImpl(std::shared_ptr<BoardDao> boards, std::shared_ptr<TileDao> tiles)
    : BoardRepositoryImpl(std::move(boards), std::move(tiles), Options{})
{
}

// The common path of the watched board lists: it supplies the row id as the key and BoardMapper as
// the way from row to entity.
Stream<BoardRepository::Boards> BoardRepositoryImpl::entities(Stream<std::vector<Board>> rows) const
{
    return watchEntities(
        std::move(rows), [](const Board &row) { return row.id; },
        [](const Board &row) { return BoardMapper::toEntity(row); });
}

// ---- Reads ----

QCoro::Task<BoardRepository::Boards> BoardRepositoryImpl::getAllBoards()
{
    auto dao = m_boards;
    const std::vector<Board> rows = co_await dao->getAllBoards();
    Boards boards = toEntities(rows);
    co_return boards;
}

// An id without a row gives null, not an exception. The any-state variant below does the same, so
// callers of either must check the result.
QCoro::Task<BoardEntityPtr> BoardRepositoryImpl::getBoardById(QString id)
{
    auto dao = m_boards;
    const std::optional<Board> row = co_await dao->getBoardById(id);
    BoardEntityPtr board = row ? boardEntityOf(*row) : nullptr;
    co_return board;
}

QCoro::Task<BoardEntityPtr> BoardRepositoryImpl::getBoardByIdAnyState(QString id)
{
    auto dao = m_boards;
    const std::optional<Board> row = co_await dao->getBoardByIdAnyState(id);
    BoardEntityPtr board = row ? boardEntityOf(*row) : nullptr;
    co_return board;
}

QCoro::Task<BoardRepository::Boards> BoardRepositoryImpl::getAllBoardsAnyState()
{
    auto dao = m_boards;
    const BoardDao::Rows rows = co_await dao->getAllBoardsAnyState();
    Boards boards;
    boards.reserve(rows.size());
    for (const Board &row : rows)
        boards.push_back(boardEntityOf(row));
    co_return boards;
}

Stream<BoardEntityPtr> BoardRepositoryImpl::watchBoardById(const QString &id)
{
    // Repeats are dropped before the mapping, because each mapping makes a new object and two
    // pointers to equal boards compare as different.
    return m_boards->watchBoardById(id).distinct().map(
        [](const std::optional<Board> &row) -> BoardEntityPtr { return row ? boardEntityOf(*row) : nullptr; });
}

Stream<BoardRepository::Boards> BoardRepositoryImpl::watchUserBoards(const OptionalText &accountId)
{
    return entities(m_boards->watchUserBoards(accountId));
}

Stream<BoardRepository::Boards> BoardRepositoryImpl::watchTemplateBoards(const OptionalText &accountUserId)
{
    return entities(m_boards->watchTemplateBoards(accountUserId));
}

Stream<BoardRepository::Boards> BoardRepositoryImpl::watchAllBoards(const OptionalText &accountId)
{
    return entities(m_boards->watchAllBoards(accountId));
}

Stream<BoardRepository::Boards> BoardRepositoryImpl::watchReceivedBoards(const OptionalText &accountId)
{
    return entities(m_boards->watchReceivedBoards(accountId));
}

Stream<BoardRepository::Boards> BoardRepositoryImpl::watchBuiltinPackBoards()
{
    return entities(m_boards->watchBuiltinPackBoards());
}

Stream<BoardRepository::Boards> BoardRepositoryImpl::watchManagedBoardsForRecipient(const QString &recipientUserId,
                                                                                    const OptionalText &accountUserId)
{
    return entities(m_boards->watchManagedBoardsForRecipient(recipientUserId, accountUserId));
}

// ---- Changes ----

QCoro::Task<> BoardRepositoryImpl::createBoard(BoardEntity board)
{
    auto dao = m_boards;
    auto options = m_options;
    // Locked boards and pack boards are stored as they were given: account, sync mode and sort
    // order are filled in only for the others.
    const bool adjustable = !board.isLocked && !isPackBoard(board);
    if (adjustable && !board.accountUserId)
        board.accountUserId = activeAccount(*options);
    // Only a board without a remote role can be turned local-only here. When that is not
    // requested, the mode the caller set stays.
    if (adjustable && !board.remoteRole) {
        const bool localOnly = co_await isLocalOnlyRequested(options);
        if (localOnly)
            board.syncMode = BoardSyncMode::localOnly;
    }
    // A sort order of 0 means that the board has no place yet. If the largest order in its scope
    // is 4 it gets 5, while a board that arrives with order 3 keeps it.
    const bool numbered = adjustable && board.sortOrder == 0;
    BoardDao::SortOrderScope scope{.accountId = board.accountUserId};
    // Managed boards are numbered separately for each counterpart. The others are numbered by
    // account, with templates apart from ordinary boards.
    if (board.remoteRole == managedRole) {
        scope.remoteRole = managedRole;
        scope.counterpartUserId = board.remoteCounterpartUserId;
    } else {
        scope.isTemplate = board.isTemplate;
    }
    // The largest order is read in the same transaction as the insert, so two boards made at
    // the same moment never share an order.
    QFuture<void> inserted = unitOfWork(dao->database(), [board, numbered, scope](UnitOfWork &work) mutable {
        if (numbered)
            board.sortOrder = int(work.boards.maxSortOrder(scope) + 1);
        work.boards.insert(BoardEntityMapper::toCompanion(board));
    });
    co_await inserted;
}

QCoro::Task<> BoardRepositoryImpl::updateBoard(BoardEntity board)
{
    auto dao = m_boards;
    // Replaces the time the caller passed, so an entity that was read earlier does not write its
    // old time back.
    board.updatedAt = DateTime::now();
    BoardsCompanion record = BoardEntityMapper::toCompanion(board);
    // Only setBoardSyncMode changes the mode.
    record.syncMode = absent;
    co_await dao->updateBoard(record);
}

QCoro::Task<> BoardRepositoryImpl::deleteBoard(QString id)
{
    auto dao = m_boards;
    co_await dao->softDeleteBoard(id);
}

namespace {

// A new own board made from `source` with its live tiles, in the same account scope; its own
// copies of the media files. `settleSource` also marks the source as synced in the same
// transaction (the copy then carries the source's unpushed changes).
QCoro::Task<BoardEntityPtr> insertBoardCopy(std::shared_ptr<BoardDao> dao, std::shared_ptr<TileDao> tileDao,
                                            std::shared_ptr<const BoardRepositoryImpl::Options> options,
                                            BoardEntity source, QString newName, bool asTemplate,
                                            std::optional<QString> accountId, bool settleSource)
{
    auto media = options->mediaStorage;
    const DateTime now = DateTime::now();
    const BoardDao::SortOrderScope scope{.accountId = accountId, .isTemplate = asTemplate};
    const std::vector<Tile> tileRows = co_await tileDao->getAllTilesForBoard(source.id);

    const BoardSyncMode mode = co_await syncModeOfCopy(source.syncMode, options);

    // Starts as a full copy and then clears what must not be shared. A field added to BoardEntity
    // is therefore carried into copies unless it is reset here.
    BoardEntity copy = source;
    copy.id = options->newId();
    copy.name = newName;
    if (!settleSource) {
        // A duplicate starts at the top level, without the source's description; a conflict
        // copy stands beside its source as it was.
        copy.description.reset();
        copy.folderId.reset();
    }
    copy.isTemplate = asTemplate;
    copy.isLocked = false;
    copy.createdAt = now;
    copy.updatedAt = now;
    copy.deletedAt.reset();
    // Without role and counterpart the copy is an ordinary own board, even when the source was
    // received or managed. The sync time and server revision describe the source's exchange with
    // the server, so they are cleared too.
    copy.remoteRole.reset();
    copy.remoteCounterpartUserId.reset();
    copy.remoteCounterpartEmail.reset();
    copy.lastSyncedAt.reset();
    copy.serverRevisionUs.reset();
    // Taken from the scope that also numbers the copy, so the order is counted among the boards of
    // the account it is stored under.
    copy.accountUserId = scope.accountId;

    std::vector<TileEntity> tiles = tileCopiesOf(tileRows, copy.id, now, options->newId);
    // The files are copied one tile after another before the transaction opens, so no transaction
    // waits for file work. Without a media storage the copied tiles keep the source's paths.
    if (media) {
        for (TileEntity &tile : tiles)
            tile = co_await withOwnMediaCopies(media, std::move(tile));
    }
    copy.syncMode = mode;

    std::vector<TilesCompanion> tileRecords;
    tileRecords.reserve(tiles.size());
    for (const TileEntity &tile : tiles)
        tileRecords.push_back(TileEntityMapper::toCompanion(tile));
    const QString sourceId = source.id;
    // The order is taken inside the transaction that inserts the copy.
    QFuture<int> inserted = unitOfWork(dao->database(), [copy, scope, tileRecords, sourceId,
                                                         settleSource](UnitOfWork &work) mutable {
        copy.sortOrder = int(work.boards.maxSortOrder(scope) + 1);
        work.boards.insert(BoardEntityMapper::toCompanion(copy));
        // Names the copy as the one board whose tiles are about to change. It is kept in a
        // variable so that it lasts until the inserts have run.
        const auto keyed = work.session.keyWrites(QStringLiteral("tiles"), {copy.id});
        RepeatedCommands inserts(work.session);
        for (const TilesCompanion &record : tileRecords)
            inserts.run(insertCommand(work.tiles.table(), record));
        // With several arguments MAX picks the largest: if now is 100 and updated_at is 120,
        // last_synced_at becomes 120. SQLite's MAX gives NULL as soon as one argument is NULL, so
        // a missing deleted_at is replaced by updated_at.
        if (settleSource) {
            // Never earlier than the source's own times, so it no longer counts as changed.
            work.session.execute(QStringLiteral("UPDATE boards SET last_synced_at = "
                                                "MAX(?, updated_at, COALESCE(deleted_at, updated_at)) WHERE id = ?"),
                                 {table_record::toSqlValue(DateTime::now()), sourceId});
        }
        return copy.sortOrder;
    });
    // The callback numbers its own copy of the entity, so the order has to be brought back for the
    // returned board to match the stored row.
    copy.sortOrder = co_await inserted;
    co_return std::make_shared<const BoardEntity>(std::move(copy));
}

} // namespace

QCoro::Task<BoardEntityPtr> BoardRepositoryImpl::duplicateBoard(QString sourceId, QString newName,
                                                                std::optional<bool> isTemplate,
                                                                std::optional<QString> creationMethod)
{
    // Everything the work needs is held here: it may outlive the repository.
    auto dao = m_boards;
    auto tileDao = m_tiles;
    auto options = m_options;
    const std::optional<Board> sourceRow = co_await dao->getBoardById(sourceId);
    if (!sourceRow)
        throw std::runtime_error(("Board not found: " + sourceId).toStdString());
    BoardEntity source = BoardMapper::toEntity(*sourceRow);
    // Changes only the entity in memory, from which the copy is made; the stored source keeps its
    // own creation method.
    if (creationMethod)
        source.creationMethod = *creationMethod;
    const bool asTemplate = isTemplate.value_or(source.isTemplate);
    // The duplicate goes to the account active now, which need not be the source's account. The
    // final false leaves the source's sync state alone.
    BoardEntityPtr copy =
        co_await insertBoardCopy(dao, tileDao, options, source, newName, asTemplate, activeAccount(*options), false);
    co_return copy;
}

QCoro::Task<BoardEntityPtr> BoardRepositoryImpl::keepConflictCopy(QString boardId, QString copyName)
{
    auto dao = m_boards;
    auto tileDao = m_tiles;
    auto options = m_options;
    const std::optional<Board> sourceRow = co_await dao->getBoardById(boardId);
    if (!sourceRow)
        throw std::runtime_error(("Board not found: " + boardId).toStdString());
    const BoardEntity source = BoardMapper::toEntity(*sourceRow);
    // Unlike a duplicate, this copy stays in the source's account whoever is active, since it
    // preserves edits made to that board. The final true marks the source as synced together with
    // the insert.
    BoardEntityPtr copy = co_await insertBoardCopy(dao, tileDao, options, source, copyName, source.isTemplate,
                                                   source.accountUserId, true);
    co_return copy;
}

QCoro::Task<> BoardRepositoryImpl::updateBoardOrders(std::vector<QString> ids, std::vector<std::int64_t> sortOrders)
{
    auto dao = m_boards;
    co_await dao->updateBoardOrders(ids, sortOrders);
}

QCoro::Task<> BoardRepositoryImpl::moveBoardsToFolder(std::vector<QString> ids, OptionalText folderId)
{
    auto dao = m_boards;
    // The checks and updates share one transaction, so a board that cannot be moved stops the
    // whole move and not just its own part.
    QFuture<void> moved = unitOfWork(dao->database(), [ids, folderId](UnitOfWork &work) {
        std::optional<Board> folder;
        // No folder id means the top level, which has nothing to check. The folder is looked up
        // inside the transaction, so it cannot be deleted between the check and the updates.
        if (folderId) {
            folder = work.boards.liveBoard(*folderId);
            if (!folder || !folder->isFolder)
                throw BoardStateError("Folder is no longer available");
        }
        const sqlite::Value now = table_record::toSqlValue(DateTime::now());
        QSet<QString> seen;
        for (const QString &id : ids) {
            if (seen.contains(id))
                continue;
            seen.insert(id);
            const std::optional<Board> board = work.boards.liveBoard(id);
            // Folders are refused as well, which keeps them one level deep. Managed boards may be
            // moved, unlike received and built-in ones.
            if (!board || board->isFolder || board->isLocked || board->remoteRole == receivedRole ||
                board->remoteRole == builtinRole)
                throw BoardStateError("Board cannot be moved");
            // A folder takes only boards of its own kind, role and counterpart. The account is
            // compared only when the board has one: a board without an account may enter a folder
            // of account A, but a board of account B may not.
            if (folder && (folder->isTemplate != board->isTemplate || folder->remoteRole != board->remoteRole ||
                           folder->remoteCounterpartUserId != board->remoteCounterpartUserId ||
                           (board->accountUserId && board->accountUserId != folder->accountUserId)))
                throw BoardStateError("Folder belongs to another collection");
            // Skipped so that updated_at stays as it is and a board that did not move does not
            // look edited.
            if (board->folderId == folderId)
                continue;
            work.session.execute(QStringLiteral("UPDATE boards SET folder_id = ?, updated_at = ? WHERE id = ?"),
                                 {table_record::toSqlValue(folderId), now, id});
        }
    });
    co_await moved;
}

QCoro::Task<> BoardRepositoryImpl::setBoardSyncMode(QString id, BoardSyncMode mode)
{
    auto dao = m_boards;
    // Only the fields set here are written and the rest of the row stays. The mode is stored by
    // its enum name.
    BoardsCompanion record;
    record.id = id;
    record.syncMode = enumName(mode);
    record.updatedAt = DateTime::now();
    co_await dao->updateBoard(record);
}

// ---- Sync ----

QCoro::Task<BoardRepository::Boards> BoardRepositoryImpl::getDirtySyncableBoards(QString accountId)
{
    auto dao = m_boards;
    const std::vector<Board> rows = co_await dao->getDirtySyncableBoards(accountId);
    Boards boards = toEntities(rows);
    co_return boards;
}

QCoro::Task<BoardRepository::Boards> BoardRepositoryImpl::getDirtyManagedBoards(QString counterpartUserId,
                                                                                QString accountId)
{
    auto dao = m_boards;
    const std::vector<Board> rows = co_await dao->getDirtyManagedBoards(counterpartUserId, accountId);
    Boards boards = toEntities(rows);
    co_return boards;
}

QCoro::Task<BoardRepository::Boards> BoardRepositoryImpl::getMirrorsByRole(QString role, QString accountId,
                                                                           OptionalText counterpartUserId)
{
    auto dao = m_boards;
    const std::vector<Board> rows = co_await dao->getMirrorsByRole(role, accountId, counterpartUserId);
    Boards boards = toEntities(rows);
    co_return boards;
}

QCoro::Task<BoardRepository::Boards> BoardRepositoryImpl::getBuiltinMirrors()
{
    auto dao = m_boards;
    const std::vector<Board> rows = co_await dao->getBuiltinMirrors();
    Boards boards = toEntities(rows);
    co_return boards;
}

// Makes the stored board match a received one: the board and its tiles are inserted or updated,
// and stored tiles missing from the list are marked as deleted. The caller must therefore pass the
// complete list, because an empty one deletes every live tile of the board.
QCoro::Task<> BoardRepositoryImpl::materializeSyncedBoard(BoardEntity board, std::vector<TileEntity> tiles,
                                                          bool deviceWide, OptionalText counterpartEmail,
                                                          OptionalText counterpartUserId, OptionalText remoteRole,
                                                          std::optional<std::int64_t> serverRevisionUs,
                                                          std::optional<DateTime> syncedAt)
{
    auto dao = m_boards;
    auto options = m_options;
    // A plain pointer that is used after the waits below, so a map given in the options must
    // outlive this work.
    KivoruIdMap *idMap = options->idMap ? options->idMap : &KivoruIdMap::instance();
    auto loadCatalog = options->loadCatalog;

    board.isLocked = false;
    board.lastSyncedAt = syncedAt;
    board.serverRevisionUs = serverRevisionUs;
    board.remoteRole = remoteRole;
    board.remoteCounterpartUserId = counterpartUserId;
    board.remoteCounterpartEmail = counterpartEmail;
    // A device-wide board carries no account. For the others the account is read before the first
    // wait, so a change of account while the catalogue loads does not alter the stamp.
    board.accountUserId = deviceWide ? std::nullopt : activeAccount(*options);
    BoardsCompanion boardRecord = BoardEntityMapper::toCompanion(board);
    // A received board is always live; a stored one keeps its sync mode, a new one takes the default.
    boardRecord.deletedAt = std::optional<DateTime>();
    // The empty optional above writes NULL and so revives a deleted board, whereas absent leaves
    // the column out of the write.
    boardRecord.syncMode = absent;

    // The map has to be loaded before the loop below, which looks up each ARASAAC picture in it.
    co_await idMap->ensureLoaded();
    if (!loadCatalog)
        loadCatalog = &ConceptCatalog::load;
    const std::shared_ptr<const ConceptCatalog> catalog = co_await loadCatalog();
    std::vector<TilesCompanion> tileRecords;
    std::vector<QString> receivedIds;
    for (TileEntity &tile : tiles) {
        // Only ARASAAC pictures are matched to the catalogue. An id or concept that cannot be
        // found leaves the value the tile arrived with, so a missing catalogue does not erase
        // concepts.
        if (tile.imageSource == ImageSource::arasaac) {
            const std::optional<int> canonical =
                canonicalKivoruId(*idMap, tile.arasaacId, tile.kivoruId, tile.imagePath);
            std::optional<QString> conceptId = catalog ? catalog->conceptFor(canonical) : std::nullopt;
            if (canonical)
                tile.kivoruId = canonical;
            if (conceptId)
                tile.conceptId = conceptId;
        }
        // Overwrites whatever board the tile named, so all tiles in the list end up on this board.
        tile.boardId = board.id;
        receivedIds.push_back(tile.id);
        tileRecords.push_back(TileEntityMapper::toCompanion(tile));
    }

    AppDatabase *database = &dao->database();
    const BoardsTable *boardsTable = &database->boards();
    const TilesTable *tilesTable = &database->tiles();
    const QString boardId = board.id;
    QFuture<void> written = database->transaction(
        [boardsTable, tilesTable, boardRecord, tileRecords, receivedIds, boardId](DatabaseSession &session) {
            session.execute(upsertCommand(*boardsTable, boardRecord));
            // The tile writes below change this board's tiles, and those of any board that held
            // a received tile until now.
            QSet<QString> boards = TileStatements(session, *tilesTable).boardsHolding(receivedIds);
            // The former holders are read before the upserts, which move the tiles here;
            // afterwards they could no longer be found. If tile t1 was on board A and arrives for
            // board B, the set is A and B. B is added by hand because it may hold none of the
            // tiles yet.
            boards.insert(boardId);
            const auto keyed = session.keyWrites(QStringLiteral("tiles"), boards);
            RepeatedCommands upserts(session);
            for (const TilesCompanion &record : tileRecords)
                upserts.run(upsertCommand(*tilesTable, record));
            const QSet<QString> received(receivedIds.begin(), receivedIds.end());
            const std::vector<sqlite::Value> arguments{boardId};
            const std::vector<Tile> stored =
                selectRows<Tile>(session, QStringLiteral("SELECT * FROM tiles WHERE board_id = ?"), arguments);
            const sqlite::Value now = table_record::toSqlValue(DateTime::now());
            for (const Tile &tile : stored) {
                // With t1, t2 and t3 stored and t1 and t3 received, only t2 is marked. A tile that
                // was already deleted keeps its first deletion time.
                if (tile.deletedAt || received.contains(tile.id))
                    continue;
                session.execute(QStringLiteral("UPDATE tiles SET deleted_at = ?, updated_at = ? WHERE id = ?"),
                                {now, now, tile.id});
            }
        });
    co_await written;
}

QCoro::Task<> BoardRepositoryImpl::applyServerTombstone(QString id, DateTime at)
{
    auto dao = m_boards;
    // The three times are the same moment on purpose: neither the change nor the deletion is later
    // than the sync time, so the deletion does not count as a local change. Fields not set here
    // keep their stored values.
    BoardsCompanion record;
    record.id = id;
    record.updatedAt = at;
    record.deletedAt = std::optional<DateTime>(at);
    record.lastSyncedAt = std::optional<DateTime>(at);
    co_await dao->updateBoard(record);
}

QCoro::Task<int> BoardRepositoryImpl::claimLooseBoards(QString accountId)
{
    auto dao = m_boards;
    const int claimed = co_await dao->claimLooseBoards(accountId);
    co_return claimed;
}

QCoro::Task<> BoardRepositoryImpl::purgeUnstampedMirrors()
{
    auto dao = m_boards;
    co_await dao->purgeUnstampedMirrors();
}

QCoro::Task<> BoardRepositoryImpl::purgeLegacyPackBoards()
{
    auto dao = m_boards;
    co_await dao->purgeLegacyPackBoards();
}

} // namespace kivoru
