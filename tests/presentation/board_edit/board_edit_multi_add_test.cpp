// Storing the multi-add flow's result from the editor over a real store: the new size, the
// deletions and the new tiles with one history entry, the report and the toast; nothing but a
// message for an empty result or a failed store.
#include "presentation/board_edit/board_edit_screen_model.h"

#include "data/providers/database_providers.h"
#include "data/providers/repository_providers.h"
#include "data/providers/settings_providers.h"
#include "domain/models/undo_snapshot.h"
#include "presentation/board_settings/board_settings_fixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace kivoru {
namespace {

// The board's history entries as stored.
struct StoredEntry {
    QString type;
    QString label;
    // True when the stored snapshot JSON carries a board record, which tells an entry that also
    // changed the board from one that holds no board.
    bool boardBefore = false;
    bool boardAfter = false;
};

// Reads the undo table directly instead of asking the undo service, so the test sees what was
// really written. Both parameters are taken by value because they must live in the coroutine frame
// across the co_await. The query has no ORDER BY, so with several rows their order is undefined;
// the caller checks for a single row first.
QCoro::Task<std::vector<StoredEntry>> storedEntriesOf(std::shared_ptr<AppDatabase> db, QString boardId)
{
    std::vector<sqlite::Value> arguments{boardId};
    const sqlite::ResultSet rows = co_await db->select(
        QStringLiteral("SELECT action_type, action_label, before_snapshot, after_snapshot FROM undo_entries "
                       "WHERE board_id = ?"),
        std::move(arguments));
    std::vector<StoredEntry> entries;
    // The column indexes 0 to 3 follow the order of the SELECT list above, so the two must change
    // together.
    for (std::size_t i = 0; i < rows.size(); ++i)
        entries.push_back({rows.row(i).columnText(0), rows.row(i).columnText(1),
                           UndoSnapshot::fromJsonString(rows.row(i).columnText(2)).board.has_value(),
                           UndoSnapshot::fromJsonString(rows.row(i).columnText(3)).board.has_value()});
    co_return entries;
}

// Opens the editor's model on a stored board and offers the views the tests compare: shown tile
// ids, stored undo entries, captured reports and the stored board size. The store and the
// container come from the base fixture, so they outlive the model held here.
class BoardEditMultiAddTest : public test::BoardSettingsFixture {
protected:
    const QString id = QStringLiteral("b1");

    // The model goes first and pending events run next, while the base fixture's container still
    // exists. Base members are destroyed after this body, so work the model left queued does not
    // run into a dead container.
    ~BoardEditMultiAddTest() override
    {
        model.reset();
        test::processPendingEvents();
    }

