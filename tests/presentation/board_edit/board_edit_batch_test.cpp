// Batch edit of the selected tiles: the rules that decide what the preview draws and a save
// writes, and the panel over a real store (one history entry, nothing on cancel or failure).
#include "presentation/board_edit/batch_edit.h"
#include "presentation/board_edit/batch_edit_panel.h"
#include "presentation/board_edit/board_edit_screen_model.h"

#include "data/providers/repository_providers.h"
#include "domain/repositories/tile_repository.h"
#include "presentation/board_settings/board_settings_fixture.h"
#include "presentation/tile_edit/appearance_panel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace kivoru {
namespace {

// A tile with its own look, so that a field the batch must not touch shows when it changes.
TileEntity ownLookTile(const QString &id, int column, const QString &boardId = QStringLiteral("b1"))
{
    // The last character of the id goes into the background and the column into the border width,
    // so tiles differ: id "b1-t2" in column 2 gets "#112222" and a width of 3.0. The other look
    // fields are the same for each tile.
    return TileEntity{.id = id,
                      .boardId = boardId,
                      .wordHebrew = QStringLiteral("w-") + id,
                      .wordCategory = WordCategory::verb,
                      .backgroundColor = QStringLiteral("#11") + id.right(1).repeated(4),
                      .textColor = QStringLiteral("#000000"),
                      .borderColor = QStringLiteral("#FF0000"),
                      .borderWidth = 1.0 + column,
                      .tileShape = TileShape::circle,
                      .textScale = 1.5,
                      .displayMode = TileDisplayMode::wordOnly,
                      .gridColumn = column};
}

TEST(BatchEditRules, ThePreviewDrawsTheChangedFieldsOnTheSelectedTilesOnly)
{
    const TileEntityPtr selected = std::make_shared<const TileEntity>(ownLookTile(QStringLiteral("s"), 0));
    const TileEntityPtr unselected = std::make_shared<const TileEntity>(ownLookTile(QStringLiteral("o"), 1));
    // The two halves disagree on purpose: backgroundColor is a changed key without a value, and
    // textColor is a value without its key. The key set alone decides which fields are touched.
    TileBatchPreview preview{.tileIds = {QStringLiteral("s")},
                             .fields = {batch_key::backgroundColor, batch_key::textScale},
                             .values = {.textColor = QStringLiteral("#FFFFFF"), .textScale = 2.0}};

    const TileEntityPtr drawn = applyBatchOverrides(selected, preview);
    EXPECT_EQ(drawn->backgroundColor, std::nullopt) << "an absent value clears";
    EXPECT_EQ(drawn->textScale, 2.0);
    EXPECT_EQ(drawn->textColor, QStringLiteral("#000000")) << "a value whose key is not changed stays";
    // These are shared pointers, so equality means the very same object comes back. An untouched
    // tile must not be copied, and the same holds below for a missing preview and for an empty key
    // set.
    EXPECT_EQ(applyBatchOverrides(unselected, preview), unselected);
    EXPECT_EQ(applyBatchOverrides(selected, std::nullopt), selected) << "closed panel: the stored look";
    preview.fields.clear();
    EXPECT_EQ(applyBatchOverrides(selected, preview), selected);
}

TEST(BatchEditRules, ASaveWritesTheSelectedTilesInSelectionOrderWithOnlyTheChangedKeys)
{
    const std::vector<TileEntityPtr> grid{std::make_shared<const TileEntity>(ownLookTile(QStringLiteral("a"), 0)),
                                          std::make_shared<const TileEntity>(ownLookTile(QStringLiteral("b"), 1)),
                                          std::make_shared<const TileEntity>(ownLookTile(QStringLiteral("c"), 2))};
    // Passed into the write and compared afterwards, so the expected time stamp is exact and does
    // not depend on the clock.
    const DateTime now = DateTime::now();
    // The values as seeded from another tile: only the changed key may reach the tiles.
    TileBatchValues values = TileBatchValues::seededFrom(grid[0].get());
    // Both values now differ from the seed, but only borderWidth is named as changed below; the
    // text colour must not reach a tile.
    values.borderWidth = 5;
    values.textColor = QStringLiteral("#123456");

    // The selection runs against grid order and holds an unknown id: "c" comes first, "gone" is
    // dropped, then "a", so before[0] is grid[2] and before[1] is grid[0].
    const TileBatchWrite write = batchWrite(grid, {QStringLiteral("c"), QStringLiteral("gone"), QStringLiteral("a")},
                                            {batch_key::borderWidth}, values, now);
    ASSERT_EQ(write.after.size(), 2u) << "an id no longer on the grid is skipped";
    EXPECT_EQ(write.before[0], *grid[2]);
    EXPECT_EQ(write.before[1], *grid[0]);
    // Whole tiles are compared, so a stray change to any compared field fails, not just one in the
    // look. The time stamp is the one other field a write may set.
    for (std::size_t i = 0; i < write.after.size(); ++i) {
        TileEntity expected = write.before[i];
        expected.borderWidth = 5;
        expected.updatedAt = now;
        EXPECT_EQ(write.after[i], expected) << "only the border width changes on " << i;
    }
    // Without a changed key or without a selected tile the write is empty, so there is nothing to
    // store and no reason for a history entry.
    EXPECT_TRUE(batchWrite(grid, {QStringLiteral("a")}, {}, values, now).after.empty()) << "no changed key";
    EXPECT_TRUE(batchWrite(grid, {}, {batch_key::borderWidth}, values, now).after.empty()) << "no selection";
}

TEST(BatchEditRules, SeedingTakesTheTilesLookOrNothingButANoun)
{
    const TileEntity tile = ownLookTile(QStringLiteral("a"), 2);
    const TileBatchValues seeded = TileBatchValues::seededFrom(&tile);
    EXPECT_EQ(seeded.shape, TileShape::circle);
    EXPECT_EQ(seeded.category, WordCategory::verb);
    // Column 2 gives the tile a border width of 1.0 + 2 = 3.0.
    EXPECT_EQ(seeded.borderWidth, 3.0);
    EXPECT_EQ(seeded.displayMode, TileDisplayMode::wordOnly);
    // With no tile to seed from, the category still needs a value and falls back to noun, while
    // the optional fields stay unset.
    const TileBatchValues none = TileBatchValues::seededFrom(nullptr);
    EXPECT_EQ(none.category, WordCategory::noun);
    EXPECT_FALSE(none.shape || none.backgroundColor || none.textColor || none.borderWidth || none.textScale ||
                 none.displayMode);
}

// Runs the editor model and the batch panel without a screen over the fixture's store. A test
// calls open(), opens the panel in the model, emits signals from the panel's form as the user's
// picks, then saves or cancels and compares the store with the originals kept here.
class BoardEditBatchTest : public test::BoardSettingsFixture {
protected:
    ~BoardEditBatchTest() override
    {
        // The panel was built on a raw pointer to the model, so it has to go first.
        delete panel;
        panel = nullptr;
        model.reset();
        test::processPendingEvents();
    }

