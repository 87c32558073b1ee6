/*
 * Drives the board settings form through its own widgets and checks the outcome in the stored
 * board, in what the rows show, and in the undo entries and reported events. A typical test stores
 * a board, opens the form on it, then emits a slider or field signal or clicks a button. Writes
 * land later than the signal, so a test waits for the stored board before it reads labels and
 * switches. Form and checks share the fixture's container, which is how a change made by one is
 * seen by the other.
 */
#include "presentation/board_settings/board_settings_form.h"

#include "board_settings_fixture.h"
#include "data/providers/service_providers.h"
#include "domain/services/undo_redo_service.h"
#include "presentation/board_settings/default_board_section.h"
#include "presentation/widgets/app_toast.h"
#include "presentation/widgets/background_color_picker.h"
#include "presentation/widgets/board_name_field.h"
#include "presentation/widgets/live_sliders.h"
#include "presentation/widgets/segmented_choice.h"
#include "presentation/widgets/settings_row.h"
#include "presentation/widgets/toggle_switch.h"

#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using test::runWithin;
using test::valueWithin;
using test::waitUntil;

class BoardSettingsFormTest : public test::BoardSettingsFixture {
protected:
    const QString id = QStringLiteral("b1");

    // Stores the board before opening the form, because the form is opened by id alone. The
    // changes are laid over a plain named board, so a test lists just the fields it cares about.
    // Callers assert that the result is not null before using it.
    BoardSettingsForm *formOf(BoardEntityChanges changes)
    {
        add(test::namedBoard(id, QStringLiteral("Food"), changes));
        return openForm(id);
    }
    // Blocks until the undo service answers and passes its result on. Tests still wait for the
    // board afterwards, since they check the restored values and not just the answer.
    bool undo() { return valueWithin(container.read(undoRedoServiceProvider)->undo(id)); }
};

TEST_F(BoardSettingsFormTest, ColumnChangesCarryTheVisibleColumnsAndTheirLabels)
{
    BoardSettingsForm *form = formOf({.gridColumns = 8, .visibleColumns = 6});
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->columnsRow()->label()->text(), QStringLiteral("Number of columns: 8"));
    EXPECT_EQ(form->visibleColumnsRow()->label()->text(), QStringLiteral("Visible columns: 6"));

    // Emitting the signal stands in for moving the slider. Four columns cannot hold six visible
    // ones, so the same change lowers visibleColumns from 6 to 4; with 4 of 4 shown, the label
    // adds that nothing scrolls.
    emit form->columnsSlider()->changed(4);
    ASSERT_TRUE(waitForBoard(id, [](const BoardEntity &b) { return b.gridColumns == 4; }));
    EXPECT_EQ(shown(id)->visibleColumns, 4);
    EXPECT_EQ(form->visibleColumnsRow()->label()->text(), QStringLiteral("Visible columns: 4 (no scrolling)"));
    EXPECT_EQ(form->visibleColumnsSlider()->value(), 4);

    // Growing back to 8 does not bring back the earlier 6. The visible count stays at 4, which is
    // now less than the columns, so the label loses its suffix.
    emit form->columnsSlider()->changed(8);
    ASSERT_TRUE(waitForBoard(id, [](const BoardEntity &b) { return b.gridColumns == 8; }));
    EXPECT_EQ(shown(id)->visibleColumns, 4);
    EXPECT_EQ(form->visibleColumnsRow()->label()->text(), QStringLiteral("Visible columns: 4"));
    EXPECT_EQ(form->columnsRow()->label()->text(), QStringLiteral("Number of columns: 8"));
    EXPECT_TRUE(form->visibleColumnsRow()->resetButton()->isEnabled());
    // Two slider moves make two entries: the lowered visible count travels inside the column
    // change and gets no entry of its own.
    EXPECT_EQ(entries(id), 2);
    // The report follows the store.
    EXPECT_TRUE(waitUntil([&] { return captured(QStringLiteral("board_settings_changed")) == 2u; }));

    // Two columns leave no visible-columns row.
    emit form->columnsSlider()->changed(2);
    ASSERT_TRUE(waitForBoard(id, [](const BoardEntity &b) { return b.gridColumns == 2; }));
    EXPECT_FALSE(form->visibleColumnsRow()->isVisible());
}

TEST_F(BoardSettingsFormTest, AScaleBeyondTheSliderShowsItsStoredValue)
{
    BoardSettingsForm *form = formOf({.defaultTextScale = 7.5});
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->textScaleRow()->label()->text(), QStringLiteral("Text size: 7.5×"));
    // The thumb is held at the slider's end, 5.0, while the label keeps the stored 7.5, so the
    // clamp does not hide the real value.
    EXPECT_DOUBLE_EQ(form->textScaleSlider()->shownValue(), 5.0);
    EXPECT_TRUE(form->textScaleRow()->resetButton()->isEnabled());
    EXPECT_EQ(form->imageScaleRow()->label()->text(), QStringLiteral("Image size: 1.0×"));
    EXPECT_FALSE(form->imageScaleRow()->resetButton()->isEnabled());

    form->textScaleRow()->resetButton()->click();
    ASSERT_TRUE(waitForBoard(id, [](const BoardEntity &b) { return b.defaultTextScale == 1.0; }));
    EXPECT_EQ(form->textScaleRow()->label()->text(), QStringLiteral("Text size: 1.0×"));
    EXPECT_FALSE(form->textScaleRow()->resetButton()->isEnabled());
}

