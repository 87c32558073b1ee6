/*
 * Checks what a board card shows and what a tap on it does, first as plain values and then on live
 * widgets. The first half feeds boards and home states to the functions that derive a look, and
 * then derives the tap from that look. The second half puts a card in the fixture's window,
 * changes the home through the container's providers and sends mouse events. Menus and dialogs
 * come from a BoardCardActions object that the card is not handed directly, so a test creates one
 * before it taps. Dialogs may open later than the press, so the tests wait for them.
 */
#include "presentation/home/board_card.h"

#include "data/providers/database_providers.h"
#include "home_tools_fixture.h"
#include "presentation/home/board_card_menus.h"
#include "presentation/widgets/snack_bar.h"
#include "support/manual_ui_clock.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::HomeToolsFixture;
using test::waitUntil;

// ---- What a card derives from its board, its place and the home ----

struct CardLookCase {
    // Becomes part of the generated test's name, so it has to be unique in the table and made of
    // letters and digits, without spaces.
    const char *name;
    BoardEntity board;
    BoardCardFlags flags;
    BoardCardSurroundings home;
    BoardCardLook expected;
    BoardCardTap tap;
};

// The id and name are written last and replace whatever `changes` holds for them. The fixed id "b"
// is what the cases put in the selection or name as the opening board to mean this very card.
BoardEntity cardCaseBoard(BoardEntity changes = {})
{
    changes.id = QStringLiteral("b");
    changes.name = QStringLiteral("Food");
    return changes;
}

// Without arguments this is an unlocked home with nothing selected and no opening board, so a case
// names just what differs from that.
BoardCardSurroundings unlockedHome(bool selecting = false, std::vector<QString> selected = {},
                                   std::optional<QString> opening = std::nullopt)
{
    return {.homeLocked = false,
            .selectionMode = selecting,
            .selectedIds = std::move(selected),
            .openingBoardId = std::move(opening)};
}

class BoardCardLookTest : public testing::TestWithParam<CardLookCase> {};

TEST_P(BoardCardLookTest, DerivesBadgesOutlinesAndTheTap)
{
    const CardLookCase &c = GetParam();
    const BoardCardLook look = boardCardLookOf(c.board, c.flags, c.home);
    // The comparison covers the whole struct. A field that a case leaves out is compared at its
    // default, so a flag that comes on unexpectedly fails the case too.
    EXPECT_EQ(look, c.expected);
    // The tap is worked out from the look alone, so the table also fixes which flag wins. With
    // packBoard and lockedBoard both set the result is specialMenu, and homeLocked gives openBoard
    // even for a board that is selected and is the opening one.
    EXPECT_EQ(boardCardTapOf(look), c.tap);
}

