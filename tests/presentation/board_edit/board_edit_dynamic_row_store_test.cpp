// The dynamic row's switch and colour as the editor model stores them in a real store, with
// their history entries and analytics.
#include "presentation/board_edit/board_edit_screen_model.h"

#include "presentation/board/dynamic_row_notifier.h"
#include "presentation/board_settings/board_settings_fixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kivoru {
namespace {

// Drives the editor model directly and looks at four places for the result: the stored board, the
// dynamic row's state, the history entries and the analytics calls. open() must come first,
// because the tests use the model it creates.
class BoardEditRowStoreTest : public test::BoardSettingsFixture {
protected:
    ~BoardEditRowStoreTest() override
    {
        // The model goes before the fixture's container, and the event round lets work it left
        // queued finish.
        model.reset();
        test::processPendingEvents();
    }

    // Stores the board and opens the editor on it once its record has arrived.
    BoardEditScreenModel &open(const QString &id, const BoardEntityChanges &changes = {})
    {
        add(test::namedBoard(id, QStringLiteral("Board ") + id, changes));
        model = std::make_unique<BoardEditScreenModel>(container, BoardEditScreenArguments{id, std::nullopt});
        // The switch and the colour are changed relative to the current record, so a test must not
        // act before it has arrived.
        EXPECT_TRUE(test::waitUntil([this] { return model->board() != nullptr; }));
        return *model;
    }

    // Reads the state anew on each call, so it can be polled inside waitUntil().
    DynamicRowState row() { return container.read(dynamicRowProvider); }

    std::vector<bool> toggledValues() const
    {
        // Collects the "enabled" property of the captured toggle events in the order they were
        // sent, so a test can check values and sequence together.
        std::vector<bool> values;
        for (const test::FakeAnalyticsClient::Call &call : analytics->calls)
            if (call.kind == test::FakeAnalyticsClient::Kind::capture && call.name == "dynamic_row_toggled")
                for (const auto &[key, value] : call.properties)
                    if (key == QStringLiteral("enabled"))
                        values.push_back(std::get<bool>(value));
        return values;
    }

    std::unique_ptr<BoardEditScreenModel> model;
};

TEST_F(BoardEditRowStoreTest, TheSwitchIsStoredWithOneEntryEachAndHidesTheRowWithoutLosingItsTiles)
{
    open(QStringLiteral("b1"));
    const auto band =
        std::vector<TileEntityPtr>{std::make_shared<const TileEntity>(TileEntity{.id = QStringLiteral("d1"),
                                                                                 .boardId = QStringLiteral("b1"),
                                                                                 .wordHebrew = QStringLiteral("כלב"),
                                                                                 .isDynamicRow = true})};
    container.read(dynamicRowProvider.notifier())->setTiles(band, 5);
    // Having tiles does not show the row; the switch is still off at this point.
    ASSERT_FALSE(row().visible);

    // The switch starts off, so three toggles give on, off, on.
    const bool expected[] = {true, false, true};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const bool on = expected[i];
        model->toggleDynamicRow();
        // Waits for the stored record and then for the row's state, so the next toggle starts from
        // the value just stored and not from an older one.
        ASSERT_TRUE(
            waitForBoard(QStringLiteral("b1"), [on](const BoardEntity &b) { return b.dynamicRowEnabled == on; }));
        ASSERT_TRUE(test::waitUntil([&] { return row().visible == on; }));
        EXPECT_EQ(entries(QStringLiteral("b1")), i + 1);
        // The tile is still there in the middle round, when the row is hidden, so switching on
        // again needs no new tiles.
        EXPECT_EQ(row().tiles.size(), 1u);
        EXPECT_EQ(row().tiles.front()->id, QStringLiteral("d1"));
    }
    // Analytics may arrive after the board is stored, so the three events are awaited before their
    // values are compared.
    ASSERT_TRUE(test::waitUntil([this] { return toggledValues().size() == 3; }));
    EXPECT_EQ(toggledValues(), (std::vector<bool>{true, false, true}));