    // A board with `count` tiles of their own look in one row; the editor and its panel open
    // once they have arrived. Each call starts afresh on a board of its own.
    void open(int count, const QString &boardId = QStringLiteral("b1"))
    {
        // Same order as in the destructor, panel before model, since a test may call open()
        // several times.
        delete panel;
        model.reset();
        original.clear();
        id = boardId;
        add(test::namedBoard(id, QStringLiteral("Board"), {.gridColumns = 6, .gridRows = 2}));
        for (int i = 0; i < count; ++i) {
            const TileEntity tile = ownLookTile(id + QStringLiteral("-t%1").arg(i), i, id);
            original.push_back(tile);
            test::runWithin(container.read(tileRepositoryProvider)->createTile(tile));
        }
        // Cleared before the ASSERT below, which can return early; the destructor would otherwise
        // delete the old panel a second time.
        panel = nullptr;
        model = std::make_unique<BoardEditScreenModel>(container, BoardEditScreenArguments{id, std::nullopt});
        // The model loads the tiles asynchronously. Opening the panel before they arrive would
        // leave no grid tile to seed from.
        ASSERT_TRUE(test::waitUntil([&] { return model->tiles().size() == std::size_t(count); }));
        // There is no grid here to report a selection, so the test tells the model itself that
        // multi-select is on and how many tiles it covers.
        model->onMultiSelectChanged(true);
        model->onSelectionCountChanged(count);
        panel = new BatchEditPanel(model.get());
    }
    std::vector<QString> allIds() const
    {
        std::vector<QString> ids;
        for (const TileEntity &tile : original)
            ids.push_back(tile.id);
        return ids;
    }
    // Reads from the repository, not from the model, so a change that exists only in the preview
    // does not count as stored.
    TileEntity storedTile(const QString &id)
    {
        const TileEntityPtr tile = test::valueWithin(container.read(tileRepositoryProvider)->getTileById(id));
        EXPECT_NE(tile, nullptr) << id.toStdString();
        // A missing tile has already failed the expectation above; the empty tile lets the
        // comparison go on without a null dereference.
        return tile ? *tile : TileEntity{};
    }
    // Each stored tile compared with its original, only the look's fields.
    void expectStored(const std::function<void(TileEntity &)> &change)
    {
        // The expected tile is the original with the change applied, so a look field that the
        // change leaves alone must still hold its first value. updatedAt is left out because a
        // save sets it anew.
        for (const TileEntity &before : original) {
            TileEntity expected = before;
            change(expected);
            const TileEntity stored = storedTile(before.id);
            EXPECT_EQ(stored.wordCategory, expected.wordCategory) << before.id.toStdString();
            EXPECT_EQ(stored.backgroundColor, expected.backgroundColor) << before.id.toStdString();
            EXPECT_EQ(stored.textColor, expected.textColor) << before.id.toStdString();
            EXPECT_EQ(stored.borderColor, expected.borderColor) << before.id.toStdString();
            EXPECT_EQ(stored.borderWidth, expected.borderWidth) << before.id.toStdString();
            EXPECT_EQ(stored.tileShape, expected.tileShape) << before.id.toStdString();
            EXPECT_EQ(stored.textScale, expected.textScale) << before.id.toStdString();
            EXPECT_EQ(stored.displayMode, expected.displayMode) << before.id.toStdString();
        }
    }
    bool saved()
    {
        // Saving finishes later than the call that starts it, so both signs are awaited: the panel
        // has closed and no save is still running. A failed save keeps the panel open and would
        // time out here.
        return test::waitUntil([&] { return !model->batchPanelOpen() && !model->batchSaving(); });
    }