// The expected looks name every field, so a case shows the whole card.
INSTANTIATE_TEST_SUITE_P(
    ByPlaceAndHome, BoardCardLookTest,
    testing::Values(
        CardLookCase{"ownUnlocked",
                     cardCaseBoard(),
                     {},
                     unlockedHome(),
                     {.homeLocked = false, .deletable = true, .longPressEnabled = true, .dashedOutline = true},
                     BoardCardTap::ownMenu},
        // Outside the pack section (a search result) a pack board is still one.
        CardLookCase{"packDescriptionOutsideItsSection",
                     cardCaseBoard({.description = QStringLiteral("kivoru_pack")}),
                     {},
                     unlockedHome(true),
                     {.homeLocked = false, .packBoard = true, .dashedOutline = true},
                     BoardCardTap::packMenu},
        CardLookCase{"builtinRoleOutsideItsSection",
                     cardCaseBoard({.remoteRole = QStringLiteral("builtin")}),
                     {},
                     unlockedHome(),
                     {.homeLocked = false, .packBoard = true, .dashedOutline = true},
                     BoardCardTap::packMenu},
        CardLookCase{"packSectionFlag",
                     cardCaseBoard(),
                     {.packSection = true},
                     unlockedHome(),
                     {.homeLocked = false, .packBoard = true, .dashedOutline = true},
                     BoardCardTap::packMenu},
        // The lock is looked at before the pack.
        CardLookCase{"lockedPackBoard",
                     cardCaseBoard({.isLocked = true}),
                     {.packSection = true},
                     unlockedHome(),
                     {.homeLocked = false, .packBoard = true, .lockedBoard = true, .dashedOutline = true},
                     BoardCardTap::specialMenu},
        // A locked home: no badge, no outline, no marks, no long press; the tap opens the board.
        CardLookCase{"lockedHome",
                     cardCaseBoard(),
                     {},
                     {.homeLocked = true,
                      .selectionMode = true,
                      .selectedIds = {QStringLiteral("b")},
                      .openingBoardId = QStringLiteral("b")},
                     {.homeLocked = true},
                     BoardCardTap::openBoard},
        // A template is never selectable: it keeps its badge and its menu while selecting.
        CardLookCase{"templateWhileSelecting",
                     cardCaseBoard({.isTemplate = true}),
                     {.templateSection = true},
                     unlockedHome(true),
                     {.homeLocked = false, .deletable = true, .longPressEnabled = true, .dashedOutline = true},
                     BoardCardTap::ownMenu},
        CardLookCase{
            "selectedWhileSelecting",
            cardCaseBoard(),
            {},
            unlockedHome(true, {QStringLiteral("x"), QStringLiteral("b")}),
            {.homeLocked = false, .deletable = true, .selectable = true, .selected = true, .dashedOutline = true},
            BoardCardTap::toggleSelection},
        CardLookCase{"receivedWhileSelecting",
                     cardCaseBoard({.remoteRole = QStringLiteral("received")}),
                     {},
                     unlockedHome(true),
                     {.homeLocked = false, .deletable = true, .longPressEnabled = true, .dashedOutline = true},
                     BoardCardTap::ownMenu},
        // A reorderable collection takes the long press for dragging.
        CardLookCase{"reorderable",
                     cardCaseBoard(),
                     {.reorderable = true},
                     unlockedHome(),
                     {.homeLocked = false, .deletable = true, .dashedOutline = true},
                     BoardCardTap::ownMenu},
        // The border colour replaces the dashed outline; the opening board wears its badge.
        CardLookCase{"openingBoardWithBorder",
                     cardCaseBoard({.cardBorderColor = QStringLiteral("#E53935")}),
                     {},
                     unlockedHome(false, {}, QStringLiteral("b")),
                     {.homeLocked = false, .deletable = true, .longPressEnabled = true, .openingBoardBadge = true},
                     BoardCardTap::ownMenu}),
    [](const testing::TestParamInfo<CardLookCase> &info) { return std::string(info.param.name); });

// A received board's card has no badges and no selection; unlocked, its tap and its long press
// open its actions.
TEST(ReceivedBoardCardLookTest, OpensTheBoardWhenLockedElseItsActions)
{
    // The same role given to boardCardLookOf in the table above yields a delete badge and ownMenu.
    // Here the look carries `received` instead, has no badge, and leads to receivedMenu.
    const BoardEntity board = cardCaseBoard({.remoteRole = QStringLiteral("received")});
    struct Case {
        const char *name;
        BoardCardSurroundings home;
        BoardCardLook expected;
        BoardCardTap tap;
    };
    const Case cases[] = {
        {"locked", {.homeLocked = true}, {.homeLocked = true, .received = true}, BoardCardTap::openBoard},
        {"unlockedWhileSelectingAsOpeningBoard",
         unlockedHome(true, {QStringLiteral("b")}, QStringLiteral("b")),
         {.homeLocked = false, .longPressEnabled = true, .dashedOutline = true, .received = true},
         BoardCardTap::receivedMenu},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // No flags are passed, as this look depends on the board and the home alone. In the second
        // case "b" is both selected and the opening board, yet neither mark may appear in the
        // look.
        const BoardCardLook look = receivedBoardCardLookOf(board, c.home);
        EXPECT_EQ(look, c.expected);
        EXPECT_EQ(boardCardTapOf(look), c.tap);
    }
}