TEST_F(BoardSettingsFormTest, ALowerCaseColourIsSelectedAndARetapWritesAgain)
{
    BoardSettingsForm *form = formOf({.backgroundColor = QStringLiteral("#e8f5e9")});
    ASSERT_NE(form, nullptr);
    // The board stores the colour in lower case and the swatch carries it in upper case, so
    // selection has to ignore case.
    const std::vector<BackgroundSwatchButton *> &swatches = form->colorPicker()->swatches();
    // Index 8 depends on the order of the palette; the assertion on the colour text stops the test
    // if that order changes.
    BackgroundSwatchButton *lightGreen = swatches.at(8);
    ASSERT_EQ(lightGreen->colorText(), QStringLiteral("#E8F5E9"));
    EXPECT_TRUE(lightGreen->isSelected());
    EXPECT_EQ(std::count_if(swatches.begin(), swatches.end(), [](auto *s) { return s->isSelected(); }), 1);

    // Tapping the swatch that is already selected still writes, and replaces the stored text with
    // the swatch's own spelling.
    lightGreen->click();
    ASSERT_TRUE(waitForBoard(id, [](const BoardEntity &b) { return b.backgroundColor == u"#E8F5E9"; }));
    ASSERT_TRUE(waitUntil([&] { return entries(id) == 1; }));
    // The stored colour now equals the swatch's, so the board cannot reveal this second write. The
    // history going from 1 to 2 entries does.
    lightGreen->click();
    ASSERT_TRUE(waitUntil([&] { return entries(id) == 2; }));
    // The report follows the store.
    EXPECT_TRUE(waitUntil([&] { return captured(QStringLiteral("board_settings_changed")) == 2u; }));
}

TEST_F(BoardSettingsFormTest, ProtectedBoardsShowEveryRowButNoTranslation)
{
    // The name serves as board id, board name and failure label, so it must differ between cases;
    // each case then works on a board of its own.
    struct Case {
        const char *name;
        BoardEntityChanges changes;
        bool translation;
    };
    // Each protected case sets a single field, which shows that the lock, the description or the
    // role is enough by itself to take the translation away. The managed role keeps it, as a board
    // without a role does.
    const std::vector<Case> cases{
        {"own", {}, true},
        {"managed", {.remoteRole = QStringLiteral("managed")}, true},
        {"locked", {.isLocked = true}, false},
        {"pack", {.description = QStringLiteral("kivoru_pack")}, false},
        {"builtin", {.remoteRole = QStringLiteral("builtin")}, false},
        {"received", {.remoteRole = QStringLiteral("received")}, false},
        {"inspect", {.remoteRole = QStringLiteral("inspect")}, false},
    };
    for (const Case &c : cases) {
        const QString board = QString::fromLatin1(c.name);
        add(test::namedBoard(board, board, c.changes));
        BoardSettingsForm *form = openForm(board);
        ASSERT_NE(form, nullptr) << c.name;
        EXPECT_EQ(form->translationSlot()->isVisible(), c.translation) << c.name;
        // Qt reports a widget as visible only while its ancestors are visible too, so this also
        // needs the window and the page to be on show.
        for (QWidget *row : std::initializer_list<QWidget *>{
                 form->nameField(), form->columnsRow(), form->rowsRow(), form->visibleColumnsRow(),
                 form->textScaleRow(), form->imageScaleRow(), form->colorPicker(), form->keepBackgroundRow(),
                 form->showReadingLineRow(), form->readingLinePositionRow(), form->tileDisplayRow(),
                 form->readingLineDisplayRow(), form->openingBoardSection()})
            EXPECT_TRUE(row->isVisible() && row->isEnabled()) << c.name << ' ' << row->metaObject()->className();
        // The settings stay editable.
        form->readingLinePositionChoice()->segment(1)->click();
        ASSERT_TRUE(waitForBoard(board, [](const BoardEntity &b) {
            return b.readingLinePosition == ReadingLinePosition::bottom;
        })) << c.name;
        // Climbs from the form to the panel around it and deletes that, so the next case does not
        // start with this one still open. The loop has to end right after the delete, because the
        // widget it stands on is gone.
        for (QWidget *w = form; w; w = w->parentWidget())
            if (auto *panel = qobject_cast<BoardSettingsPanel *>(w)) {
                delete panel;
                break;
            }
    }
}

