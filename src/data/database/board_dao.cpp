/*
 * Reads, watches and writes the rows of the boards table. Filters are put together from small SQL
 * conditions that carry their arguments, then handed to the read lane, to a watched query or to a
 * write. Work is queued with copies of everything it needs, since it runs after the calling method
 * has returned. BoardStatements holds the statements that run inside an already open session, and
 * several BoardDao methods only wrap them in queued work. Deletion has two forms: a soft one that
 * sets deleted_at and keeps the row, and a purge that removes the board with its tiles and undo
 * entries.
 */
#include "data/database/board_dao.h"

#include "core/failed_future.h"
#include "core/json.h"
#include "data/database/watch_query.h"

#include <QHash>
#include <QPromise>
#include <QStringList>

#include <exception>
#include <stdexcept>
#include <utility>

namespace kivoru {

namespace {

const QString boardsTable = QStringLiteral("boards");

// The conditions of one statement, joined with AND, and their arguments in order.
class Conditions {
public:
    // The SQL part and its arguments are appended together, so the placeholders stay in step with
    // the values. For example, roleIs with "managed" followed by inScope("u1") gives "remote_role
    // = ? AND (account_user_id IS NULL OR account_user_id = ?)" with the arguments managed, u1. A
    // part that contains OR needs its own parentheses, because AND binds tighter.
    Conditions &add(const QString &sql, std::vector<sqlite::Value> arguments = {})
    {
        m_parts << sql;
        for (sqlite::Value &argument : arguments)
            m_arguments.push_back(std::move(argument));
        return *this;
    }

    // Rows of the account and unstamped rows; every row when no account is given.
    Conditions &inScope(const std::optional<QString> &accountId)
    {
        // An always true condition keeps the WHERE clause valid even when it is the only part.
        if (!accountId)
            return add(QStringLiteral("1"));
        return add(QStringLiteral("(account_user_id IS NULL OR account_user_id = ?)"), {*accountId});
    }

