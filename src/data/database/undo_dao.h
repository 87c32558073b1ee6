#pragma once

// Data access of a board's edit history (undo_entries). For one board the applied entries are
// the undo stack, whose top is the highest sequence_number, and the unapplied ones the redo
// stack, whose top is the lowest; every unapplied entry is newer than every applied one, since a
// recording first drops the board's unapplied entries. A board keeps its newest 200 entries.
//
// Every write is filed under its board (DatabaseSession::keyWrites), so a change of one board's
// history wakes only the watches of that board. Reads run on the read lane, writes on the write
// lane in the order issued; store errors fail the future unchanged.

#include "core/stream.h"
#include "data/database/app_database.h"
#include "data/database/tables.h"
#include "domain/services/undo_redo_service.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace kivoru {

// Turns the sequence number an entry gets into the row to insert; runs on the database worker.
// What an undo or redo step reads of its entry.
struct UndoStepEntry {
    QString id;
    QByteArray beforeSnapshot;
    QByteArray afterSnapshot;
};

using UndoEntryBuilder = std::function<UndoEntriesCompanion(std::int64_t sequenceNumber)>;

// The history statements on one session, for work that runs several operations in one
// transaction (see unit_of_work.h).
class UndoStatements {
public:
    static constexpr int maxEntriesPerBoard = 200;

    UndoStatements(const DatabaseSession &session, const UndoEntriesTable &table) : m_session(&session), m_table(&table)
    {
    }

    // Deletes the board's unapplied entries.
    void clearRedoStack(const QString &boardId) const;
    // The board's highest sequence number plus 1; 1 when the board has no entry.
    std::int64_t nextSequence(const QString &boardId) const;
    // Fails when a row with that id exists.
    void insertEntry(const UndoEntriesCompanion &row) const;
    // Keeps the board's newest maxEntriesPerBoard entries; other boards' entries stay.
    void trimHistory(const QString &boardId) const;
    // The four above in order: the redo stack dropped, the built row inserted under the next
    // number, the history trimmed. Call inside a transaction.
    void recordEntry(const QString &boardId, const UndoEntryBuilder &build) const;

    // The board's applied entry with the highest sequence number.
    std::optional<UndoEntry> undoTop(const QString &boardId) const;
    // The board's unapplied entry with the lowest sequence number.
    std::optional<UndoEntry> redoTop(const QString &boardId) const;
    // The entry an undo (the newest applied) or a redo (the oldest unapplied) would take: its id
    // and both snapshots' text as stored (UTF-8), read without turning them into strings.
    std::optional<UndoStepEntry> stepTop(const QString &boardId, bool undo) const;
    // Sets is_applied of that entry; nothing when there is none.
    void setApplied(const QString &id, bool applied) const;
    // As setApplied, for an entry the caller knows to be of that board.
    void setApplied(const QString &id, const QString &boardId, bool applied) const;

private:
    const DatabaseSession *m_session;
    const UndoEntriesTable *m_table;
};

class UndoDao {
public:
    explicit UndoDao(AppDatabase &database) : m_database(&database) {}

    AppDatabase &database() const { return *m_database; }
    const UndoEntriesTable &undoEntries() const { return m_database->undoEntries(); }

    // In one transaction: clearRedoStack, nextSequence, insertEntry of build(that number),
    // trimHistory. A failure of any step (also of build) leaves the history as it was.
    QFuture<void> recordEntry(const QString &boardId, UndoEntryBuilder build) const;
    QFuture<void> clearRedoStack(const QString &boardId) const;
    QFuture<std::int64_t> nextSequence(const QString &boardId) const;
    QFuture<void> insertEntry(const UndoEntriesCompanion &row) const;
    QFuture<void> trimHistory(const QString &boardId) const;

    QFuture<std::optional<UndoEntry>> getUndoTop(const QString &boardId) const;
    QFuture<std::optional<UndoEntry>> getRedoTop(const QString &boardId) const;
    QFuture<void> markApplied(const QString &id) const;
    QFuture<void> markUnapplied(const QString &id) const;

    // Whether the board has an entry to redo and one to undo: a first value on listening, then
    // a value only when one of the two changes. Listeners of one board share one query.
    Stream<UndoRedoState> watchUndoRedoState(const QString &boardId) const;

private:
    AppDatabase *m_database;
};

} // namespace kivoru
