// The editor's dynamic-row band: its views and their order, the topic prompt, the end of a
// generation, its strip, the band drag, the menu and the colour dialog, and the grid around it.
#include "presentation/board_edit/dynamic_row_band.h"

#include "core/l10n/app_localizations.h"
#include "presentation/board_edit/edit_tile_grid.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/grid_tiles.h"
#include "presentation/widgets/tile_palettes.h"
#include "support/event_loop.h"
#include "support/manual_ui_clock.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::gridTile;
using test::ManualUiClock;
using test::processPendingEvents;

// Runs each stored colour through both palettes. In the normal one, a missing, empty or unreadable
// colour falls back to a translucent green, while a valid one is used fully opaque: "#A5D6A7"
// gains the alpha FF. In high contrast all four rows must give the same panel.
TEST(DynamicRowBandPanel, HighContrastIsDarkGreyWithADividerBorderWhateverTheColour)
{
    const std::optional<QString> none;
    struct Case {
        std::optional<QString> hex;
        Argb normalFill;
    };
    const Case cases[] = {
        {none, 0x307CB67C},
        {QString(), 0x307CB67C},
        {QStringLiteral("not a colour"), 0x307CB67C},
        {QStringLiteral("#A5D6A7"), 0xFFA5D6A7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hex.value_or(QStringLiteral("<none>")).toStdString());
        // The border fields left out here take their defaults, so the comparison also fails if the
        // normal panel gains a border of its own.
        EXPECT_EQ(dynamicRowBandPanel(c.hex, kLightPalette), (DynamicRowBandPanel{.fill = c.normalFill}));
        const AppPalette dark = kHighContrastPalette;
        EXPECT_EQ(dynamicRowBandPanel(c.hex, dark),
                  (DynamicRowBandPanel{.fill = 0xFF2A2A2A, .border = dark.divider, .borderWidth = 1.5}));
    }
}

// The rows set flags that compete: with all three on the result is generating, and with only
// generating off it is prompting. Tiles decide between empty and populated only when both other
// flags are off.
TEST(DynamicRowBandState, GeneratingBeatsPromptingBeatsTheTiles)
{
    struct Case {
        bool generating, prompting, hasTiles;
        DynamicRowBandState expected;
    };
    const Case cases[] = {
        {true, true, true, DynamicRowBandState::generating}, {true, false, false, DynamicRowBandState::generating},
        {false, true, true, DynamicRowBandState::prompting}, {false, true, false, DynamicRowBandState::prompting},
        {false, false, false, DynamicRowBandState::empty},   {false, false, true, DynamicRowBandState::populated},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dynamicRowBandStateFor(c.generating, c.prompting, c.hasTiles), c.expected)
            << c.generating << c.prompting << c.hasTiles;
}

TEST(DynamicRowBandSlotsMath, SlotsStartAtTheStartEdgeAndOnlyFreeColumnsGetPlusCells)
{
    // 4 columns 100 wide, 10 apart, in a band 430 wide.
    EXPECT_EQ(dynamicRowBandSlot(0, 430, 100, 80, 10, 10, false), QRectF(0, 10, 100, 80));
    // Right to left the slot is measured back from the band's right edge: 430 - 100 = 330 for
    // column 0, and 430 - 2 * 110 - 100 = 110 for column 2.
    EXPECT_EQ(dynamicRowBandSlot(0, 430, 100, 80, 10, 10, true), QRectF(330, 10, 100, 80));
    EXPECT_EQ(dynamicRowBandSlot(2, 430, 100, 80, 10, 10, true), QRectF(110, 10, 100, 80));
    const std::vector<TileEntityPtr> tiles = {gridTile("a", "a", {0, 0}), gridTile("b", "b", {2, 0})};
    // Tiles occupy columns 0 and 2 of four, which leaves 1 and 3; the result is in ascending
    // order. With no tiles, every column is free.
    EXPECT_EQ(freeDynamicRowBandSlots(tiles, 4), (std::vector<int>{1, 3}));
    EXPECT_EQ(freeDynamicRowBandSlots({}, 3), (std::vector<int>{0, 1, 2}));
    // Four cells and three gaps make 4 * 100 + 3 * 10 = 430, and the pinned band adds 52 to that.
    EXPECT_DOUBLE_EQ(pinnedDynamicRowBandWidth(4, 100, 10), 430 + 52);
}