    QString sql() const { return m_parts.join(QLatin1String(" AND ")); }
    const std::vector<sqlite::Value> &arguments() const { return m_arguments; }

private:
    QStringList m_parts;
    std::vector<sqlite::Value> m_arguments;
};

const QString live = QStringLiteral("deleted_at IS NULL");
// A board without a remote role is the user's own; a row with a role is treated as a mirror.
const QString own = QStringLiteral("remote_role IS NULL");
const QString unlocked = QStringLiteral("is_locked = 0");
const QString notTemplate = QStringLiteral("is_template = 0");
const QString isTemplate = QStringLiteral("is_template = 1");
const QString pack = QStringLiteral("description = 'kivoru_pack'");
// The NULL test is needed: in SQL, NULL != 'kivoru_pack' is not true, so boards without a
// description would drop out.
const QString notPack = QStringLiteral("(description IS NULL OR description != 'kivoru_pack')");
const QString roleIs = QStringLiteral("remote_role = ?");
// Compared as stored, in whole seconds: a change in the sync's own second is not later.
const QString dirty =
    QStringLiteral("(last_synced_at IS NULL OR updated_at > last_synced_at"
                   " OR (deleted_at IS NOT NULL AND (last_synced_at IS NULL OR deleted_at > last_synced_at)))");

const QString sortOrder = QStringLiteral(" ORDER BY sort_order DESC");
// created_at settles the order of boards that share a sort_order, the newer one first.
const QString listOrder = QStringLiteral(" ORDER BY sort_order DESC, created_at DESC");

// The text holds only placeholders; the caller must bind where.arguments() in the same order.
QString selectBoardsSql(const Conditions &where, const QString &order = {})
{
    return QStringLiteral("SELECT * FROM boards WHERE ") + where.sql() + order;
}

sqlite::Value text(const std::optional<QString> &value)
{
    return table_record::toSqlValue(value);
}

// The ids as one JSON array, for "IN (SELECT value FROM json_each(?))": one statement over any
// number of ids, without running into SQLite's limit on bound parameters.
sqlite::Value idList(const std::vector<QString> &ids)
{
    // Two ids a and b become ["a","b"], bound as a single argument. An empty list becomes [],
    // which matches no row.
    Json array = Json::array();
    for (const QString &id : ids)
        array.push_back(id.toStdString());
    return QString::fromStdString(array.dump(-1, ' ', false, Json::error_handler_t::replace));
}

const QString inIdList = QStringLiteral(" IN (SELECT value FROM json_each(?))");

// Deletes the boards with those ids and their tiles and undo entries; inside a transaction.
void deleteBoardsWithChildren(const DatabaseSession &session, const std::vector<QString> &ids)
{
    // The same list is bound to all three deletes. Children go before their boards, so no
    // statement leaves tiles or undo entries pointing at a board that is already gone.
    const sqlite::Value list = idList(ids);
    {
        // Passes the board ids along with the tile writes. The inner block ends this before the
        // undo entries and boards are deleted, so it covers the tiles statement alone.
        const auto keyed = session.keyWrites(QStringLiteral("tiles"), QSet<QString>(ids.begin(), ids.end()));
        session.execute(QStringLiteral("DELETE FROM tiles WHERE board_id") + inIdList, {list});
    }
    session.execute(QStringLiteral("DELETE FROM undo_entries WHERE board_id") + inIdList, {list});
    session.execute(QStringLiteral("DELETE FROM boards WHERE id") + inIdList, {list});
}

// Removes the boards that `where` selects (any state), with their children, in one transaction;
// writes nothing at all when there is none.
QFuture<void> purgeSelected(AppDatabase &database, const QString &where)
{
    // The condition is pasted into the SQL and nothing is bound, so it must be fixed text without
    // placeholders.
    return database.transaction([where](DatabaseSession &session) {
        sqlite::Statement select = session.connection().prepare(QStringLiteral("SELECT id FROM boards WHERE ") + where);
        // All ids are collected before the first delete, because the tiles and undo entries are
        // found through them and the boards must still be there to be selected.
        std::vector<QString> ids;
        while (select.step())
            ids.push_back(select.columnText(0));
        if (ids.empty())
            return;
        deleteBoardsWithChildren(session, ids);
    });
}

} // namespace

// ---- Reads ----

namespace {

// SQL and arguments are copied into the work, as the conditions are usually a temporary of the
// caller that is gone when the read runs.
QFuture<BoardDao::Rows> selectBoards(AppDatabase &database, const Conditions &where, const QString &order = {})
{
    return database.read([sql = selectBoardsSql(where, order), arguments = where.arguments()](
                             DatabaseSession &session) { return selectRows<Board>(session, sql, arguments); });
}

QFuture<std::optional<Board>> selectBoard(AppDatabase &database, const Conditions &where)
{
    return database.read([sql = selectBoardsSql(where), arguments = where.arguments()](DatabaseSession &session) {
        return selectFirstRow<Board>(session, sql, arguments);
    });
}

} // namespace

// Not limited to an account: own boards of every account come back, templates and packs included.
QFuture<BoardDao::Rows> BoardDao::getAllBoards() const
{
    return selectBoards(*m_database, Conditions().add(live).add(own), sortOrder);
}

// A soft-deleted board is not found here; getBoardByIdAnyState finds it too.
QFuture<std::optional<Board>> BoardDao::getBoardById(const QString &id) const
{
    return selectBoard(*m_database, Conditions().add(QStringLiteral("id = ?"), {id}).add(live));
}

QFuture<std::optional<Board>> BoardDao::getBoardByIdAnyState(const QString &id) const
{
    return selectBoard(*m_database, Conditions().add(QStringLiteral("id = ?"), {id}));
}

// Includes soft-deleted boards and mirrors, and asks for no order, so callers must not rely on
// one.
QFuture<BoardDao::Rows> BoardDao::getAllBoardsAnyState() const
{
    return selectBoards(*m_database, Conditions().add(QStringLiteral("1")));
}

// Soft-deleted mirrors are included, since there is no test of deleted_at.
QFuture<BoardDao::Rows> BoardDao::getBuiltinMirrors() const
{
    return selectBoards(*m_database, Conditions().add(roleIs, {QStringLiteral("builtin")}));
}

// Soft-deleted boards are deliberately not filtered out here, so that a deletion counts as a
// change as well. With last_synced_at 100, a board with updated_at 100 is left out, one with 101
// is returned, and one that was never synced is always dirty. Locked boards and packs are
// excluded; templates are not.
QFuture<BoardDao::Rows> BoardDao::getDirtySyncableBoards(const OptionalText &accountId) const
{
    return selectBoards(*m_database, Conditions().add(own).add(unlocked).inScope(accountId).add(notPack).add(dirty));
}

// Like the own boards, soft-deleted ones are included when dirty. Locks and pack descriptions play
// no part for this role.
QFuture<BoardDao::Rows> BoardDao::getDirtyManagedBoards(const QString &counterpartUserId,
                                                        const OptionalText &accountId) const
{
    return selectBoards(*m_database, Conditions()
                                         .add(roleIs, {QStringLiteral("managed")})
                                         .add(QStringLiteral("remote_counterpart_user_id = ?"), {counterpartUserId})
                                         .inScope(accountId)
                                         .add(dirty));
}

// The account must match exactly, so unstamped rows are left out, unlike with inScope.
// Soft-deleted mirrors are included.
QFuture<BoardDao::Rows> BoardDao::getMirrorsByRole(const QString &role, const QString &accountId,
                                                   const OptionalText &counterpartUserId) const
{
    Conditions where;
    where.add(roleIs, {role}).add(QStringLiteral("account_user_id = ?"), {accountId});
    if (counterpartUserId)
        where.add(QStringLiteral("remote_counterpart_user_id = ?"), {*counterpartUserId});
    return selectBoards(*m_database, where);
}

QFuture<std::int64_t> BoardDao::getMaxSortOrder(const SortOrderScope &scope) const
{
    // The descriptor is kept by the database object, so a pointer to it can go into the queued
    // work. BoardStatements is made inside the work because it needs the session.
    const BoardsTable *table = &m_database->boards();
    return m_database->read(
        [table, scope](DatabaseSession &session) { return BoardStatements(session, *table).maxSortOrder(scope); });
}

// ---- BoardStatements ----

std::optional<Board> BoardStatements::liveBoard(const QString &id) const
{
    // Runs in the caller's session, so inside a transaction it sees the writes made there before
    // it.
    const std::vector<sqlite::Value> arguments{id};
    return selectFirstRow<Board>(*m_session, QStringLiteral("SELECT * FROM boards WHERE id = ? AND deleted_at IS NULL"),
                                 arguments);
}

std::int64_t BoardStatements::maxSortOrder(const BoardDao::SortOrderScope &scope) const
{
    // Conditions are added in the order their arguments are bound. A scope with role managed,
    // counterpart u2 and account u1 binds managed, u2, u1.
    Conditions where;
    where.add(live);
    // Without a role the maximum covers own boards only, not the mirrors.
    if (scope.remoteRole)
        where.add(roleIs, {*scope.remoteRole});
    else
        where.add(own);
    if (scope.counterpartUserId)
        where.add(QStringLiteral("remote_counterpart_user_id = ?"), {*scope.counterpartUserId});
    if (scope.isTemplate)
        where.add(QStringLiteral("is_template = ?"), {std::int64_t{*scope.isTemplate ? 1 : 0}});
    where.inScope(scope.accountId);
    sqlite::Statement statement =
        m_session->connection().prepare(QStringLiteral("SELECT MAX(sort_order) FROM boards WHERE ") + where.sql());
    statement.bindAll(where.arguments());
    // MAX over no rows yields one row holding NULL, which becomes 0. An empty scope therefore
    // looks the same as one whose highest order is 0.
    if (!statement.step() || statement.isNull(0))
        return 0;
    return statement.columnInt64(0);
}

void BoardStatements::insert(const BoardsCompanion &board) const
{
    m_session->execute(insertCommand(*m_table, board));
}

void BoardStatements::upsert(const BoardsCompanion &board) const
{
    m_session->execute(upsertCommand(*m_table, board));
}

int BoardStatements::update(const BoardsCompanion &board) const
{
    // Without an id there is no row to address, so this throws before any SQL is built; inside a
    // transaction the exception rolls the whole work back.
    if (!board.id.isPresent())
        throw std::invalid_argument("a board update needs a record whose id is present");
    // There may be no command to run, in which case nothing is written and 0 rows are reported.
    const std::optional<sqlite::Command> command =
        updateCommand(*m_table, board, QStringLiteral("\"id\" = ?"), {board.id.value()});
    return command ? m_session->execute(*command) : 0;
}

void BoardStatements::softDelete(const QString &id) const
{
    // One time value serves both columns, so the deletion also counts as an update. The row and
    // its tiles stay, and deleting the board again moves both times forward.
    const sqlite::Value now = table_record::nowSqlValue();
    m_session->execute(QStringLiteral("UPDATE boards SET deleted_at = ?, updated_at = ? WHERE id = ?"), {now, now, id});
}

// ---- Watches ----

namespace {

// The scope names the boards table only, so writes to tiles alone do not concern these watches.
Stream<BoardDao::Rows> watchBoards(AppDatabase &database, const Conditions &where, const QString &order)
{
    return watchRows<Board>(database, WatchScope({boardsTable}), selectBoardsSql(where, order), where.arguments());
}

} // namespace

Stream<std::optional<Board>> BoardDao::watchBoardById(const QString &id) const
{
    // Kept in a variable because the SQL and the arguments must both come from the same
    // conditions.
    const Conditions where = Conditions().add(QStringLiteral("id = ?"), {id}).add(live);
    return watchFirstRow<Board>(*m_database, WatchScope({boardsTable}), selectBoardsSql(where), where.arguments());
}

Stream<BoardDao::Rows> BoardDao::watchUserBoards(const OptionalText &accountId) const
{
    return watchBoards(*m_database, Conditions().add(live).add(own).add(notTemplate).inScope(accountId), listOrder);
}

Stream<BoardDao::Rows> BoardDao::watchTemplateBoards(const OptionalText &accountId) const
{
    return watchBoards(*m_database, Conditions().add(live).add(own).add(isTemplate).inScope(accountId), sortOrder);
}

// Covers templates and ordinary boards together, where watchUserBoards and watchTemplateBoards
// each take one half.
Stream<BoardDao::Rows> BoardDao::watchAllBoards(const OptionalText &accountId) const
{
    return watchBoards(*m_database, Conditions().add(live).add(own).inScope(accountId), sortOrder);
}

Stream<BoardDao::Rows> BoardDao::watchReceivedBoards(const OptionalText &accountId) const
{
    return watchBoards(*m_database, Conditions().add(roleIs, {QStringLiteral("received")}).add(live).inScope(accountId),
                       listOrder);
}

// Packs come in two forms: mirrors with the builtin role, and own boards carrying the pack
// description. Both tests form one parenthesized part, so the deleted_at test applies to either.
// No account scope is applied.
Stream<BoardDao::Rows> BoardDao::watchBuiltinPackBoards() const
{
    return watchBoards(*m_database,
                       Conditions().add(live).add(QStringLiteral("(remote_role = 'builtin' OR (") + own +
                                                  QStringLiteral(" AND ") + pack + QStringLiteral("))")),
                       listOrder);
}

Stream<BoardDao::Rows> BoardDao::watchManagedBoardsForRecipient(const QString &recipientUserId,
                                                                const OptionalText &accountId) const
{
    return watchBoards(*m_database,
                       Conditions()
                           .add(roleIs, {QStringLiteral("managed")})
                           .add(QStringLiteral("remote_counterpart_user_id = ?"), {recipientUserId})
                           .add(live)
                           .inScope(accountId),
                       listOrder);
}

// ---- Writes ----

QFuture<void> BoardDao::insertBoard(const BoardsCompanion &board) const
{
    // The record is copied into the work, so the caller may change or drop its own at once. An SQL
    // failure shows up in the future.
    const BoardsTable *table = &m_database->boards();
    return m_database->run(
        [table, board](DatabaseSession &session) { BoardStatements(session, *table).insert(board); });
}

QFuture<void> BoardDao::upsertBoard(const BoardsCompanion &board) const
{
    const BoardsTable *table = &m_database->boards();
    return m_database->run(
        [table, board](DatabaseSession &session) { BoardStatements(session, *table).upsert(board); });
}

QFuture<int> BoardDao::updateBoard(const BoardsCompanion &board) const
{
    // Checked before queueing, so a record without an id touches no database, and the error
    // arrives through the future like any other failure instead of being thrown at the caller.
    if (!board.id.isPresent())
        return failedFuture<int>(
            std::make_exception_ptr(std::invalid_argument("updateBoard needs a record whose id is present")));
    const BoardsTable *table = &m_database->boards();
    return m_database->run(
        [table, board](DatabaseSession &session) { return BoardStatements(session, *table).update(board); });
}

QFuture<int> BoardDao::softDeleteBoard(const QString &id) const
{
    // The time is taken when the call is made, not when the queued statement runs. The future
    // gives 0 for an unknown id.
    const sqlite::Value now = table_record::nowSqlValue();
    return m_database->execute(QStringLiteral("UPDATE boards SET deleted_at = ?, updated_at = ? WHERE id = ?"),
                               {now, now, id});
}

QFuture<void> BoardDao::markBoardSynced(const QString &id, const DateTime &syncedAt,
                                        const OptionalText &accountId) const
{
    // Stamps without looking at the row's present state, so an edit made since the sync and not
    // later than syncedAt would count as synced; markBoardPushed compares the row first. The two
    // statements commit separately.
    return m_database->run([id, synced = table_record::toSqlValue(syncedAt), accountId](DatabaseSession &session) {
        session.execute(QStringLiteral("UPDATE boards SET last_synced_at = ? WHERE id = ?"), {synced, id});
        // A row stamped with another account keeps its stamp; a template stays unstamped.
        if (accountId)
            session.execute(QStringLiteral("UPDATE boards SET account_user_id = ? WHERE id = ? "
                                           "AND account_user_id IS NULL AND is_template = 0"),
                            {*accountId, id});
    });
}

QFuture<bool> BoardDao::markBoardPushed(const QString &id, const DateTime &readAt, const OptionalText &accountId,
                                        std::int64_t pushedRevisionUs, const DateTime &readUpdatedAt,
                                        const std::optional<DateTime> &readDeletedAt) const
{
    using table_record::toSqlValue;
    // One transaction keeps the revision, the sync time and the account stamp together. The first
    // is written in any case; the other two depend on the row still being as it was read.
    return m_database->transaction(
        [id, readSecond = readAt.secondsSinceEpoch(), accountId, pushedRevisionUs, updated = toSqlValue(readUpdatedAt),
         deleted = readDeletedAt ? toSqlValue(*readDeletedAt) : sqlite::Value()](DatabaseSession &session) {
            // The server holds this revision now, whatever happened to the row since.
            session.execute(QStringLiteral("UPDATE boards SET server_revision_us = ? WHERE id = ?"),
                            {sqlite::Value(pushedRevisionUs), id});
            // Stamps only a row unchanged since it was read, and only if its times lie before the
            // second of the read. With a read in second 1000 and updated_at 998, last_synced_at
            // becomes 999, so an edit later in second 1000 is still dirty. With updated_at 1000
            // nothing is stamped and the board stays dirty, since another edit in that second
            // would look the same. IS, unlike =, also matches NULL with NULL, as needed for a live
            // board.
            const int stamped = session.execute(
                QStringLiteral("UPDATE boards SET last_synced_at = ? WHERE id = ? AND updated_at = ? "
                               "AND deleted_at IS ? AND updated_at < ? AND COALESCE(deleted_at, 0) < ?"),
                {sqlite::Value(readSecond - 1), id, updated, deleted, sqlite::Value(readSecond),
                 sqlite::Value(readSecond)});
            if (stamped > 0 && accountId)
                session.execute(QStringLiteral("UPDATE boards SET account_user_id = ? WHERE id = ? "
                                               "AND account_user_id IS NULL AND is_template = 0"),
                                {*accountId, id});
            // False means the row changed, is too recent or is gone; the revision update is still
            // committed.
            return stamped > 0;
        });
}

QFuture<int> BoardDao::restampMirror(const QString &id, const OptionalText &accountId,
                                     const OptionalText &counterpartEmail, const OptionalText &counterpartUserId,
                                     const OptionalText &role) const
{
    // All four columns are overwritten, so an omitted argument replaces the stored value instead
    // of keeping it. The last condition shields own boards, and updated_at stays as it is, so
    // restamping does not make a mirror dirty.
    return m_database->execute(QStringLiteral("UPDATE boards SET remote_role = ?, remote_counterpart_user_id = ?, "
                                              "remote_counterpart_email = ?, account_user_id = ? "
                                              "WHERE id = ? AND remote_role IS NOT NULL"),
                               {text(role), text(counterpartUserId), text(counterpartEmail), text(accountId), id});
}

QFuture<int> BoardDao::claimLooseBoards(const QString &accountId) const
{
    // None of these conditions has a placeholder, so the account for SET is the sole argument. A
    // condition with arguments would need them appended after it. Soft-deleted boards and
    // templates are claimed too.
    const Conditions where =
        Conditions().add(QStringLiteral("account_user_id IS NULL")).add(own).add(unlocked).add(notPack);
    std::vector<sqlite::Value> arguments{accountId};
    return m_database->execute(QStringLiteral("UPDATE boards SET account_user_id = ? WHERE ") + where.sql(), arguments);
}

QFuture<void> BoardDao::updateBoardOrders(const std::vector<QString> &ids,
                                          const std::vector<std::int64_t> &sortOrders) const
{
    // A shorter list of orders would be read past its end in the loop below; surplus orders are
    // ignored.
    if (sortOrders.size() < ids.size())
        return failedFuture<void>(
            std::make_exception_ptr(std::invalid_argument("updateBoardOrders needs a sort order for every board id")));
    return m_database->transaction([ids, sortOrders](DatabaseSession &session) {
        if (ids.empty())
            return;
        // The present orders are fetched in one query, so only rows that differ are written. If a,
        // b, c are stored as 3, 1, 2 and should become 3, 2, 1, then b and c are updated and a
        // keeps its updated_at.
        QHash<QString, std::int64_t> stored;
        sqlite::Statement select =
            session.connection().prepare(QStringLiteral("SELECT id, sort_order FROM boards WHERE id") + inIdList);
        select.bindAll({idList(ids)});
        while (select.step())
            stored.insert(select.columnText(0), select.columnInt64(1));

        // Prepared only once a row needs it: an unchanged order writes (and announces) nothing.
        std::optional<sqlite::Statement> update;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // An id without a row is not in the map; its update then simply matches nothing.
            const auto found = stored.constFind(ids[i]);
            if (found != stored.cend() && *found == sortOrders[i])
                continue;
            if (!update)
                update = session.connection().prepare(
                    QStringLiteral("UPDATE boards SET sort_order = ?, updated_at = ? WHERE id = ?"));
            // updated_at moves with the order, so a moved board becomes dirty for the next sync.
            update->bindAll({sortOrders[i], table_record::nowSqlValue(), ids[i]});
            update->run();
            // SQLite accepts new bindings only after a reset, so this must come before the next
            // round.
            update->reset();
        }
    });
}

QFuture<void> BoardDao::purgeBoardHard(const QString &id) const
{
    // Works in any state of the board, without a prior soft delete, and leaves no deleted_at mark
    // behind to sync.
    return m_database->transaction([id](DatabaseSession &session) { deleteBoardsWithChildren(session, {id}); });
}

QFuture<void> BoardDao::purgeUnstampedMirrors() const
{
    // Mirrors that were never synced are kept, as are the builtin ones, which may have no account.
    return purgeSelected(*m_database, QStringLiteral("remote_role IS NOT NULL AND remote_role != 'builtin' "
                                                     "AND account_user_id IS NULL AND last_synced_at IS NOT NULL"));
}

QFuture<void> BoardDao::purgeLegacyPackBoards() const
{
    // A pack board that has been synced at least once is kept.
    return purgeSelected(*m_database,
                         own + QStringLiteral(" AND ") + pack + QStringLiteral(" AND last_synced_at IS NULL"));
}

} // namespace kivoru