    // A 3 x 3 board with "t0" and "t1" in the first two cells of the top row; the editor opens
    // once they have arrived.
    BoardEditScreenModel &open()
    {
        add(test::namedBoard(id, QStringLiteral("Board"), {.gridColumns = 3, .gridRows = 3}));
        // Each creation is run to its end before the next one, so both tiles are stored before the
        // model is built.
        for (int i = 0; i < 2; ++i)
            test::runWithin(container.read(tileRepositoryProvider)
                                ->createTile(TileEntity{.id = QStringLiteral("t%1").arg(i),
                                                        .boardId = id,
                                                        .wordHebrew = QStringLiteral("w%1").arg(i),
                                                        .gridColumn = i,
                                                        .sortOrder = i}));
        model = std::make_unique<BoardEditScreenModel>(container, BoardEditScreenArguments{id, std::nullopt});
        // EXPECT rather than ASSERT, because the gtest ASSERT macros need a function that returns
        // void. After a timeout the failure is recorded and the test goes on with the model as it
        // is.
        EXPECT_TRUE(test::waitUntil([&] { return model->board() != nullptr && model->tiles().size() == 2; }));
        return *model;
    }
    // A new tile of the board at (column, 2).
    TileEntity newTile(const QString &tileId, const QString &word, int column) const
    {
        // Read once, so that createdAt and updatedAt are equal.
        const DateTime now = DateTime::now();
        // The sort order continues after "t0" and "t1", which use 0 and 1: column 0 gives 2,
        // column 3 gives 5 and column 4 gives 6.
        return TileEntity{.id = tileId,
                          .boardId = id,
                          .wordHebrew = word,
                          .wordCategory = WordCategory::noun,
                          .source = QStringLiteral("manual"),
                          .gridColumn = column,
                          .gridRow = 2,
                          .sortOrder = 2 + column,
                          .createdAt = now,
                          .updatedAt = now};
    }
    // A set, so the comparison ignores the order of the tile list. It needs an open model.
    std::set<QString> shownIds() const
    {
        std::set<QString> ids;
        for (const TileEntityPtr &tile : model->tiles())
            ids.insert(tile->id);
        return ids;
    }
    std::vector<StoredEntry> storedEntries()
    {
        return test::valueWithin(storedEntriesOf(container.read(databaseProvider), id));
    }
    // Picks the captures of this one event from everything the fake client has recorded. The
    // record grows until it is cleared, so a loop over cases has to empty it between rounds.
    std::vector<AnalyticsProperties> reports() const
    {
        std::vector<AnalyticsProperties> found;
        for (const test::FakeAnalyticsClient::Call &call : analytics->calls)
            if (call.kind == test::FakeAnalyticsClient::Kind::capture &&
                call.name == QStringLiteral("multi_add_completed"))
                found.push_back(call.properties);
        return found;
    }
    // Both counts must match in the same board record, so a board with just one of them changed
    // does not pass.
    bool sized(int columns, int rows)
    {
        return waitForBoard(
            id, [&](const BoardEntity &board) { return board.gridColumns == columns && board.gridRows == rows; });
    }