TEST(TileBackgroundColors, TheNamesAreLocalisedAndUnknownKeysComeBack)
{
    // Size and positions are pinned because the colour dialog's swatches are addressed by index:
    // entry 17 is the one marked for "#A5D6A7" further down.
    ASSERT_EQ(tileBackgroundColors.size(), 25u);
    EXPECT_STREQ(tileBackgroundColors[1].key, "grayishWhite");
    EXPECT_EQ(tileBackgroundColors[17].color(), 0xFFA5D6A7);
    EXPECT_STREQ(tileBackgroundColors[24].hex, "#BCAAA4");
    QWidget english;
    setLocalizationScope(&english, QLocale(QLocale::English));
    QWidget hebrew;
    setLocalizationScope(&hebrew, QLocale(QLocale::Hebrew, QLocale::Israel));
    // The Hebrew names are taken from the localisations instead of being spelled out, so a changed
    // translation does not break the test. The two rows also cover both families of strings,
    // tileColor and bgColor.
    const AppLocalizations &he = l10nFor(AppLanguage::he);
    struct Case {
        const QWidget *context;
        QString key;
        QString expected;
    };
    // The last three rows expect the key back exactly as it was given. That fallback is also why
    // the loop at the end compares each name with its key: an equal result would mean that no name
    // was found.
    const Case cases[] = {
        {&english, QStringLiteral("gray"), QStringLiteral("Gray")},
        {&english, QStringLiteral("lightYellow"), QStringLiteral("Light yellow")},
        {&english, QStringLiteral("bluishGray"), QStringLiteral("Bluish gray")},
        {&hebrew, QStringLiteral("beige"), he.tileColorBeige()},
        {&hebrew, QStringLiteral("lightCyan"), he.bgColorLightCyan()},
        {&english, QStringLiteral("Gray"), QStringLiteral("Gray")},
        {&english, QStringLiteral("GREEN"), QStringLiteral("GREEN")},
        {&english, QStringLiteral("teal"), QStringLiteral("teal")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(colorDisplayName(c.context, c.key), c.expected) << c.key.toStdString();
    // Every key of the palette has a name of its own.
    for (const PaletteColor &color : tileBackgroundColors)
        EXPECT_NE(colorDisplayName(&english, QLatin1String(color.key)), QLatin1String(color.key)) << color.key;
}

// Tests a band widget on its own, without a grid. Its signals are recorded in the members below,
// so a test acts on the band and then compares what was asked for, including that nothing was.
class DynamicRowBandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(600, 200);
        setLocalizationScope(&window, QLocale(QLocale::English));
        band = new DynamicRowBandWidget(&window);
        // The width fits four cells of 100 and three gaps of 10 exactly; the height fits the 80 px
        // strip with 10 above and 10 below. Slot positions in the tests rely on these sizes.
        band->setGeometry(0, 0, 430, 100);
        QObject::connect(band, &DynamicRowBandWidget::generateRequested,
                         [this](const QString &prompt) { generated.push_back(prompt); });
        QObject::connect(band, &DynamicRowBandWidget::clearRequested, [this] { ++cleared; });
        QObject::connect(band, &DynamicRowBandWidget::colorChosen,
                         [this](const QString &hex) { colours.push_back(hex); });
        QObject::connect(band, &DynamicRowBandWidget::createTileRequested,
                         [this](int column) { createdAt.push_back(column); });
        // Keeps the id and not the tile, so that expectations compare plain strings.
        QObject::connect(band, &DynamicRowBandWidget::editTileRequested,
                         [this](const TileEntityPtr &tile) { editedIds.push_back(tile->id); });
        QObject::connect(band, &DynamicRowBandWidget::reorderRequested,
                         [this](const TileEntityPtr &tile, int column) { reordered.emplace_back(tile->id, column); });
        window.show();
    }

    // 4 columns 100 wide, 10 apart, strip 80 high 10 below the top.
    static DynamicRowBandInputs inputs(std::vector<TileEntityPtr> tiles, bool enabled = true, bool rtl = false)
    {
        // Generation, progress and colour are left at their defaults. A test that needs them
        // changes the returned value before passing it to setInputs.
        return {.tiles = std::move(tiles),
                .columns = 4,
                .cellWidth = 100,
                .cellHeight = 80,
                .gap = 10,
                .isRtl = rtl,
                .topInset = 10,
                .enabled = enabled};
    }
    // Leaves slots 1 and 3 of the four free, so one set of tiles serves both the tile and the
    // plus-cell checks.
    static std::vector<TileEntityPtr> tilesAt02()
    {
        return {gridTile("first", "apple", {0, 0}), gridTile("third", "ball", {2, 0})};
    }

    // Several rounds, because handling one event can queue another, as with layout and deferred
    // deletion.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            processPendingEvents();
    }
    // The prompt opens from the empty view of an enabled band, so the inputs are reset to that
    // first. A failed ASSERT here returns from this helper only and does not stop the calling
    // test.
    void openPrompt()
    {
        band->setInputs(inputs({}));
        band->tapEmpty();
        ASSERT_TRUE(band->prompting());
    }

    // The manual clock is declared first so that it outlives the window and the band inside it.
    ManualUiClock clock;
    QWidget window;
    DynamicRowBandWidget *band = nullptr;
    std::vector<QString> generated;
    int cleared = 0;
    std::vector<QString> colours;
    std::vector<int> createdAt;
    std::vector<QString> editedIds;
    std::vector<std::pair<QString, int>> reordered;
};