    QString id;
    // The tiles as first stored, in column order; both the ids to select and the expected values
    // come from here.
    std::vector<TileEntity> original;
    std::unique_ptr<BoardEditScreenModel> model;
    BatchEditPanel *panel = nullptr;
};

TEST_F(BoardEditBatchTest, EachPickStoresOnlyItsKeysOnEverySelectedTileWithOneEntry)
{
    // pick plays the user's choice on the form, and expected makes the same change on a plain
    // tile, so that any further field a save touches shows as a difference.
    struct Case {
        const char *name;
        std::function<void(AppearancePanel &)> pick;
        std::function<void(TileEntity &)> expected;
    };
    const Case cases[] = {
        {"only the border width", [](AppearancePanel &form) { emit form.borderWidthChanged(4.0); },
         [](TileEntity &t) { t.borderWidth = 4.0; }},
        {"a gradient sets the category and drops the own background",
         [](AppearancePanel &form) { emit form.gradientSelected(WordCategory::adjective); },
         [](TileEntity &t) {
             // One pick changes two fields: a tile that kept its own background colour would still
             // hold it beside the new category.
             t.wordCategory = WordCategory::adjective;
             t.backgroundColor.reset();
         }},
        {"Default text colour clears it", [](AppearancePanel &form) { emit form.textColorChanged(std::nullopt); },
         [](TileEntity &t) { t.textColor.reset(); }},
        {"the background Default", [](AppearancePanel &form) { emit form.backgroundDefault(); },
         [](TileEntity &t) { t.backgroundColor.reset(); }},
        {"shape, then the board's display mode",
         [](AppearancePanel &form) {
             // Two picks before a single save: both must be stored, and still with one history
             // entry.
             emit form.shapeChanged(TileShape::square);
             emit form.displayModeChanged(std::nullopt);
         },
         [](TileEntity &t) {
             t.tileShape = TileShape::square;
             t.displayMode.reset();
         }},
    };
    int board = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new board for each case, b1 to b5, so entries(id) counts that case alone.
        open(3, QStringLiteral("b%1").arg(++board));
        model->openBatchEditPanel(allIds());
        c.pick(*panel->form());
        model->saveBatchEdit(allIds());
        ASSERT_TRUE(saved());
        expectStored(c.expected);
        // One entry for three tiles, so a single undo can take the whole batch back.
        EXPECT_EQ(entries(id), 1);
        EXPECT_FALSE(model->multiSelect()) << "Save ends multi-select";
        EXPECT_EQ(model->selectionCount(), 0);
    }
}

