#pragma once

// Data access of the boards table: the queries that pick boards by a condition, and the
// targeted writes. Works on row records only; the board repository maps them to entities.
//
// Every condition is part of the SQL; nothing is filtered after reading. Terms used below:
//   live      deleted_at IS NULL
//   own       remote_role IS NULL (a mirror has a role: "received", "managed", "builtin", ...)
//   pack      description = "kivoru_pack"
//   scope(A)  every row when no account is given, else account_user_id IS NULL or = A
//   dirty     never synced, or updated or deleted after last_synced_at, in whole seconds
//   sort order: sort_order descending; list order: then created_at descending.
//
// Every operation is asynchronous: reads run on the read lane and see what was committed when
// they start; writes run on the write lane in the order they are issued; the future completes
// on the caller's side. Errors of the store (a failed integrity
// check, a duplicate id, a closed database) fail the future unchanged. Watches run again after
// every committed write to boards and emit the whole result each time.

#include "core/date_time.h"
#include "core/stream.h"
#include "data/database/app_database.h"
#include "data/database/tables.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kivoru {

class BoardDao {
public:
    using Rows = std::vector<Board>;
    using OptionalText = std::optional<QString>;

    // What getMaxSortOrder counts over: live rows in the account's scope; of the role when
    // given, else own rows only; of that counterpart and template flag when given.
    struct SortOrderScope {
        OptionalText accountId;
        OptionalText remoteRole;
        OptionalText counterpartUserId;
        std::optional<bool> isTemplate;
    };

    static constexpr const char *packDescription = "kivoru_pack";

    explicit BoardDao(AppDatabase &database) : m_database(&database) {}

    AppDatabase &database() const { return *m_database; }

    // ---- Reads ----

    // Live own rows of every account, templates and folders included; sort order.
    QFuture<Rows> getAllBoards() const;
    // The live row with that id.
    QFuture<std::optional<Board>> getBoardById(const QString &id) const;
    // The row with that id, deleted or not.
    QFuture<std::optional<Board>> getBoardByIdAnyState(const QString &id) const;
    // Every row, of every account and role, deleted or not.
    QFuture<Rows> getAllBoardsAnyState() const;
    // "builtin" mirrors of every account, deleted or not.
    QFuture<Rows> getBuiltinMirrors() const;
    // Own, unlocked, non-pack, dirty rows in the account's scope; deleted rows and templates
    // included. What a sync push sends.
    QFuture<Rows> getDirtySyncableBoards(const OptionalText &accountId = std::nullopt) const;
    // Dirty "managed" mirrors of that patient in the account's scope, deleted rows included.
    QFuture<Rows> getDirtyManagedBoards(const QString &counterpartUserId,
                                        const OptionalText &accountId = std::nullopt) const;
    // Mirrors of the role stamped exactly with the account (an unstamped row never matches),
    // and of the counterpart when given; deleted rows included.
    QFuture<Rows> getMirrorsByRole(const QString &role, const QString &accountId,
                                   const OptionalText &counterpartUserId = std::nullopt) const;
    // The largest sort_order of the rows in scope; 0 when there is none.
    QFuture<std::int64_t> getMaxSortOrder(const SortOrderScope &scope = {}) const;

    // ---- Watches ----

    // The live row with that id, or none.
    Stream<std::optional<Board>> watchBoardById(const QString &id) const;
    // Live own non-templates in scope (folders included); list order.
    Stream<Rows> watchUserBoards(const OptionalText &accountId = std::nullopt) const;
    // Live own templates in scope; sort order.
    Stream<Rows> watchTemplateBoards(const OptionalText &accountId = std::nullopt) const;
    // Live own rows in scope, templates and folders included; sort order.
    Stream<Rows> watchAllBoards(const OptionalText &accountId = std::nullopt) const;
    // Live "received" mirrors in scope; list order.
    Stream<Rows> watchReceivedBoards(const OptionalText &accountId = std::nullopt) const;
    // Live "builtin" mirrors and live own pack boards, of every account; list order.
    Stream<Rows> watchBuiltinPackBoards() const;
    // Live "managed" mirrors of that patient in scope; list order.
    Stream<Rows> watchManagedBoardsForRecipient(const QString &recipientUserId,
                                                const OptionalText &accountId = std::nullopt) const;