TEST_F(DynamicRowBandTest, APromptIsSentTrimmedOnlyWhenNotBlankAndStaysOpen)
{
    openPrompt();
    EXPECT_TRUE(band->promptEntry()->isVisible());
    EXPECT_EQ(band->promptEntry()->placeholderText(), "What shall we talk about today? Type a topic...");
    struct Case {
        QString typed;
        bool byButton;
        std::vector<QString> expected;
    };
    // Blank text is tried once by the button and once by Return, and so is a real topic, so both
    // routes must trim and both must refuse blanks.
    const Case cases[] = {
        {QStringLiteral("   "), true, {}},
        {QStringLiteral("\t  "), false, {}},
        {QStringLiteral("  animals at the zoo "), true, {QStringLiteral("animals at the zoo")}},
        {QStringLiteral("breakfast"), false, {QStringLiteral("breakfast")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Emptied for each row, so the comparison sees only what this row sent.
        generated.clear();
        band->promptEntry()->setText(c.typed);
        if (c.byButton)
            QTest::mouseClick(band->generateButton(), Qt::LeftButton);
        else
            QTest::keyClick(band->promptEntry(), Qt::Key_Return);
        EXPECT_EQ(generated, c.expected);
        // Neither cleared nor closed.
        EXPECT_TRUE(band->prompting());
        // Compared with the text as typed, outer spaces included: trimming applies to the topic
        // that is sent, not to the entry.
        EXPECT_EQ(band->promptEntry()->text(), c.typed);
    }
    // Close leaves the prompt for the empty view.
    QTest::mouseClick(band->closeButton(), Qt::LeftButton);
    EXPECT_EQ(band->state(), DynamicRowBandState::empty);
}

// The band notices the end of a generation by comparing two setInputs calls, generating on and
// then off. Whether the second call brings tiles decides what happens to the prompt.
TEST_F(DynamicRowBandTest, AGenerationThatEndsWithTilesClosesThePromptElseKeepsTheTopic)
{
    struct Case {
        bool endsWithTiles;
        DynamicRowBandState after;
        QString textAfter;
    };
    const Case cases[] = {
        {true, DynamicRowBandState::populated, QString()},
        {false, DynamicRowBandState::prompting, QStringLiteral("farm animals")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.endsWithTiles ? "tiles" : "none");
        // The prompt is open before generation starts, so it is hidden behind the generating view
        // and not closed by it.
        openPrompt();
        band->promptEntry()->setText(QStringLiteral("farm animals"));
        DynamicRowBandInputs running = inputs({});
        running.generating = true;
        band->setInputs(running);
        EXPECT_EQ(band->state(), DynamicRowBandState::generating);
        EXPECT_EQ(band->generatingLabel()->text(), "Generating the row...");
        // A progress text replaces the general label while the run goes on; without one the label
        // falls back to the general sentence.
        running.progress = QStringLiteral("3 of 6");
        band->setInputs(running);
        EXPECT_EQ(band->generatingLabel()->text(), "3 of 6");
        // This call turns generating off. With tiles the prompt closes and its text is cleared;
        // without them the prompt returns with the topic still in it, ready for another try.
        band->setInputs(inputs(c.endsWithTiles ? tilesAt02() : std::vector<TileEntityPtr>{}));
        EXPECT_EQ(band->state(), c.after);
        EXPECT_EQ(band->promptEntry()->text(), c.textAfter);
        // A rebuild without a generation before it settles nothing again.
        band->setInputs(inputs({}));
        // The same empty inputs give different results: the prompt closed by the first case stays
        // closed, and the one kept by the second stays open.
        EXPECT_EQ(band->prompting(), !c.endsWithTiles);
        QTest::mouseClick(band->closeButton(), Qt::LeftButton);
    }
}

TEST_F(DynamicRowBandTest, PlusCellsStandOnlyOnFreeSlotsMeasuredFromTheStartEdge)
{
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        createdAt.clear();
        // The direction reaches the band through its inputs; the window's own layout direction is
        // not changed here.
        band->setInputs(inputs(tilesAt02(), true, rtl));
        settle();
        ASSERT_EQ(band->state(), DynamicRowBandState::populated);
        DynamicRowBandSlots *strip = band->slotView();
        // Slot 0 at the start edge.
        EXPECT_DOUBLE_EQ(rtl ? strip->slotRect(0).right() : strip->slotRect(0).left(), rtl ? 430.0 : 0.0);
        // Clicks the middle of all four slots, but only the free ones may answer. Columns count
        // from the start edge, so the recorded order is 1, 3 in both directions although the
        // clicks run from right to left in the second.
        for (int column = 0; column < 4; ++column)
            QTest::mouseClick(strip, Qt::LeftButton, {}, strip->slotRect(column).center().toPoint());
        EXPECT_EQ(createdAt, (std::vector<int>{1, 3}));
        // A tile's edit button asks to edit that tile.
        editedIds.clear();
        // The button's place within the slot depends on the direction, so the click position is
        // computed with the same flag as the inputs.
        const QRectF edit = DynamicRowBandSlots::editButtonRect(strip->slotRect(2), rtl);
        QTest::mouseClick(strip, Qt::LeftButton, {}, edit.center().toPoint());
        EXPECT_EQ(editedIds, (std::vector<QString>{QStringLiteral("third")}));
    }
}

TEST_F(DynamicRowBandTest, ADroppedTileIsReorderedToItsSlotAndTheHighlightStaysOnTheLastSlot)
{
    band->setInputs(inputs(tilesAt02()));
    settle();
    DynamicRowBandSlots *strip = band->slotView();
    // The pointer methods are called directly, so the length of the hold is set by the manual
    // clock alone.
    strip->pointerPress(strip->slotRect(0).center());
    // After 50 ms the tile has not been picked up; after 50 + 60 = 110 ms it has. The hold time
    // must lie between the two.
    clock.advance(50ms);
    EXPECT_FALSE(strip->draggingTileId());
    clock.advance(60ms);
    ASSERT_EQ(strip->draggingTileId(), QStringLiteral("first"));
    // Picking up a tile highlights no slot, not even its own; the first move does that.
    EXPECT_FALSE(strip->hoverColumn());
    // During the drag the handle and the edit buttons rest.
    EXPECT_FALSE(band->menuHandle()->isEnabled());
    EXPECT_FALSE(strip->editButtonsShown());
    strip->pointerMove(strip->slotRect(1).center());
    EXPECT_EQ(strip->hoverColumn(), 1);
    // The feedback is 1.05 times the tile, under the pointer where it was grabbed.
    ASSERT_TRUE(strip->dragFeedbackRect());
    // The tile is 100 wide, so its feedback is 100 * 1.05 = 105.
    EXPECT_NEAR(strip->dragFeedbackRect()->width(), 105, 1e-9);
    EXPECT_TRUE(strip->dragFeedbackRect()->contains(strip->slotRect(1).center()));
    // Off the band: the highlight stays on slot 1.
    strip->pointerMove(QPointF(200, 400));
    EXPECT_EQ(strip->hoverColumn(), 1);
    strip->pointerMove(strip->slotRect(3).center());
    EXPECT_EQ(strip->hoverColumn(), 3);
    strip->pointerRelease(strip->slotRect(3).center());
    // One request with the tile and its new column. The band only asks: the inputs, and so the
    // tiles, have not changed, which is why slot 0 still holds this tile below.
    EXPECT_EQ(reordered, (std::vector<std::pair<QString, int>>{{QStringLiteral("first"), 3}}));
    EXPECT_FALSE(strip->draggingTileId());
    EXPECT_FALSE(strip->hoverColumn());
    EXPECT_TRUE(band->menuHandle()->isEnabled());
    // Let go off every slot: nothing is reordered.
    strip->pointerPress(strip->slotRect(2).center());
    clock.advance(110ms);
    // The same point off the band as before, held until release. The count of reorder requests
    // must stay at the one made above.
    strip->pointerMove(QPointF(200, 400));
    strip->pointerRelease(QPointF(200, 400));
    EXPECT_EQ(reordered.size(), 1u);
    // A short press on a tile does nothing at all.
    strip->pointerPress(strip->slotRect(0).center());
    strip->pointerRelease(strip->slotRect(0).center());
    // Well past the hold time, so a pick-up timer that had survived the release would show as a
    // drag here.
    clock.advance(200ms);
    EXPECT_FALSE(strip->draggingTileId());
    EXPECT_TRUE(createdAt.empty());
    EXPECT_TRUE(editedIds.empty());
}

TEST_F(DynamicRowBandTest, ADisabledBandIgnoresEverythingButClose)
{
    // Empty: a tap does not open the prompt.
    band->setInputs(inputs({}, false));
    // Tries both the direct call and a real click, since either could open the prompt on its own.
    band->tapEmpty();
    QTest::mouseClick(band, Qt::LeftButton, {}, band->rect().center());
    EXPECT_EQ(band->state(), DynamicRowBandState::empty);

    // Prompting (opened while enabled): no generation, but Close works.
    openPrompt();
    band->promptEntry()->setText(QStringLiteral("topic"));
    // Disabling the band does not close an open prompt; the text and the view remain, and only
    // sending is blocked.
    band->setInputs(inputs({}, false));
    EXPECT_FALSE(band->generateButton()->isEnabled());
    // While disabled the disc is the primary colour at alpha 120 of 255, a little under half
    // strength.
    EXPECT_EQ(band->generateButton()->discNow(), withAlpha(colors(band).primary, 120));
    EXPECT_FALSE(band->promptEntry()->isEnabled());
    QTest::mouseClick(band->generateButton(), Qt::LeftButton);
    // Called directly as well, because a disabled button already swallows the click: the refusal
    // must also hold in submitPrompt itself.
    band->submitPrompt();
    EXPECT_TRUE(generated.empty());
    QTest::mouseClick(band->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(band->prompting());

    // Populated: no menu, no plus-cell or edit action, no drag.
    band->setInputs(inputs(tilesAt02(), false));
    settle();
    EXPECT_FALSE(band->menuHandle()->isEnabled());
    // A null menu is the answer for a disabled band, so a caller has to check the result before
    // using it.
    EXPECT_EQ(band->openMenu(), nullptr);
    DynamicRowBandSlots *strip = band->slotView();
    EXPECT_FALSE(strip->editButtonsShown());
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->slotRect(1).center().toPoint());
    QTest::mouseClick(strip, Qt::LeftButton, {},
                      DynamicRowBandSlots::editButtonRect(strip->slotRect(0), false).center().toPoint());
    strip->pointerPress(strip->slotRect(2).center());
    // Nearly twice the 110 ms that start a drag in an enabled band, so the hold is certainly long
    // enough.
    clock.advance(200ms);
    EXPECT_FALSE(strip->draggingTileId());
    strip->pointerRelease(strip->slotRect(3).center());
    // The recorders have not been cleared since the start of the test, so these checks cover all
    // the steps above.
    EXPECT_TRUE(createdAt.empty());
    EXPECT_TRUE(editedIds.empty());
    EXPECT_TRUE(reordered.empty());
}

TEST_F(DynamicRowBandTest, TheMenuRegeneratesRecoloursAndClears)
{
    // Leaves a topic in the closed prompt without sending it. Close keeps the text, unlike a
    // generation that ends with tiles, and the last step depends on that.
    openPrompt();
    band->promptEntry()->setText(QStringLiteral("kept"));
    QTest::mouseClick(band->closeButton(), Qt::LeftButton);
    band->setInputs(inputs(tilesAt02()));
    settle();
    ASSERT_EQ(band->state(), DynamicRowBandState::populated);
    EXPECT_EQ(band->menuHandle()->toolTip(), "Dynamic row options");
    QMenu *menu = band->openMenu();
    ASSERT_TRUE(menu);
    std::vector<std::pair<QString, QString>> entries;
    // The text is what the user reads in the current language; the data is the fixed key that
    // chooseMenuEntry is given below.
    for (QAction *action : menu->actions())
        entries.emplace_back(action->text(), action->data().toString());
    const std::vector<std::pair<QString, QString>> expected = {
        {QStringLiteral("Regenerate"), QStringLiteral("regenerate")},
        {QStringLiteral("Change background color"), QStringLiteral("color")},
        {QStringLiteral("Clear the row"), QStringLiteral("clear")}};
    EXPECT_EQ(entries, expected);
    // Position 2 is the clear entry, as the comparison above has just confirmed. The band only
    // emits the request and leaves the clearing to its listener.
    menu->actions()[2]->trigger();
    EXPECT_EQ(cleared, 1);
    menu->close();
    // Regenerate opens the prompt with what it held.
    band->chooseMenuEntry(QStringLiteral("regenerate"));
    EXPECT_EQ(band->state(), DynamicRowBandState::prompting);
    EXPECT_EQ(band->promptEntry()->text(), "kept");
}

TEST_F(DynamicRowBandTest, TheColourDialogMarksOnlyAnExactMatchAndReportsTheSwatch)
{
    struct Case {
        std::optional<QString> current;
        int marked;
    };
    // The match is by exact text: "#a5d6a7" is the same colour as entry 17 but marks nothing
    // because its letters are lower case. -1 equals no swatch's index, so it means that none is
    // marked.
    const Case cases[] = {{std::nullopt, -1}, {QStringLiteral("#a5d6a7"), -1}, {QStringLiteral("#A5D6A7"), 17}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.current.value_or(QStringLiteral("<none>")).toStdString());
        DynamicRowBandInputs in = inputs(tilesAt02());
        in.colorHex = c.current;
        band->setInputs(in);
        DialogBarrier *dialog = band->openColorDialog();
        auto *chooser = qobject_cast<DynamicRowColorChooser *>(dialog->content());
        ASSERT_TRUE(chooser);
        EXPECT_EQ(chooser->title(), "Dynamic row background color");
        ASSERT_EQ(chooser->swatches().size(), 25u);
        for (BandColorSwatch *swatch : chooser->swatches())
            EXPECT_EQ(swatch->isMarked(), swatch->index() == c.marked) << swatch->index();
        EXPECT_EQ(chooser->swatches()[16]->toolTip(), "Yellow");
        // Finishes the dialog without a choice; the check after the loop confirms that this
        // reports no colour in any of the rounds.
        dialog->finish();
        settle();
    }
    EXPECT_TRUE(colours.empty());
    // A tap on a swatch closes the dialog and reports its colour.
    DialogBarrier *dialog = band->openColorDialog();
    auto *chooser = qobject_cast<DynamicRowColorChooser *>(dialog->content());
    ASSERT_TRUE(chooser);
    // Swatch 18 is the one after the marked green, so the reported colour is a new one and not the
    // band's current one.
    QTest::mouseClick(chooser->swatches()[18], Qt::LeftButton);
    EXPECT_TRUE(dialog->isFinished());
    EXPECT_EQ(colours, (std::vector<QString>{QStringLiteral("#90CAF9")}));
}