TEST_F(BoardEditBatchTest, FiveTilesSavedTogetherComeBackWithOneUndo)
{
    open(5);
    model->openBatchEditPanel(allIds());
    emit panel->form()->backgroundColorChanged(QStringLiteral("#ABCDEF"));
    emit panel->form()->textScaleChanged(2.5);
    model->saveBatchEdit(allIds());
    ASSERT_TRUE(saved());
    expectStored([](TileEntity &t) {
        t.backgroundColor = QStringLiteral("#ABCDEF");
        t.textScale = 2.5;
    });
    EXPECT_EQ(entries(id), 1);

    // One undo has to restore all five tiles, in both changed fields.
    ASSERT_TRUE(test::valueWithin(container.read(undoRedoServiceProvider)->undo(id)));
    // The empty change makes the expected tiles equal to the originals.
    expectStored([](TileEntity &) {});
}

TEST_F(BoardEditBatchTest, CancelAndASaveWithoutChangeStoreNothing)
{
    struct Case {
        const char *name;
        bool save;
        bool change;
        bool multiSelectAfter;
    };
    // Both ways close the panel and store nothing, but they differ afterwards: Cancel leaves the
    // tiles selected for another try, while Save ends the selection even when there was nothing to
    // write.
    const Case cases[] = {
        {"Cancel after changes keeps the selection", false, true, true},
        {"Save without change ends multi-select", true, false, false},
    };
    int board = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(2, QStringLiteral("c%1").arg(++board));
        model->openBatchEditPanel(allIds());
        if (c.change)
            emit panel->form()->shapeChanged(TileShape::square);
        // Checks the starting point of the case: a pick is recorded as a changed field at once,
        // before any save.
        EXPECT_EQ(model->batchChangedFields().isEmpty(), !c.change);
        if (c.save)
            model->saveBatchEdit(allIds());
        else
            model->cancelBatchEdit();
        // Gives a write that was wrongly queued the chance to run before the store is checked.
        test::processPendingEvents();
        EXPECT_FALSE(model->batchPanelOpen());
        EXPECT_TRUE(model->batchChangedFields().isEmpty()) << "the preview is gone";
        EXPECT_EQ(model->multiSelect(), c.multiSelectAfter);
        expectStored([](TileEntity &) {});
        EXPECT_EQ(entries(id), 0);
    }
}

TEST_F(BoardEditBatchTest, OpeningSeedsAfreshFromTheFirstSelectedGridTile)
{
    open(3);
    // Selection order differs from grid order: the grid's first selected tile seeds.
    model->openBatchEditPanel({original[2].id, original[1].id});
    // Tile 2 is named first, but tile 1 comes first on the grid, so the seed is its width of 2.0
    // and not 3.0.
    EXPECT_EQ(model->batchValues().borderWidth, original[1].borderWidth);
    emit panel->form()->borderWidthChanged(6.0);
    model->cancelBatchEdit();

    // A later opening forgets the earlier one's changes.
    model->openBatchEditPanel({original[2].id});
    // The border width of 6.0 picked before the cancel must survive neither as a changed key nor
    // as a value; the seed is now tile 2's own 3.0.
    EXPECT_TRUE(model->batchChangedFields().isEmpty());
    EXPECT_EQ(model->batchValues().borderWidth, original[2].borderWidth);
    // Neither the seed nor the earlier pick shows up in the form's own inputs; the model holds
    // both.
    EXPECT_EQ(panel->form()->inputs().borderWidth, std::nullopt) << "the panel shows what it is given";
    model->cancelBatchEdit();
}

TEST_F(BoardEditBatchTest, AFailedSaveStoresNothingAndKeepsThePanelOpen)
{
    open(3);
    // Called after open(), so the board and its tiles are stored before history writes begin to
    // fail.
    failHistoryWrites();
    QSignalSpy failed(model.get(), &BoardEditScreenModel::changeNotSaved);
    model->openBatchEditPanel(allIds());
    emit panel->form()->borderColorChanged(QStringLiteral("#00FF00"));
    model->saveBatchEdit(allIds());
    // The signal is the only end to wait for: after a failure the panel stays open, so saved()
    // would never come true.
    ASSERT_TRUE(test::waitUntil([&] { return failed.size() == 1; }));
    EXPECT_TRUE(model->batchPanelOpen());
    EXPECT_TRUE(model->multiSelect());
    EXPECT_TRUE(model->batchChangedFields().contains(batch_key::borderColor)) << "the change can be saved again";
    // The tiles must be unchanged although only the history write failed: tiles and entry are
    // stored together or not at all.
    expectStored([](TileEntity &) {});
    EXPECT_EQ(entries(id), 0);
}

} // namespace
} // namespace kivoru