    // Null until open() is called and again after a case resets it.
    std::unique_ptr<BoardEditScreenModel> model;
};

// Each case runs the whole round on the same board id: open, store, check, undo, then wipe the
// tables for the next one. The undo step shows that deletions, additions and the new size share a
// single entry.
TEST_F(BoardEditMultiAddTest, AResultIsStoredWithOneEntryReportedAndUndoneInOneStep)
{
    struct Case {
        const char *name;
        AppLanguage language;
        std::vector<TileEntity> tiles;
        std::vector<QString> deleteIds;
        std::optional<int> newColumns;
        std::optional<int> newRows;
        // Handed to the report as given and not derived from the tiles: the last case passes 3
        // with a single new tile and expects 3 back.
        int arasaacCount;
        int galleryCount;
        // What follows.
        std::set<QString> shown;
        // The board size expected after storing; a count that the result leaves out keeps its old
        // value of 3.
        int columns;
        int rows;
        // Expected in Hebrew in all the cases, while the toast follows the app language.
        QString label;
        // Expected for the before and the after snapshot alike: true in the case that sets a new
        // column count, false in those without new counts.
        bool boardInEntry;
        QString toast;
        AnalyticsProperties report;
    };
    // In the second case the board grows from 3 to 5 columns, which makes room for the new tiles
    // in columns 3 and 4. "t1" is deleted, so "t0", "n0" and "n1" remain, and "n1", built without
    // a word, is the one counted as image only. In the first case two ids are passed for deletion
    // but one has a tile, so deletedCount is 1.
    const Case cases[] = {
        {"deletions only; an id without a tile is not counted",
         AppLanguage::en,
         {},
         {QStringLiteral("t0"), QStringLiteral("nowhere")},
         std::nullopt,
         std::nullopt,
         0,
         0,
         {QStringLiteral("t1")},
         3,
         3,
         QStringLiteral("הוספת 0 אריחים"),
         false,
         QStringLiteral("0 tiles added"),
         {{"boardId", QStringLiteral("b1")},
          {"tileCount", std::int64_t{0}},
          {"arasaacCount", std::int64_t{0}},
          {"galleryCount", std::int64_t{0}},
          {"imageOnlyCount", std::int64_t{0}},
          {"deletedCount", std::int64_t{1}},
          {"boardResized", false}}},
        {"a new column count only keeps the row count",
         AppLanguage::en,
         {newTile(QStringLiteral("n0"), QStringLiteral("cup"), 3), newTile(QStringLiteral("n1"), QString(), 4)},
         {QStringLiteral("t1")},
         5,
         std::nullopt,
         1,
         1,
         {QStringLiteral("t0"), QStringLiteral("n0"), QStringLiteral("n1")},
         5,
         3,
         QStringLiteral("הוספת 2 אריחים"),
         true,
         QStringLiteral("2 tiles added"),
         {{"boardId", QStringLiteral("b1")},
          {"tileCount", std::int64_t{2}},
          {"arasaacCount", std::int64_t{1}},
          {"galleryCount", std::int64_t{1}},
          {"imageOnlyCount", std::int64_t{1}},
          {"deletedCount", std::int64_t{1}},
          {"boardResized", true}}},
        {"no new counts: no board in the entry; Arabic puts the number inside",
         AppLanguage::ar,
         {newTile(QStringLiteral("n0"), QStringLiteral("tea"), 0)},
         {},
         std::nullopt,
         std::nullopt,
         3,
         0,
         {QStringLiteral("t0"), QStringLiteral("t1"), QStringLiteral("n0")},
         3,
         3,
         QStringLiteral("הוספת 1 אריחים"),
         false,
         QStringLiteral("تمت إضافة 1 مربعات"),
         {{"boardId", QStringLiteral("b1")},
          {"tileCount", std::int64_t{1}},
          {"arasaacCount", std::int64_t{3}},
          {"galleryCount", std::int64_t{0}},
          {"imageOnlyCount", std::int64_t{0}},
          {"deletedCount", std::int64_t{0}},
          {"boardResized", false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        language = c.language;
        // Changing the variable alone would leave a value the container has already computed in
        // place; invalidating the provider makes it read the language again.
        container.invalidate(appLanguageProvider);
        open();
        // Both spies are attached before the call, so a signal sent during it is counted as well.
        QSignalSpy toasts(model.get(), &BoardEditScreenModel::toastRequested);
        QSignalSpy failed(model.get(), &BoardEditScreenModel::changeNotSaved);
        model->applyMultiAdd(MultiAddResult{.tiles = c.tiles,
                                            .deleteTileIds = c.deleteIds,
                                            .newGridColumns = c.newColumns,
                                            .newGridRows = c.newRows,
                                            .arasaacCount = c.arasaacCount,
                                            .galleryCount = c.galleryCount});
        // The texts are those of the language when the result came.
        language = AppLanguage::he;
        // The wait for the toast starts after this switch to Hebrew, so a text looked up late
        // would come out in the wrong language and fail the comparison.
        container.invalidate(appLanguageProvider);
        // Must stop the test on a timeout, since the lines below read the first element of the
        // spy.
        ASSERT_TRUE(test::waitUntil([&] { return toasts.size() == 1; }));
        EXPECT_EQ(toasts.front().at(0).toString(), c.toast);
        EXPECT_EQ(toasts.front().at(1).value<ToastType>(), ToastType::success);
        // The new tile list reaches the model through the store, so it may arrive after the toast
        // and has to be waited for.
        EXPECT_TRUE(test::waitUntil([&] { return shownIds() == c.shown; }));
        EXPECT_TRUE(sized(c.columns, c.rows));
        EXPECT_EQ(failed.size(), 0);
        // Waited for on its own, so the test does not depend on whether the toast or the report
        // comes first.
        ASSERT_TRUE(test::waitUntil([&] { return reports().size() == 1; }));
        EXPECT_EQ(reports().front(), c.report);
        const std::vector<StoredEntry> stored = storedEntries();
        // One entry for the whole result; separate entries for deletions, additions and the size
        // would need several undo steps.
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored.front().type, QStringLiteral("multiAdd"));
        EXPECT_EQ(stored.front().label, c.label);
        EXPECT_EQ(stored.front().boardBefore, c.boardInEntry);
        EXPECT_EQ(stored.front().boardAfter, c.boardInEntry);

        // One undo: the old size, the deleted tiles back, the new ones gone.
        ASSERT_TRUE(test::valueWithin(container.read(undoRedoServiceProvider)->undo(id)));
        // The same set for all cases, as each starts with these two tiles. In the second case "t1"
        // returns while "n0" and "n1" disappear.
        EXPECT_TRUE(test::waitUntil([&] {
            return shownIds() == std::set<QString>{QStringLiteral("t0"), QStringLiteral("t1")};
        }));
        EXPECT_TRUE(sized(3, 3));

        // Dropped before the tables are emptied, so the old model does not react to its board
        // vanishing.
        model.reset();
        // Without this the next case would find two reports and its wait for exactly one would
        // time out.
        analytics->calls.clear();
        // The next open() creates "b1", "t0" and "t1" again, so the old rows have to be gone. The
        // database pointer is passed as a parameter, which keeps it in the coroutine frame.
        test::runWithin([](std::shared_ptr<AppDatabase> db) -> QCoro::Task<> {
            // Entries and tiles refer to a board by its id and are removed before it.
            co_await db->execute(QStringLiteral("DELETE FROM undo_entries"));
            co_await db->execute(QStringLiteral("DELETE FROM tiles"));
            co_await db->execute(QStringLiteral("DELETE FROM boards"));
        }(container.read(databaseProvider)));
    }
}

// Neither new tiles nor deletions count as an empty result, even when a size and an image count
// are set.
TEST_F(BoardEditMultiAddTest, AnEmptyResultOnlySaysNothingWasPicked)
{
    open();
    QSignalSpy toasts(model.get(), &BoardEditScreenModel::toastRequested);
    // A new size alone adds nothing.
    model->applyMultiAdd(MultiAddResult{.newGridColumns = 5, .arasaacCount = 2});
    // Checked without a wait: the message has to be sent during the call itself.
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.front().at(0).toString(), QStringLiteral("No images or words were picked"));
    EXPECT_EQ(toasts.front().at(1).value<ToastType>(), ToastType::info);
    // Gives a write or report started by mistake the chance to show up before the checks below.
    test::processPendingEvents();
    EXPECT_EQ(entries(id), 0);
    // The requested 5 columns were not applied.
    EXPECT_EQ(model->board()->gridColumns, 3);
    EXPECT_TRUE(reports().empty());
}

// The result holds an addition, a deletion and a new size, so a partial store would show in at
// least one of the checks.
TEST_F(BoardEditMultiAddTest, AFailedStoreStoresNothingAndOnlySaysSo)
{
    open();
    // Comes after open(), so the board and its tiles are stored normally and the failure hits the
    // history entry of the result. The other writes must then not remain either.
    failHistoryWrites();
    QSignalSpy toasts(model.get(), &BoardEditScreenModel::toastRequested);
    QSignalSpy failed(model.get(), &BoardEditScreenModel::changeNotSaved);
    model->applyMultiAdd(MultiAddResult{.tiles = {newTile(QStringLiteral("n0"), QStringLiteral("cup"), 0)},
                                        .deleteTileIds = {QStringLiteral("t0")},
                                        .newGridColumns = 4});
    ASSERT_TRUE(test::waitUntil([&] { return failed.size() == 1; }));
    // A toast or report that follows the failure signal late would still be caught.
    test::processPendingEvents();
    EXPECT_EQ(toasts.size(), 0);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(entries(id), 0);
    // "n0" was not added and "t0", listed for deletion, is still there.
    EXPECT_EQ(shownIds(), (std::set<QString>{QStringLiteral("t0"), QStringLiteral("t1")}));
    // Guards the dereference on the next line, where the stored width must still be 3 and not 4.
    ASSERT_NE(stored(id), nullptr);
    EXPECT_EQ(stored(id)->gridColumns, 3);
}

} // namespace
} // namespace kivoru