// The grid feeds the band and routes its requests.
class EditGridBandTest : public ::testing::Test {
protected:
    // Stands in for the tile editor: notes the request and returns at once with no result. It is a
    // static function that takes the list and the request as parameters because a coroutine keeps
    // its parameters in its own frame, while the captures of a lambda coroutine would die with the
    // lambda object.
    static QCoro::Task<std::optional<TileEditResult>> recordRequest(std::vector<TileEditRequest> *requests,
                                                                    TileEditRequest request)
    {
        requests->push_back(std::move(request));
        co_return std::nullopt;
    }

    void SetUp() override
    {
        grid = std::make_unique<EditTileGrid>();
        grid->resize(1000, 616);
        // Set before any test gives the grid its inputs, so no request can reach another opener.
        grid->roundTrip()->setOpener(
            [this](TileEditRequest request) { return recordRequest(&requests, std::move(request)); });
    }

    // Fills in the colour, progress and generating fields so that the test can follow them all
    // into the band. Generating ranks above tiles, so a test that needs the strip must switch it
    // off first.
    EditTileGridInputs board(std::vector<TileEntityPtr> band) const
    {
        return {.tiles = {gridTile("a", "apple", {1, 1})},
                .gridColumns = 4,
                .gridRows = 3,
                .visibleColumns = 4,
                .boardId = QStringLiteral("board"),
                .dynamicRowEnabled = true,
                .dynamicRowColor = QStringLiteral("#FFE082"),
                .generatingDynamicRow = true,
                .dynamicRowProgress = QStringLiteral("halfway"),
                .bandTiles = std::move(band)};
    }

