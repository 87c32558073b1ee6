/*
 * Sets up what the board store tests share: an SQLite file in a temporary directory, opened as an
 * AppDatabase with a BoardDao on top. Boards go in as BoardSpec values that boardRecord turns into
 * insert records for the dao, while tiles and undo entries are written with plain SQL. Streams are
 * observed through Recorder, whose wait methods run the event loop until enough has arrived;
 * firstValueOf wraps that for a single value. Read-back helpers reduce rows to ids or short
 * strings that tests can compare directly.
 */
#pragma once

// A fresh store in a temporary directory with its board data access, ways to put boards,
// tiles and undo entries into it, and a recorder for the values a stream delivers.

#include "core/stream.h"
#include "core/unhandled_error.h"
#include "data/database/app_database.h"
#include "data/database/board_dao.h"
#include "data/database/database_test_helpers.h"
#include "domain/tile_entity.h"
#include "support/seconds.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kivoru::test {

// A tile of the board, as the repositories take it.
inline TileEntity tileOf(const QString &id, const QString &boardId, const QString &word = QStringLiteral("word"))
{
    // The stamps lie well before the default board stamps of 1'700'000'000, so a tile built here
    // counts as older than its board.
    return TileEntity{.id = id,
                      .boardId = boardId,
                      .wordHebrew = word,
                      .wordCategory = WordCategory::noun,
                      .createdAt = atSecond(1'600'000'000),
                      .updatedAt = atSecond(1'600'000'000)};
}

// One board row to store; everything not given takes the column's usual value.
struct BoardSpec {
    // Tests fill this struct with designated initializers, which must follow the declaration
    // order. Moving a member breaks those callers.
    QString id;
    // Empty means unstamped: the board belongs to no particular account.
    std::optional<QString> account;
    // Empty marks an own board; a value such as "received" or "managed" makes the row a mirror.
    std::optional<QString> role;
    std::optional<QString> counterpart;
    std::optional<QString> description;
    bool isTemplate = false;
    bool isLocked = false;
    bool isFolder = false;
    // Lists show higher values first.
    std::int64_t sortOrder = 0;
    DateTime createdAt = atSecond(1'700'000'000);
    DateTime updatedAt = atSecond(1'700'000'000);
    // A value makes the row soft-deleted.
    std::optional<DateTime> deletedAt;
    // Empty means never synced, which makes the row dirty whatever its other stamps say.
    std::optional<DateTime> lastSyncedAt;
};

inline BoardsCompanion boardRecord(const BoardSpec &spec)
{
    // The insert factory takes the members a new row must have. The name is derived from the id,
    // so "b1" is stored as "Board b1".
    BoardsCompanion record = BoardsCompanion::insert({.id = spec.id,
                                                      .name = QStringLiteral("Board ") + spec.id,
                                                      .createdAt = spec.createdAt,
                                                      .updatedAt = spec.updatedAt});
    // Members are assigned even when the spec's value is empty, so they count as present and NULL
    // is written. Upserting such a record over an existing row would therefore clear these
    // columns.
    record.accountUserId = spec.account;
    record.remoteRole = spec.role;
    record.remoteCounterpartUserId = spec.counterpart;
    record.description = spec.description;
    record.isTemplate = spec.isTemplate;
    record.isLocked = spec.isLocked;
    record.isFolder = spec.isFolder;
    record.sortOrder = spec.sortOrder;
    record.deletedAt = spec.deletedAt;
    record.lastSyncedAt = spec.lastSyncedAt;
    return record;
}

// The ids of rows, sorted, for comparing sets of rows.
inline std::vector<std::string> sortedIds(const std::vector<Board> &rows)
{
    std::vector<std::string> ids;
    for (const Board &row : rows)
        ids.push_back(row.id.toStdString());
    // Duplicates are kept, so a row returned twice shows up in a comparison.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The ids of rows in their order.
inline std::vector<std::string> idsInOrder(const std::vector<Board> &rows)
{
    std::vector<std::string> ids;
    for (const Board &row : rows)
        ids.push_back(row.id.toStdString());
    return ids;
}

// Collects what one listener of a stream receives.
template <typename T> class Recorder {
public:
    explicit Recorder(const Stream<T> &stream)
    {
        // The callbacks hold this recorder's address, so it has to stay where it was built: a copy
        // or move would leave them writing to the old object. The vectors are ready before
        // listening starts, so a value delivered at once is kept too.
        m_subscription = stream.listen([this](const T &value) { values.push_back(value); },
                                       [this](std::exception_ptr error) { errors.push_back(messageOf(error)); },
                                       [this] { done = true; });
    }

    // Runs the event loop until `count` values have arrived in all.
    bool waitForValues(std::size_t count, int timeoutMs = 5000)
    {
        // Counts everything since the recorder was built, not just new arrivals, and accepts more
        // than asked for. A test that needs an exact number must also check the size.
        return waitUntil([&] { return values.size() >= count; }, timeoutMs);
    }
    bool waitForErrors(std::size_t count, int timeoutMs = 5000)
    {
        return waitUntil([&] { return errors.size() >= count; }, timeoutMs);
    }
    // Needs at least one value, so wait first. The reference can dangle once another value arrives
    // and the vector grows.
    const T &last() const { return values.back(); }
    Subscription &subscription() { return m_subscription; }

    std::vector<T> values;
    std::vector<QString> errors;
    bool done = false;

private:
    // Declared last so that it is destroyed first, while the vectors its callbacks write to still
    // exist.
    Subscription m_subscription;
};

// The first value a stream delivers to a new listener.
template <typename T> T firstValueOf(const Stream<T> &stream)
{
    Recorder<T> recorder(stream);
    // Only values end this wait, so a stream that gives just an error is reported after the
    // timeout, with that error's text.
    if (!recorder.waitForValues(1))
        throw std::runtime_error(recorder.errors.empty() ? "the stream gave no value"
                                                         : recorder.errors.front().toStdString());
    return recorder.values.front();
}

class BoardStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion leaves SetUp here, before a database is opened at an unusable path.
        ASSERT_TRUE(m_dir.isValid());
        db = std::make_unique<AppDatabase>(DatabaseConnection::atPath(m_dir.filePath(QStringLiteral("kivoru.sqlite"))));
        dao = std::make_unique<BoardDao>(*db);
    }
    void TearDown() override
    {
        // The dao was built on *db, so it goes first. The directory is removed later, when the
        // fixture is destroyed and the database object is gone.
        dao.reset();
        db.reset();
    }

    // Waits for the insert and passes its failure on as an exception, which tests rely on for
    // duplicate ids.
    void addBoard(const BoardSpec &spec) { await(dao->insertBoard(boardRecord(spec))); }
    void addBoards(const std::vector<BoardSpec> &specs)
    {
        for (const BoardSpec &spec : specs)
            addBoard(spec);
    }
    void addTile(const QString &id, const QString &boardId, std::int64_t sortOrder = 0,
                 std::optional<std::int64_t> deletedAt = std::nullopt)
    {
        // The values fill the four placeholders in order. The deletion time is in seconds, and an
        // empty one becomes NULL, a live tile.
        std::vector<sqlite::Value> arguments{id, boardId, sortOrder, table_record::toSqlValue(deletedAt)};
        await(db->execute(QStringLiteral("INSERT INTO tiles (id, board_id, word_hebrew, word_category, sort_order, "
                                         "created_at, updated_at, deleted_at) VALUES (?, ?, 'w', 'noun', ?, 1, 1, ?)"),
                          arguments));
    }
    // The sequence number is fixed at 1, so several entries for one board would all share it.
    void addUndoEntry(const QString &id, const QString &boardId)
    {
        await(db->execute(QStringLiteral("INSERT INTO undo_entries (id, board_id, sequence_number, action_type, "
                                         "action_label, before_snapshot, after_snapshot, created_at) "
                                         "VALUES (?, ?, 1, 'edit', 'Edit', '{}', '{}', 1)"),
                          {id, boardId}));
    }
    // The ids in a table's column, sorted.
    std::vector<std::string> column(const QString &table, const QString &name = QStringLiteral("id"))
    {
        // Table and column names cannot be bound as parameters and are put into the statement
        // text, so pass fixed names only.
        const sqlite::ResultSet result =
            await(db->select(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(name, table)));
        std::vector<std::string> values;
        for (std::size_t i = 0; i < result.size(); ++i)
            values.push_back(result.row(i).columnText(0).toStdString());
        return values;
    }
    Board row(const QString &id)
    {
        // Uses the any-state look-up so that tests can inspect soft-deleted rows as well.
        const std::optional<Board> found = await(dao->getBoardByIdAnyState(id));
        if (!found)
            throw std::runtime_error("no such board");
        return *found;
    }

    // Declared before the database so that it is destroyed after it; the file's directory outlives
    // its user.
    QTemporaryDir m_dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<BoardDao> dao;
};

// "<label>:<sequence>:<applied>" of the board's undo entries by sequence number; the label is
// the entry's id or its action type.
enum class UndoEntryLabel { id, actionType };
inline std::vector<std::string> undoEntriesOf(AppDatabase &db, const QString &boardId, UndoEntryLabel label)
{
    // The column name goes into the statement text, so it is picked from two literals; the board
    // id is bound as a parameter.
    const QString column = label == UndoEntryLabel::id ? QStringLiteral("id") : QStringLiteral("action_type");
    const sqlite::ResultSet result = await(
        db.select(QStringLiteral("SELECT %1, sequence_number, is_applied FROM undo_entries WHERE board_id = ? ORDER BY "
                                 "sequence_number")
                      .arg(column),
                  {boardId}));
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < result.size(); ++i) {
        const auto row = result.row(i);
        // An entry with id "u1", sequence number 2 and is_applied 1 becomes "u1:2:1".
        entries.push_back(QStringLiteral("%1:%2:%3")
                              .arg(row.columnText(0))
                              .arg(row.columnInt64(1))
                              .arg(row.columnInt64(2))
                              .toStdString());
    }
    return entries;
}

} // namespace kivoru::test
