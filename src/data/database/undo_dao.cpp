/*
 * Runs the SQL behind each board's edit history in two layers. The statement methods work on a
 * session that is already open, and the DAO methods wrap them in a read, a plain run or a
 * transaction and hand back a future. An undo or redo deletes nothing: it flips is_applied, which
 * moves an entry from one stack to the other. The stacks stay in order only while callers flip the
 * entry on top, since setApplied takes an id and does not check its position.
 */
#include "data/database/undo_dao.h"

#include "data/database/watch_query.h"

#include <utility>

namespace kivoru {

namespace {

// Both the keyed writes and the watch use this name, so a write and the query it should wake agree
// on the table.
const QString undoEntriesTable = QStringLiteral("undo_entries");

// With entries 1 to 5, of which 4 and 5 have been undone, this picks 3 and the redo query below
// picks 4.
const QString undoTopSql = QStringLiteral(
    "SELECT * FROM undo_entries WHERE board_id = ? AND is_applied = 1 ORDER BY sequence_number DESC LIMIT 1");
const QString redoTopSql = QStringLiteral(
    "SELECT * FROM undo_entries WHERE board_id = ? AND is_applied = 0 ORDER BY sequence_number ASC LIMIT 1");

// The entry is chosen by its row id first, so that ordering the board's entries handles small
// values only, not every entry's snapshots.
const QString undoStepSql = QStringLiteral(
    "SELECT id, before_snapshot, after_snapshot FROM undo_entries WHERE rowid = (SELECT rowid FROM undo_entries "
    "WHERE board_id = ? AND is_applied = 1 ORDER BY sequence_number DESC LIMIT 1)");
const QString redoStepSql = QStringLiteral(
    "SELECT id, before_snapshot, after_snapshot FROM undo_entries WHERE rowid = (SELECT rowid FROM undo_entries "
    "WHERE board_id = ? AND is_applied = 0 ORDER BY sequence_number ASC LIMIT 1)");

} // namespace

// ---- UndoStatements ----

void UndoStatements::clearRedoStack(const QString &boardId) const
{
    // Kept in a named local so that it is still alive when the statement below runs; a discarded
    // result would be destroyed before it.
    const auto keyed = m_session->keyWrites(undoEntriesTable, {boardId});
    m_session->execute(QStringLiteral("DELETE FROM undo_entries WHERE board_id = ? AND is_applied = 0"), {boardId});
}

// The number comes from the rows present now, so numbers freed by clearRedoStack are used again:
// with 1 to 3 applied and 4 and 5 just cleared, the next is 4.
std::int64_t UndoStatements::nextSequence(const QString &boardId) const
{
    const sqlite::ResultSet result = m_session->select(
        QStringLiteral("SELECT sequence_number FROM undo_entries WHERE board_id = ? ORDER BY sequence_number DESC "
                       "LIMIT 1"),
        {boardId});
    return result.size() == 0 ? 1 : result.row(0).columnInt64(0) + 1;
}

void UndoStatements::insertEntry(const UndoEntriesCompanion &row) const
{
    // A record without a board id cannot pass the insert check; file it whole all the same.
    if (!row.boardId.isPresent()) {
        m_session->execute(insertCommand(*m_table, row));
        return;
    }
    const auto keyed = m_session->keyWrites(undoEntriesTable, {row.boardId.value()});
    m_session->execute(insertCommand(*m_table, row));
}

void UndoStatements::trimHistory(const QString &boardId) const
{
    // COUNT(*) gives one row even for a board without entries, so row(0) can be read unchecked.
    const sqlite::ResultSet count =
        m_session->select(QStringLiteral("SELECT COUNT(*) FROM undo_entries WHERE board_id = ?"), {boardId});
    if (count.row(0).columnInt64(0) <= maxEntriesPerBoard)
        return;
    const auto keyed = m_session->keyWrites(undoEntriesTable, {boardId});
    // With entries 1 to 201 the inner query lists 2 to 201, and only 1 is deleted. The outer
    // board_id condition is needed as well: other boards' ids are not in that list either and
    // would be deleted without it.
    m_session->execute(QStringLiteral("DELETE FROM undo_entries WHERE board_id = ? AND id NOT IN (SELECT id FROM "
                                      "undo_entries WHERE board_id = ? ORDER BY sequence_number DESC LIMIT ?)"),
                       {boardId, boardId, std::int64_t{maxEntriesPerBoard}});
}

void UndoStatements::recordEntry(const QString &boardId, const UndoEntryBuilder &build) const
{
    // The order matters: clearing first lets the new entry take the number after the last applied
    // one, and trimming last counts the new row too. An exception from build arrives after the
    // redo entries are deleted, so only the surrounding transaction can bring them back.
    clearRedoStack(boardId);
    insertEntry(build(nextSequence(boardId)));
    trimHistory(boardId);
}

std::optional<UndoEntry> UndoStatements::undoTop(const QString &boardId) const
{
    const std::vector<sqlite::Value> arguments{boardId};
    return selectFirstRow<UndoEntry>(*m_session, undoTopSql, arguments);
}

std::optional<UndoEntry> UndoStatements::redoTop(const QString &boardId) const
{
    const std::vector<sqlite::Value> arguments{boardId};
    return selectFirstRow<UndoEntry>(*m_session, redoTopSql, arguments);
}

std::optional<UndoStepEntry> UndoStatements::stepTop(const QString &boardId, bool undo) const
{
    // Prepared directly on the connection so that the snapshots can be read as blobs; the column
    // indexes below follow the order id, before_snapshot, after_snapshot of both step queries.
    sqlite::Statement statement = m_session->connection().prepare(undo ? undoStepSql : redoStepSql);
    statement.bindAll({sqlite::Value(boardId)});
    if (!statement.step())
        return std::nullopt;
    return UndoStepEntry{statement.columnText(0), statement.columnBlob(1), statement.columnBlob(2)};
}

// Looks up the entry's board first, because the write has to be filed under it. That makes two
// statements, so the DAO methods call this in a transaction.
void UndoStatements::setApplied(const QString &id, bool applied) const
{
    const sqlite::ResultSet owner =
        m_session->select(QStringLiteral("SELECT board_id FROM undo_entries WHERE id = ?"), {id});
    if (owner.size() == 0)
        return;
    setApplied(id, owner.row(0).columnText(0), applied);
}

void UndoStatements::setApplied(const QString &id, const QString &boardId, bool applied) const
{
    // The board id only decides where the change is filed; the UPDATE matches by id alone. With a
    // wrong board the row would still change, but the notice would go to the other board.
    const auto keyed = m_session->keyWrites(undoEntriesTable, {boardId});
    m_session->execute(QStringLiteral("UPDATE undo_entries SET is_applied = ? WHERE id = ?"),
                       {std::int64_t{applied ? 1 : 0}, id});
}

// ---- UndoDao ----

QFuture<void> UndoDao::recordEntry(const QString &boardId, UndoEntryBuilder build) const
{
    // The descriptor is fetched here, before the work is handed to the worker, and the lambda
    // carries only the pointer. The other methods below do the same.
    const UndoEntriesTable *table = &m_database->undoEntries();
    return m_database->transaction([table, boardId, build = std::move(build)](DatabaseSession &session) {
        UndoStatements(session, *table).recordEntry(boardId, build);
    });
}

QFuture<void> UndoDao::clearRedoStack(const QString &boardId) const
{
    const UndoEntriesTable *table = &m_database->undoEntries();
    return m_database->run(
        [table, boardId](DatabaseSession &session) { UndoStatements(session, *table).clearRedoStack(boardId); });
}

QFuture<std::int64_t> UndoDao::nextSequence(const QString &boardId) const
{
    const UndoEntriesTable *table = &m_database->undoEntries();
    return m_database->read(
        [table, boardId](DatabaseSession &session) { return UndoStatements(session, *table).nextSequence(boardId); });
}

QFuture<void> UndoDao::insertEntry(const UndoEntriesCompanion &row) const
{
    const UndoEntriesTable *table = &m_database->undoEntries();
    return m_database->run(
        [table, row](DatabaseSession &session) { UndoStatements(session, *table).insertEntry(row); });
}

QFuture<void> UndoDao::trimHistory(const QString &boardId) const
{
    const UndoEntriesTable *table = &m_database->undoEntries();
    // A transaction, since the count and the delete must see the same history; single-statement
    // writes such as clearRedoStack use run instead.
    return m_database->transaction(
        [table, boardId](DatabaseSession &session) { UndoStatements(session, *table).trimHistory(boardId); });
}

QFuture<std::optional<UndoEntry>> UndoDao::getUndoTop(const QString &boardId) const
{
    const UndoEntriesTable *table = &m_database->undoEntries();
    return m_database->read(
        [table, boardId](DatabaseSession &session) { return UndoStatements(session, *table).undoTop(boardId); });
}

QFuture<std::optional<UndoEntry>> UndoDao::getRedoTop(const QString &boardId) const
{
    const UndoEntriesTable *table = &m_database->undoEntries();
    return m_database->read(
        [table, boardId](DatabaseSession &session) { return UndoStatements(session, *table).redoTop(boardId); });
}

QFuture<void> UndoDao::markApplied(const QString &id) const
{
    const UndoEntriesTable *table = &m_database->undoEntries();
    return m_database->transaction(
        [table, id](DatabaseSession &session) { UndoStatements(session, *table).setApplied(id, true); });
}

QFuture<void> UndoDao::markUnapplied(const QString &id) const
{
    const UndoEntriesTable *table = &m_database->undoEntries();
    return m_database->transaction(
        [table, id](DatabaseSession &session) { UndoStatements(session, *table).setApplied(id, false); });
}

// The board id is part of the query name, so listeners of different boards never share a result.
// The query can run again after each write filed under the board, and distinct drops a state equal
// to the last: recording a second entry when one can already be undone and none redone emits
// nothing.
Stream<UndoRedoState> UndoDao::watchUndoRedoState(const QString &boardId) const
{
    return watchNamedQuery<UndoRedoState>(
               *m_database, WatchScope::keyed(undoEntriesTable, boardId), QStringLiteral("undoRedoState|") + boardId,
               [boardId](DatabaseSession &session) {
                   // Two EXISTS values always come back as one row, redo in column 0 and undo in
                   // column 1; a board without entries gives false for both.
                   const sqlite::ResultSet result = session.select(
                       QStringLiteral(
                           "SELECT EXISTS (SELECT 1 FROM undo_entries WHERE board_id = ? AND is_applied = 0),"
                           " EXISTS (SELECT 1 FROM undo_entries WHERE board_id = ? AND is_applied = 1)"),
                       {boardId, boardId});
                   return UndoRedoState{.canRedo = result.row(0).columnInt64(0) != 0,
                                        .canUndo = result.row(0).columnInt64(1) != 0};
               })
        .distinct();
}

} // namespace kivoru