    ManualUiClock clock;
    // The grid has no parent widget, so this pointer is its only owner.
    std::unique_ptr<EditTileGrid> grid;
    std::vector<TileEditRequest> requests;
};

TEST_F(EditGridBandTest, TheBandIsFedFromTheInputsAndItsRequestsReachTheRoundTripAndTheScreen)
{
    EditTileGridInputs in = board({gridTile("b0", "sun", {0, 0})});
    grid->setInputs(in);
    grid->show();
    DynamicRowBandWidget *band = grid->band();
    ASSERT_TRUE(band);
    EXPECT_EQ(band->inputs().colorHex, QStringLiteral("#FFE082"));
    EXPECT_EQ(band->inputs().progress, QStringLiteral("halfway"));
    EXPECT_TRUE(band->inputs().generating);
    EXPECT_EQ(band->inputs().columns, 4);
    // The space above the strip is the grid's own gap, read from the layout and not written as a
    // number, since it may depend on the grid's size.
    EXPECT_DOUBLE_EQ(band->inputs().topInset, grid->layoutNow().gap);
    EXPECT_TRUE(band->inputs().enabled);

    std::vector<QString> prompts;
    int clears = 0;
    std::vector<QString> hexes;
    QObject::connect(grid.get(), &EditTileGrid::dynamicRowGenerateRequested,
                     [&](const QString &prompt) { prompts.push_back(prompt); });
    QObject::connect(grid.get(), &EditTileGrid::dynamicRowClearRequested, [&] { ++clears; });
    QObject::connect(grid.get(), &EditTileGrid::dynamicRowColorChosen,
                     [&](const QString &hex) { hexes.push_back(hex); });
    // Emitted directly on the band, so this part tests only how the grid passes requests on, not
    // the prompt, menu or dialog that normally raise them.
    emit band->generateRequested(QStringLiteral("topic"));
    emit band->clearRequested();
    emit band->colorChosen(QStringLiteral("#FFFFFF"));
    EXPECT_EQ(prompts, (std::vector<QString>{QStringLiteral("topic")}));
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(hexes, (std::vector<QString>{QStringLiteral("#FFFFFF")}));

    // A free slot opens the tile editor for the band; a band tile's edit button for that tile.
    in.generatingDynamicRow = false;
    // With generating off the band changes to its populated view, which has the slots needed for
    // the clicks below.
    grid->setInputs(in);
    ASSERT_EQ(band->state(), DynamicRowBandState::populated);
    DynamicRowBandSlots *strip = band->slotView();
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->slotRect(2).center().toPoint());
    // Gives the event loop a turn before the list is read, so a request that is queued and not
    // made at once is counted too.
    processPendingEvents();
    ASSERT_EQ(requests.size(), 1u);
    // A request without a tile means a new one, and the column says where it goes. An edit request
    // carries the tile itself, as the second one does.
    EXPECT_FALSE(requests[0].tile);
    EXPECT_EQ(requests[0].gridColumn, 2);
    QTest::mouseClick(strip, Qt::LeftButton, {},
                      DynamicRowBandSlots::editButtonRect(strip->slotRect(0), false).center().toPoint());
    processPendingEvents();
    ASSERT_EQ(requests.size(), 2u);
    ASSERT_TRUE(requests[1].tile);
    EXPECT_EQ(requests[1].tile->id, "b0");
}