TEST_F(BoardSettingsFormTest, NamesAreTrimmedAndBlankNamesWriteNothing)
{
    BoardSettingsForm *form = formOf({});
    ASSERT_NE(form, nullptr);
    // Both names are sent before any wait. A blank name that was written would leave an entry too,
    // so the single entry below belongs to Snacks.
    emit form->nameField()->saved(QStringLiteral("   "));
    emit form->nameField()->saved(QStringLiteral("  Snacks "));
    ASSERT_TRUE(waitForBoard(id, [](const BoardEntity &b) { return b.name == u"Snacks"; }));
    EXPECT_EQ(entries(id), 1);
    EXPECT_EQ(form->nameField()->text(), QStringLiteral("Snacks"));
}

TEST_F(BoardSettingsFormTest, QuickChangesAreAllStoredAndUndoneOneByOne)
{
    BoardSettingsForm *form = formOf({.gridColumns = 5, .gridRows = 4});
    ASSERT_NE(form, nullptr);
    // Fired without waiting for one another.
    emit form->nameField()->saved(QStringLiteral("Snacks"));
    emit form->columnsSlider()->changed(7);
    form->showReadingLineSwitch()->click();
    // The three values are tested together on one board: a write built on an outdated copy would
    // put another field back, and the condition would not hold.
    ASSERT_TRUE(waitForBoard(
        id, [](const BoardEntity &b) { return b.name == u"Snacks" && b.gridColumns == 7 && !b.showReadingLine; }));
    ASSERT_TRUE(waitUntil([&] { return entries(id) == 3; }));

    // Undo goes from newest to oldest: the reading line returns, then the columns go from 7 to 5,
    // then the name becomes Food. After the first two steps an older change is checked to still
    // stand, so an undo must not restore the whole earlier board.
    ASSERT_TRUE(undo());
    ASSERT_TRUE(waitForBoard(id, [](const BoardEntity &b) { return b.showReadingLine; }));
    EXPECT_EQ(shown(id)->gridColumns, 7);
    ASSERT_TRUE(undo());
    ASSERT_TRUE(waitForBoard(id, [](const BoardEntity &b) { return b.gridColumns == 5; }));
    EXPECT_EQ(shown(id)->name, QStringLiteral("Snacks"));
    ASSERT_TRUE(undo());
    ASSERT_TRUE(waitForBoard(id, [](const BoardEntity &b) { return b.name == u"Food"; }));
    // The name changed by the undo replaces the field's text.
    EXPECT_EQ(form->nameField()->text(), QStringLiteral("Food"));
    EXPECT_TRUE(form->showReadingLineSwitch()->isChecked());
}

TEST_F(BoardSettingsFormTest, AFailedChangeShowsTheStoredValueAndSaysSo)
{
    BoardSettingsForm *form = formOf({});
    ASSERT_NE(form, nullptr);
    // Set after the form is open, so that opening succeeds and the click is what meets the
    // failure.
    failHistoryWrites();
    ToggleSwitch *keep = form->keepBackgroundSwitch();
    keep->click();
    // The toast marks the end of the failed attempt. Without this wait, the checks below could
    // pass simply because nothing had happened yet.
    ASSERT_TRUE(waitUntil([] { return !AppToast::active().isEmpty(); }));
    EXPECT_EQ(AppToast::active().front()->message(),
              QStringLiteral("The change could not be saved. Please try again."));
    EXPECT_FALSE(keep->isChecked());
    // The failure is in the history, yet the setting is not kept either: a change without its undo
    // entry must not remain.
    EXPECT_FALSE(stored(id)->keepBackgroundOnNavigation);
    EXPECT_EQ(captured(QStringLiteral("board_settings_changed")), 0u);
}

TEST_F(BoardSettingsFormTest, TheOpeningBoardSwitchMovesTheChoice)
{
    // Another board holds the choice at first, so switching on has to move it from a to b1. That
    // counts as one set and no clear.
    setOpeningBoard(QStringLiteral("a"));
    BoardSettingsForm *form = formOf({});
    ASSERT_NE(form, nullptr);
    ToggleSwitch *opening = form->openingBoardSection()->toggle();
    EXPECT_FALSE(opening->isChecked());

    opening->click();
    ASSERT_TRUE(waitUntil([&] { return container.read(defaultBoardIdProvider) == id; }));
    ASSERT_TRUE(waitUntil([&] { return captured(QStringLiteral("default_board_set")) == 1; }));
    EXPECT_EQ(captured(QStringLiteral("default_board_cleared")), 0u);
    EXPECT_TRUE(opening->isChecked());

    opening->click();
    // Switching off leaves no opening board at all; the earlier choice, a, does not come back.
    ASSERT_TRUE(waitUntil([&] { return !container.read(defaultBoardIdProvider).has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return captured(QStringLiteral("default_board_cleared")) == 1; }));
    EXPECT_FALSE(opening->isChecked());
    // The opening board is not a board setting: no history entry.
    EXPECT_EQ(entries(id), 0);
}

} // namespace
} // namespace kivoru