    // One undo gives back the switch as it was before the last change.
    ASSERT_TRUE(test::valueWithin(container.read(undoRedoServiceProvider)->undo(QStringLiteral("b1"))));
    // The last toggle went from off to on, so undoing it gives off.
    EXPECT_TRUE(waitForBoard(QStringLiteral("b1"), [](const BoardEntity &b) { return !b.dynamicRowEnabled; }));
}

TEST_F(BoardEditRowStoreTest, TheColourIsStoredOnlyWhenItDiffers)
{
    struct Case {
        const char *name;
        std::optional<QString> current;
        QString chosen;
        bool stores;
    };
    // The colours are compared as text: "#ffcdd2" names the same colour as "#FFCDD2" but counts as
    // different and is stored.
    const Case cases[] = {
        {"from none", std::nullopt, "#FFCDD2", true},
        {"to another colour", QString("#FFCDD2"), "#C8E6C9", true},
        {"the same colour", QString("#FFCDD2"), "#FFCDD2", false},
        {"the same colour in other letters", QString("#FFCDD2"), "#ffcdd2", true},
    };
    int board = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("c%1").arg(++board);
        open(id, {.dynamicRowColor = c.current});
        // The cases share one analytics client, so earlier calls are dropped before this case is
        // counted.
        analytics->calls.clear();

        // An equal colour must add nothing, but nothing happening cannot be awaited; the second
        // call gives the test an event to wait for.
        model->setDynamicRowColor(c.chosen);
        // A second, different colour goes to the write queue behind whatever the first stored.
        model->setDynamicRowColor(QStringLiteral("#BBDEFB"));
        ASSERT_TRUE(waitForBoard(id, [](const BoardEntity &b) { return b.dynamicRowColor == "#BBDEFB"; }));
        // Once the second colour is stored, the first write ahead of it in the queue is done too:
        // two entries if it stored, otherwise only the second colour's one.
        EXPECT_EQ(entries(id), c.stores ? 2 : 1);
        if (c.stores) {
            ASSERT_TRUE(test::valueWithin(container.read(undoRedoServiceProvider)->undo(id)));
            // Undoing the second change must return to the chosen colour in its exact spelling,
            // which shows that the first was stored on its own.
            EXPECT_TRUE(waitForBoard(id, [&](const BoardEntity &b) { return b.dynamicRowColor == c.chosen; }));
        }
        EXPECT_EQ(captured(QStringLiteral("dynamic_row_toggled")), 0u);
        EXPECT_EQ(captured(QStringLiteral("board_settings_changed")), 0u);
    }
}

TEST_F(BoardEditRowStoreTest, AFailedStoreSaysTheChangeWasNotSavedAndChangesNothingElse)
{
    open(QStringLiteral("b1"), {.dynamicRowColor = QStringLiteral("#FFCDD2")});
    // Starts the row hidden, so a row shown by the failed toggle would be noticed.
    container.read(dynamicRowProvider.notifier())->hide();
    // Comes after open(), because the board itself still has to be stored.
    failHistoryWrites();
    QSignalSpy notSaved(model.get(), &BoardEditScreenModel::changeNotSaved);

    model->toggleDynamicRow();
    // The first failure is awaited before the second change is made, so that each of the two is
    // seen to report its own.
    ASSERT_TRUE(test::waitUntil([&] { return notSaved.count() == 1; }));
    model->setDynamicRowColor(QStringLiteral("#C8E6C9"));
    ASSERT_TRUE(test::waitUntil([&] { return notSaved.count() == 2; }));

    const BoardEntityPtr board = stored(QStringLiteral("b1"));
    // The board keeps its old values although it was the history write that failed: a change
    // without its entry must not stay in the store.
    EXPECT_FALSE(board->dynamicRowEnabled);
    EXPECT_EQ(board->dynamicRowColor, QStringLiteral("#FFCDD2"));
    EXPECT_FALSE(row().visible);
    EXPECT_EQ(entries(QStringLiteral("b1")), 0);
    // The toggle event belongs to a stored change, so a failed one must not be reported.
    EXPECT_EQ(captured(QStringLiteral("dynamic_row_toggled")), 0u);
}

} // namespace
} // namespace kivoru