TEST_F(EditGridBandTest, TheBandIsNotEnabledInMultiSelectModeOrWhileATileEditorIsOpen)
{
    EditTileGridInputs in = board({gridTile("b0", "sun", {0, 0})});
    // Not needed for enabled to be true, which the test above also sees during a generation, but
    // it leaves only the conditions tested here.
    in.generatingDynamicRow = false;
    grid->setInputs(in);
    EXPECT_TRUE(grid->band()->inputs().enabled);
    in.multiSelectMode = true;
    grid->setInputs(in);
    EXPECT_FALSE(grid->band()->inputs().enabled);
    // Multi-select is switched off again first, so the open editor is the only thing left that can
    // disable the band.
    in.multiSelectMode = false;
    grid->setInputs(in);
    grid->setEditorOpen(true);
    // The band's inputs change without a new setInputs call: opening or closing the editor has to
    // pass the new enabled value on by itself.
    EXPECT_FALSE(grid->band()->inputs().enabled);
    grid->setEditorOpen(false);
    EXPECT_TRUE(grid->band()->inputs().enabled);
    // A protected board's band can still be edited.
    in.editable = false;
    grid->setInputs(in);
    EXPECT_TRUE(grid->band()->inputs().enabled);
}

} // namespace
} // namespace kivoru