    // ---- Writes ----

    // Fails when a row with that id exists.
    QFuture<void> insertBoard(const BoardsCompanion &board) const;
    // Inserts, or updates the existing row of that id with the record's present members.
    QFuture<void> upsertBoard(const BoardsCompanion &board) const;
    // Writes the present members into the row of the record's id; fails without touching the
    // store when the id is absent. Gives the number of rows changed.
    QFuture<int> updateBoard(const BoardsCompanion &board) const;
    // Stamps deleted_at and updated_at with now, whatever the row's state; tiles and undo
    // entries stay.
    QFuture<int> softDeleteBoard(const QString &id) const;
    // Sets last_synced_at; then, with an account, stamps the row with it when it has no
    // stamp and is not a template. Two statements, not one transaction.
    QFuture<void> markBoardSynced(const QString &id, const DateTime &syncedAt,
                                  const OptionalText &accountId = std::nullopt) const;
    // After the server accepted a push of the row as it was read at `readAt` or later
    // (`readUpdatedAt`, `readDeletedAt`): records the pushed revision, and stamps the row synced
    // (then stamps the account as markBoardSynced does) only when it is unchanged since and was
    // last changed in a second before `readAt`; last_synced_at becomes the second before
    // `readAt`. Stored times are whole seconds: so any edit made after the read, in whatever
    // second, is a change the next push sends. One transaction; true when stamped.
    QFuture<bool> markBoardPushed(const QString &id, const DateTime &readAt, const OptionalText &accountId,
                                  std::int64_t pushedRevisionUs, const DateTime &readUpdatedAt,
                                  const std::optional<DateTime> &readDeletedAt) const;
    // On a mirror only: rewrites its role, counterpart and account stamp (none writes NULL);
    // nothing else changes, updated_at included.
    QFuture<int> restampMirror(const QString &id, const OptionalText &accountId, const OptionalText &counterpartEmail,
                               const OptionalText &counterpartUserId, const OptionalText &role) const;
    // Stamps every unstamped own, unlocked, non-pack row (deleted rows and templates
    // included) with the account. Gives the number of rows stamped.
    QFuture<int> claimLooseBoards(const QString &accountId) const;
    // In one transaction, gives each listed board the order at the same position, writing only
    // the rows whose order changes (with updated_at = now). `sortOrders` must be at least as
    // long as `ids`; otherwise the call fails and writes nothing.
    QFuture<void> updateBoardOrders(const std::vector<QString> &ids, const std::vector<std::int64_t> &sortOrders) const;
    // Removes the board for good with its tiles and undo entries, in one transaction.
    QFuture<void> purgeBoardHard(const QString &id) const;
    // Removes, with their tiles and undo entries, the once-synced mirrors (not "builtin") that
    // lost their account stamp.
    QFuture<void> purgeUnstampedMirrors() const;
    // Removes, with their tiles and undo entries, the own pack boards that were never synced
    // (packs of older versions).
    QFuture<void> purgeLegacyPackBoards() const;

private:
    AppDatabase *m_database;
};

// The board statements on one session, for work that runs several operations in one
// transaction (see unit_of_work.h).
class BoardStatements {
public:
    BoardStatements(const DatabaseSession &session, const BoardsTable &table) : m_session(&session), m_table(&table) {}

    // The live row with that id.
    std::optional<Board> liveBoard(const QString &id) const;
    // As BoardDao::getMaxSortOrder.
    std::int64_t maxSortOrder(const BoardDao::SortOrderScope &scope) const;
    // Fails when a row with that id exists.
    void insert(const BoardsCompanion &board) const;
    // Inserts, or updates the existing row of that id with the record's present members.
    void upsert(const BoardsCompanion &board) const;
    // Writes the present members into the row of the record's id (which must be present);
    // gives the number of rows changed, 0 when no such row.
    int update(const BoardsCompanion &board) const;
    // Stamps deleted_at and updated_at with now, whatever the row's state.
    void softDelete(const QString &id) const;

private:
    const DatabaseSession *m_session;
    const BoardsTable *m_table;
};

} // namespace kivoru