TEST(ToggledSelectionTest, RemovesOrAppendsKeepingTheOrderInANewSet)
{
    const std::vector<QString> before{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    EXPECT_EQ(toggledSelection(before, QStringLiteral("b")), (std::vector<QString>{"a", "c"}));
    // Vector equality also checks the order: a new id goes to the end, so "b" taken out and added
    // again would come after "c".
    EXPECT_EQ(toggledSelection(before, QStringLiteral("d")), (std::vector<QString>{"a", "b", "c", "d"}));
    EXPECT_EQ(before.size(), 3u);
}

// ---- The card on screen ----

class BoardCardTest : public HomeToolsFixture {
protected:
    BoardCardTest()
    {
        window.show();
        // A locked home would give cards without a badge whose tap opens the board, so the tests
        // below start unlocked and lock the home themselves where they need it.
        container.read(homeLockProvider.notifier())->setState(false);
    }

    // The window is the card's parent and deletes it at the latest when it goes itself. A test
    // that makes several cards in the same place deletes each one before the next.
    BoardCard *makeCard(const BoardEntityPtr &board)
    {
        auto *card = new BoardCard(container, board, nullptr, &window);
        card->setGeometry(40, 40, 240, 220);
        card->show();
        return card;
    }

    // Both hooks finish at once and ask the user nothing: no patients are chosen, and propagating
    // reports success. A dialog seen in a test therefore does not come from them.
    HomeBoardHooks quietHooks()
    {
        HomeBoardHooks hooks;
        hooks.choosePatients = [](QWidget *) -> QCoro::Task<std::vector<Patient>> { co_return std::vector<Patient>{}; };
        hooks.propagate = [](QWidget *, std::vector<QString>, std::vector<Patient>) -> QCoro::Task<bool> {
            co_return true;
        };
        return hooks;
    }

    // The store refuses every change of a board from now on.
    void refuseBoardChanges()
    {
        // The trigger fires on UPDATE statements, not on INSERT or DELETE ones, so the delete case
        // further down counts on a deletion updating the board's row. The database is passed as a
        // parameter because a coroutine keeps its parameters in its own frame, whereas a capture
        // would live in the temporary lambda.
        test::runTask([](std::shared_ptr<AppDatabase> database) -> QCoro::Task<> {
            co_await database->execute(QStringLiteral("CREATE TRIGGER refuse_board_changes BEFORE UPDATE ON boards "
                                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        }(container.read(databaseProvider)));
    }
};

TEST_F(BoardCardTest, ThePressOutlineStaysAMomentAfterReleaseAndGoesAtOnceOnCancel)
{
    // Time for the press animation and the outline moves through advance(), so the checks around
    // kOutlineLinger do not hang on the speed of the machine.
    test::ManualUiClock clock;
    BoardCard *card = makeCard(add(test::namedBoard(QStringLiteral("b"), QStringLiteral("Food"))));
    const QPoint centre = card->rect().center();

    QTest::mousePress(card, Qt::LeftButton, {}, centre);
    EXPECT_TRUE(card->isPressed());
    // One frame beyond the duration makes sure that the last step of the animation has run before
    // the scale is compared.
    clock.advance(BoardCard::kPressDuration + test::ManualUiClock::kFrame);
    EXPECT_DOUBLE_EQ(card->scale(), BoardCard::kPressedScale);
    QTest::mouseRelease(card, Qt::LeftButton, {}, centre);
    // The two steps straddle the limit: 10 ms before it the outline still stands, and 20 ms later,
    // 10 ms past it, the outline is gone and the scale is back at 1.
    clock.advance(BoardCard::kOutlineLinger - 10ms);
    EXPECT_TRUE(card->isPressed());
    clock.advance(20ms);
    EXPECT_FALSE(card->isPressed());
    EXPECT_DOUBLE_EQ(card->scale(), 1.0);

    // Dragged off the card, the press is cancelled: no outline and no tap.
    QSignalSpy taps(card, &BoardCard::tapped);
    // The spy was created after the first full press, so that tap is not counted and the expected
    // number is 0.
    QTest::mousePress(card, Qt::LeftButton, {}, centre);
    // A move event names no button of its own but lists the left one as held, which is what makes
    // it a drag. The point lies 30 beyond the card's right edge.
    QMouseEvent away(QEvent::MouseMove, QPointF(card->width() + 30, centre.y()),
                     card->mapToGlobal(QPointF(card->width() + 30, centre.y())), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(card, &away);
    EXPECT_FALSE(card->isPressed());
    QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(card->width() + 30, centre.y()));
    EXPECT_EQ(taps.count(), 0);
}

// While pressed the card wears an orange outline in the band of 5 just outside its edge.
TEST_F(BoardCardTest, ThePressedCardIsOutlinedInOrange)
{
    test::ManualUiClock clock;
    BoardCard *card = makeCard(add(test::namedBoard(QStringLiteral("b"), QStringLiteral("Food"))));
    // Pure orange (255, 165, 0) passes, while the border red used in the table above, (229, 57,
    // 53), fails on red and green.
    const auto isOrange = [](const QColor &c) {
        return c.red() > 240 && c.green() > 150 && c.green() < 180 && c.blue() < 60;
    };
    // Just outside the left edge of the card at its middle height, at rest and shrunk.
    const auto edgeColour = [&](double scale) {
        const QImage image = card->grab().toImage();
        const QRectF edge = card->cardRect();
        const double centreX = card->rect().center().x() + 0.5;
        // cardRect() is the card at rest, so the shrinking is worked out here. The sample starts
        // 2.5 outside the edge, the middle of the band of 5, and moves towards the centre by the
        // scale. With a centre of 119.5, an edge at 10 and a scale of 0.9, it goes from 7.5 to
        // 119.5 - 112 * 0.9 = 18.7.
        const double x = centreX - (centreX - (edge.left() - 2.5)) * scale;
        const double dpr = image.devicePixelRatio();
        return image.pixelColor(int(x * dpr), int(edge.center().y() * dpr));
    };
    // The check at rest comes first, so that orange found later is due to the press and not to the
    // card's normal look.
    EXPECT_FALSE(isOrange(edgeColour(1.0)));
    QTest::mousePress(card, Qt::LeftButton, {}, card->rect().center());
    clock.advance(BoardCard::kPressDuration + test::ManualUiClock::kFrame);
    EXPECT_TRUE(isOrange(edgeColour(BoardCard::kPressedScale)));
    QTest::mouseRelease(card, Qt::LeftButton, {}, card->rect().center());
}

TEST_F(BoardCardTest, ATapWhileSelectingTogglesTheBoardInANewOrderedSet)
{
    // The actions exist so that a menu could open; without them the check at the end for no open
    // sheet would prove little.
    auto *actions = new BoardCardActions(container, quietHooks(), &window);
    BoardCard *card = makeCard(add(test::namedBoard(QStringLiteral("b"), QStringLiteral("Food"))));
    container.read(homeSelectionModeProvider.notifier())->setState(true);
    container.read(homeSelectedBoardIdsProvider.notifier())->setState({QStringLiteral("a")});
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_EQ(container.read(homeSelectedBoardIdsProvider), (std::vector<QString>{"a", "b"}));
    // The card was made before selecting began, so this also shows that a living card follows the
    // providers without being built again.
    EXPECT_TRUE(card->isSelected());
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_EQ(container.read(homeSelectedBoardIdsProvider), (std::vector<QString>{"a"}));
    EXPECT_EQ(actions->openSheet(), nullptr);
}

// A card handed its collection's actions offers their entries in its own board's menu, opened
// by a tap or by a right click; a card without them offers none.
TEST_F(BoardCardTest, TheMenuOfACardHoldsTheEntriesOfItsCollection)
{
    auto *actions = new BoardCardActions(container, quietHooks(), &window);
    const BoardEntityPtr board = add(test::namedBoard(QStringLiteral("b"), QStringLiteral("Food")));
    // Listed in the order the menu has to show them, which is not the order in which the actions
    // are filled in below. The comparison at the end of the loop depends on this order.
    const std::vector<QString> entries{"Remove from folder", "Move to folder", "Board border"};
    struct Case {
        const char *name;
        bool withActions;
        bool rightClick;
    };
    const Case cases[] = {
        {"tap, with actions", true, false},
        {"right click, with actions", true, true},
        {"tap, without actions", false, false},
        {"right click, without actions", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BoardCard *card = makeCard(board);
        if (c.withActions)
            card->setCollectionActions(
                CollectionBoardActions{.moveToFolder = [] {}, .editBorder = [] {}, .removeFromFolder = [] {}});
        if (c.rightClick) {
            // The event goes straight to the card, in place of a simulated press of the right
            // button, and carries the same point in local and in global coordinates.
            QContextMenuEvent press(QContextMenuEvent::Mouse, card->rect().center(),
                                    card->mapToGlobal(card->rect().center()));
            QApplication::sendEvent(card, &press);
        } else {
            QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        }
        ASSERT_TRUE(actions->openSheet());
        auto *menu = qobject_cast<BoardMenuSheet *>(actions->openSheet()->content());
        ASSERT_TRUE(menu);
        std::vector<QString> shown;
        bool ownMenu = false;
        for (QAction *action : menu->actions()) {
            // "Rename" marks the menu of an own board. Without this check, the cases that expect
            // no collection entries would also pass on an empty or a wrong menu.
            ownMenu = ownMenu || action->text() == QStringLiteral("Rename");
            // Other actions are skipped and the matches keep the menu's order, so further entries
            // in the menu do not disturb the test.
            if (std::find(entries.begin(), entries.end(), action->text()) != entries.end())
                shown.push_back(action->text());
        }
        EXPECT_TRUE(ownMenu);
        EXPECT_EQ(shown, c.withActions ? entries : std::vector<QString>{});
        // The sheet is closed before the next case, which could otherwise find this one still open
        // and check the wrong menu.
        actions->openSheet()->finish();
        delete card;
    }
}

// The delete badge stands out of the card's corner and takes presses there.
TEST_F(BoardCardTest, TheDeleteBadgeOutsideTheCardAsksToDelete)
{
    // The pointer is not kept, as nothing here asks the object for a sheet; it has to exist by the
    // time the badge is pressed.
    new BoardCardActions(container, quietHooks(), &window);
    BoardCard *card = makeCard(add(test::namedBoard(QStringLiteral("b"), QStringLiteral("Food"))));
    const QRectF badge = card->deleteBadgeRect();
    ASSERT_FALSE(badge.isEmpty());
    const QPoint outside = (badge.topLeft() + QPointF(4, 4)).toPoint();
    // The point lies 4 in from the badge's top left corner. It has to be off the card itself, or
    // the click would not show that the badge takes presses beyond the card's edge.
    ASSERT_FALSE(card->cardRect().contains(outside));
    QTest::mouseClick(card, Qt::LeftButton, {}, outside);
    ASSERT_TRUE(waitUntil([] { return openDialog() != nullptr; }));
    EXPECT_TRUE(openDialog()->findChild<QWidget *>(QStringLiteral("text")));
    dialogButton(QStringLiteral("cancel"))->click();
    // Cancelling leaves the board in the store.
    EXPECT_TRUE(stored(QStringLiteral("b")));

    // Without the badge (the home locked) the same place takes no press.
    container.read(homeLockProvider.notifier())->setState(true);
    EXPECT_TRUE(card->deleteBadgeRect().isEmpty());
    // The first dialog has to be gone before the second click, or the last check would find that
    // one instead of a new one.
    ASSERT_TRUE(waitUntil([] { return openDialog() == nullptr; }));
    QTest::mouseClick(card, Qt::LeftButton, {}, outside);
    // Pending events are run so that a dialog opened by mistake has the chance to appear before
    // the check.
    test::processPendingEvents();
    EXPECT_EQ(openDialog(), nullptr);
}

// A store that refuses the change: the card tells the fixed message and nothing escapes.
TEST_F(BoardCardTest, AFailingStoreInRenameAndDeleteShowsTheFixedMessage)
{
    BoardCardActions actions(container, quietHooks());
    const BoardEntityPtr board = add(test::namedBoard(QStringLiteral("b"), QStringLiteral("Food")));
    // Switched on after the board is stored, so the refusal meets the changes under test and not
    // the preparation.
    refuseBoardChanges();
    struct Case {
        const char *name;
        // `start` begins the action and returns its task, which waits on a dialog; `answer` is
        // called once that dialog is open and presses its button.
        std::function<QCoro::Task<>()> start;
        std::function<void()> answer;
    };
    const Case cases[] = {
        {"rename", [&] { return actions.rename(&window, board); },
         [] {
             openDialog()->findChild<QLineEdit *>(QStringLiteral("name"))->setText(QStringLiteral("Drinks"));
             dialogButton(QStringLiteral("save"))->click();
         }},
        {"delete", [&] { return actions.confirmDelete(&window, board); },
         [] { dialogButton(QStringLiteral("confirm"))->click(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the message of the previous case, which could otherwise pass for the one
        // expected here. In the first round there may be none, and deleting a null pointer does
        // nothing.
        delete SnackBar::current(&window);
        ASSERT_EQ(SnackBar::current(&window), nullptr);
        bool done = false;
        // The lambda is a temporary that is gone after this statement, while its coroutine still
        // waits on the dialog. `start` is therefore a parameter copied into the coroutine's frame,
        // and `done` is a reference to a local that outlives the wait.
        auto running = [](std::function<QCoro::Task<>()> start, bool &finished) -> QCoro::Task<> {
            co_await start();
            // Reached when the action returns normally. An exception that escaped it would leave
            // the flag false, and the wait below would fail.
            finished = true;
        }(c.start, done);
        ASSERT_TRUE(waitUntil([] { return openDialog() != nullptr; }));
        c.answer();
        ASSERT_TRUE(waitUntil([&] { return done; }));
        ASSERT_TRUE(SnackBar::current(&window));
        EXPECT_EQ(SnackBar::current(&window)->message(), QStringLiteral("An error occurred. Please try again."));
        // Read from the store again, since the board at hand would not show a change: after the
        // rename the name is still "Food", and after the delete the board is still found.
        const BoardEntityPtr now = stored(QStringLiteral("b"));
        ASSERT_TRUE(now);
        EXPECT_EQ(now->name, QStringLiteral("Food"));
    }
    // Neither refused change may have been handed on to the sync.
    EXPECT_TRUE(sync->pushed.empty());
}

} // namespace
} // namespace kivoru
