/*
 * Drives ReorderableBoardGrid through long presses, moves and drops, and checks what the grids
 * signal, show and lay out. A fixture holds three grids, two of one collection and one of another,
 * and turns their signals into lines of text in `events`, so a test can compare a whole drag with
 * one expected string. A drag has a fixed order: press a card, advance the manual clock by the
 * long press, move over the window, release. The later tests cover the reordered list that a grid
 * keeps until its host sends a new one, and the scrolling of a surrounding area during a drag.
 */
#include "presentation/widgets/reorderable_board_grid.h"

#include "presentation/board/game_effects/effect_environment.h"
#include "support/boards.h"
#include "support/event_loop.h"
#include "support/manual_ui_clock.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

using namespace std::chrono_literals;

// A plain card: a filled box, so the tests depend on the grid alone.
class ReorderTestCard : public QWidget {
public:
    explicit ReorderTestCard(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xD0, 0xE0, 0xF0));
    }
};

class ReorderRecordingHaptics : public Haptics {
public:
    // Keeps the kinds in order, so a test can check that a whole drag gave exactly one feedback.
    void feedback(Kind kind) override { kinds.push_back(kind); }
    std::vector<Kind> kinds;
};

// Turns a list into text such as "B,C,A,D", the form used in the events and in the expected
// orders.
QString reorderIdsText(const std::vector<BoardEntityPtr> &boards)
{
    QStringList ids;
    for (const BoardEntityPtr &board : boards)
        ids << board->id;
    return ids.join(QLatin1Char(','));
}

// A board found in `known` is passed on as the same object, with its folder flag or parent folder;
// any other id gets a plain shared board. Ids keep their order.
std::vector<BoardEntityPtr> reorderBoards(const QStringList &ids, const std::map<QString, BoardEntityPtr> &known = {})
{
    std::vector<BoardEntityPtr> boards;
    for (const QString &id : ids) {
        const auto it = known.find(id);
        boards.push_back(it != known.end() ? it->second : test::sharedBoard(id));
    }
    return boards;
}

// The value is changed before it is wrapped, because the shared entity is const from then on.
BoardEntityPtr reorderFolderBoard(const QString &id)
{
    BoardEntity folder = test::boardValue(id);
    folder.isFolder = true;
    return std::make_shared<const BoardEntity>(std::move(folder));
}

// One window holding a collection's top-level grid with an open folder's band after its first
// row, and a grid of another collection below it. Every signal of the grids is written to
// `events` as "<grid> <what> <board> <folder or order>".
class ReorderableBoardGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(1000, 900);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // `root` and `band` share one token and so count as one collection. `foreign` gets a token
        // of its own, which is what makes its boards strangers to the other two.
        root = makeGrid(QStringLiteral("root"), collection);
        band = makeGrid(QStringLiteral("band"), collection);
        foreign = makeGrid(QStringLiteral("foreign"), std::make_shared<const BoardDragToken>());
        layout->addWidget(root);
        // `band` is not put in the layout: `showCollection` hands it to `root`, which places it
        // under the open folder's row.
        layout->addWidget(foreign);
        layout->addStretch();
        root->setHaptics(haptics);
    }

    ReorderableBoardGrid *makeGrid(const QString &name, const BoardDragTokenPtr &token)
    {
        // The factory returns a card without a parent and ignores the board, as these tests look
        // at positions and not at content.
        auto *grid = new ReorderableBoardGrid(token, [](const BoardEntityPtr &) { return new ReorderTestCard; });
        grid->setColumns(4, 2.0);
        // The grid is the context object, so the connection ends with it. `name` is captured by
        // value because the argument is often a temporary.
        QObject::connect(grid, &ReorderableBoardGrid::onReorder, grid, [this, name](std::vector<BoardEntityPtr> order) {
            events << name + QStringLiteral(" reorder ") + reorderIdsText(order);
        });
        QObject::connect(grid, &ReorderableBoardGrid::onTap, grid,
                         [this, name](BoardEntityPtr board) { events << name + QStringLiteral(" tap ") + board->id; });
        QObject::connect(grid, &ReorderableBoardGrid::onDropIntoFolder, grid,
                         [this, name](BoardEntityPtr board, BoardEntityPtr folder) {
                             events << name + QStringLiteral(" into ") + board->id + QLatin1Char(' ') + folder->id;
                         });
        QObject::connect(grid, &ReorderableBoardGrid::onCrossDrop, grid,
                         [this, name](BoardEntityPtr board, std::vector<BoardEntityPtr> order) {
                             // The order is the receiving grid's list with the new board in it: X
                             // dropped on A gives "root cross X F,G,X,A,B".
                             events << name + QStringLiteral(" cross ") + board->id + QLatin1Char(' ') +
                                           reorderIdsText(order);
                         });
        return grid;
    }

    // Top level [F, G, A, B] (F and G folders, F open), F's band [X, Y], the other collection [P, Q].
    void showCollection()
    {
        // The members carry their folder's id, which lets the drop rules tell F, where they
        // already are, from G, which they may enter.
        const BoardEntityChanges inF{.folderId = QStringLiteral("F")};
        known = {{QStringLiteral("F"), reorderFolderBoard(QStringLiteral("F"))},
                 {QStringLiteral("G"), reorderFolderBoard(QStringLiteral("G"))},
                 {QStringLiteral("X"), test::sharedBoard(QStringLiteral("X"), inF)},
                 {QStringLiteral("Y"), test::sharedBoard(QStringLiteral("Y"), inF)}};
        root->setBoards(reorderBoards({"F", "G", "A", "B"}, known));
        band->setBoards(reorderBoards({"X", "Y"}, known));
        root->setExpandedChild(QStringLiteral("F"), band);
        foreign->setBoards(reorderBoards({"P", "Q"}));
        window.show();
        // A failed ASSERT here leaves this helper only; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        test::processPendingEvents();
    }

    // Ids are unique across the three grids, so the first hit is the right one. The result is null
    // for an id that no grid shows, and the helpers below use it unchecked, so they need an id on
    // display.
    ReorderableBoardGrid *gridHolding(const QString &id) const
    {
        for (ReorderableBoardGrid *grid : {root, band, foreign})
            if (grid->slotFor(id))
                return grid;
        return nullptr;
    }

    QPoint centreOf(const QString &id) const
    {
        QWidget *slot = gridHolding(id)->slotFor(id);
        // Given in window coordinates, since moves and releases are sent to the window.
        return slot->mapTo(&window, slot->rect().center());
    }

    // A mouse press on the card held through the long press.
    void pickUp(const QString &id)
    {
        QWidget *slot = gridHolding(id)->slotFor(id);
        // The press goes to the card itself, as a real one would. During a drag the lifted board's
        // slot has no card at its centre, so the same board cannot be picked up twice.
        QWidget *card = slot->childAt(slot->rect().center());
        ASSERT_NE(card, nullptr);
        QTest::mousePress(card, Qt::LeftButton, {}, card->rect().center());
        // The long press runs on the manual clock, so the drag starts here without any real
        // waiting.
        clock.advance(ReorderableBoardGrid::kLongPress);
    }

    // Sent to the window and not to a card, because the window holds the pointer while a drag
    // runs.
    void moveTo(QPoint windowPos) { QTest::mouseMove(&window, windowPos); }
    void release(QPoint windowPos) { QTest::mouseRelease(&window, Qt::LeftButton, {}, windowPos); }

    // Returns the drag's payload.
    BoardGridDragPtr dragOnto(const QString &from, const QString &onto)
    {
        pickUp(from);
        // Taken before the release, since the grid lets go of its drag at the drop. The shared
        // pointer keeps `moved` and `accepted` readable afterwards.
        const BoardGridDragPtr drag = gridHolding(from)->activeDrag();
        // Two moves, so the drag has moved before it reaches the target.
        const QPoint start = centreOf(from);
        moveTo(start + QPoint(20, 0));
        const QPoint target = centreOf(onto);
        moveTo(target);
        // Released at the point of the last move, so the drop meets the slot that the pointer was
        // already over.
        release(target);
        return drag;
    }

    // Declared before the window and so destroyed after it: the grids do not outlive the clock.
    test::ManualUiClock clock;
    QWidget window;
    // Made once for the fixture, so that `root`, `band` and the payloads built by hand in a test
    // all name the same collection.
    BoardDragTokenPtr collection = std::make_shared<const BoardDragToken>();
    ReorderableBoardGrid *root = nullptr;
    ReorderableBoardGrid *band = nullptr;
    ReorderableBoardGrid *foreign = nullptr;
    std::shared_ptr<ReorderRecordingHaptics> haptics = std::make_shared<ReorderRecordingHaptics>();
    // Filled by `showCollection`; a test that uses `known.at` must call that first.
    std::map<QString, BoardEntityPtr> known;
    QStringList events;
};

struct ReorderCase {
    const char *from;
    const char *onto;
    const char *order;
};

class ReorderWithinGridTest : public ReorderableBoardGridTest, public ::testing::WithParamInterface<ReorderCase> {};

TEST_P(ReorderWithinGridTest, DropOnACardOfTheSameGridMovesTheBoardToItsPlace)
{
    // Sets plain boards directly instead of calling `showCollection`, so no folder or band can
    // take the drop.
    root->setBoards(reorderBoards({"A", "B", "C", "D"}));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const ReorderCase &c = GetParam();
    // The places are noted before the drag, to check afterwards that the cards changed places
    // while the places stayed.
    std::vector<QRect> places;
    for (const char *id : {"A", "B", "C", "D"})
        places.push_back(root->slotFor(QString::fromLatin1(id))->geometry());

    dragOnto(QString::fromLatin1(c.from), QString::fromLatin1(c.onto));

    // The whole list is compared, so a second signal or a tap beside the reorder would fail too.
    EXPECT_EQ(events, QStringList{QStringLiteral("root reorder ") + QString::fromLatin1(c.order)});
    EXPECT_EQ(reorderIdsText(root->displayBoards()), QString::fromLatin1(c.order));
    // The cards stand at once in the new order, the dragged one no longer an empty slot.
    const QStringList order = QString::fromLatin1(c.order).split(QLatin1Char(','));
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ(root->slotFor(order[i])->geometry(), places[static_cast<std::size_t>(i)]) << order[i].toStdString();
    // During a drag the slot is empty; a child near its corner shows that the card is back in it.
    EXPECT_TRUE(root->slotFor(QString::fromLatin1(c.from))->childAt(QPoint(5, 5)) != nullptr);
    EXPECT_FALSE(root->dragIndex());
    // One light impact for the pick-up and the drop together.
    EXPECT_EQ(haptics->kinds, std::vector<Haptics::Kind>{Haptics::Kind::lightImpact});
}

// The board leaves the list and goes in at the index the target had. A onto C: without A the list
// is B,C,D, and index 2 gives B,C,A,D. D onto A goes to index 0 and gives D,A,B,C.
INSTANTIATE_TEST_SUITE_P(Orders, ReorderWithinGridTest,
                         ::testing::Values(ReorderCase{"A", "C", "B,C,A,D"}, ReorderCase{"D", "A", "D,A,B,C"},
                                           ReorderCase{"B", "A", "B,A,C,D"}, ReorderCase{"A", "D", "B,C,D,A"}));

TEST_F(ReorderableBoardGridTest, ADragShowsTheLiftedCardOverTheWindowAndADashedSlotWhereItWas)
{
    showCollection();
    pickUp(QStringLiteral("A"));
    // The index counts the boards of F,G,A,B; the band opened after the first row does not shift
    // it.
    ASSERT_EQ(root->dragIndex(), 2);
    ASSERT_TRUE(root->activeDrag());
    EXPECT_EQ(root->activeDrag()->board->id, QStringLiteral("A"));
    QWidget *feedback = BoardDragController::of(root)->feedback();
    ASSERT_NE(feedback, nullptr);
    // A child of the window and not of the grid, so the grid's bounds do not clip the lifted card.
    EXPECT_EQ(feedback->parentWidget(), &window);
    EXPECT_TRUE(feedback->isVisible());
    QWidget *slot = root->slotFor(QStringLiteral("A"));
    // The lifted card is 1.05 times the slot.
    EXPECT_GT(feedback->width(), slot->width() * 1.05);
    // The card has left its slot, so nothing is found at the slot's centre.
    EXPECT_EQ(slot->childAt(slot->rect().center()), nullptr);

    const QPoint far = centreOf(QStringLiteral("B"));
    moveTo(far);
    EXPECT_TRUE(feedback->geometry().contains(far));
    release(far);
    EXPECT_FALSE(BoardDragController::of(root)->isDragging());
    EXPECT_FALSE(root->activeDrag());
}

// `travel` is the length of the whole path in pixels, not the distance between press and release.
struct TravelCase {
    int travel;
    const char *events;
};

class DragTravelTest : public ReorderableBoardGridTest, public ::testing::WithParamInterface<TravelCase> {};

TEST_P(DragTravelTest, ALongPressReleasedBeforeTwelvePixelsIsATap)
{
    showCollection();
    const QPoint start = centreOf(QStringLiteral("A"));
    pickUp(QStringLiteral("A"));
    // The path is summed over the moves: there and back.
    const int half = GetParam().travel / 2;
    // For 13 the steps are 6 across and 7 down. The straight distance is only about 9, so a grid
    // that measured displacement would still take this for a tap.
    moveTo(start + QPoint(half, 0));
    moveTo(start + QPoint(half, GetParam().travel - half));
    release(start + QPoint(half, GetParam().travel - half));

    const QString expected = QString::fromLatin1(GetParam().events);
    EXPECT_EQ(events, expected.isEmpty() ? QStringList{} : QStringList{expected});
    // The pointer never left A's slot, so the order must stand whether or not a tap is reported.
    EXPECT_EQ(reorderIdsText(root->displayBoards()), QStringLiteral("F,G,A,B"));
    EXPECT_FALSE(root->localOrder());
}

// The limit itself is included: 12 pixels still give the tap, 13 do not.
INSTANTIATE_TEST_SUITE_P(Travel, DragTravelTest,
                         ::testing::Values(TravelCase{0, "root tap A"}, TravelCase{12, "root tap A"},
                                           TravelCase{13, ""}));

struct DropCase {
    const char *name;
    const char *from;
    const char *onto;
    const char *events;
    // The payload says that a target acted on it.
    bool accepted;
};

class DropRulesTest : public ReorderableBoardGridTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropRulesTest, TheDropGoesToTheRuleOfTheSlotUnderThePointer)
{
    showCollection();
    const BoardGridDragPtr drag = dragOnto(QString::fromLatin1(GetParam().from), QString::fromLatin1(GetParam().onto));
    // An empty text must become an empty list, because a list holding one empty string would not
    // equal it.
    const QString expected = QString::fromLatin1(GetParam().events);
    EXPECT_EQ(events, expected.isEmpty() ? QStringList{} : QStringList{expected});
    ASSERT_TRUE(drag);
    EXPECT_TRUE(drag->moved);
    EXPECT_EQ(drag->accepted, GetParam().accepted);
}

// The signal comes from the grid that receives the board, not from the one it left. `accepted` is
// true when a board enters a folder or crosses to another grid; a reorder within one grid leaves
// it false even though the order changes, as with F dropped on G.
INSTANTIATE_TEST_SUITE_P(
    Rules, DropRulesTest,
    ::testing::Values(DropCase{"BoardIntoAFolder", "A", "G", "root into A G", true},
                      DropCase{"BandMemberIntoAnotherFolder", "X", "G", "root into X G", true},
                      DropCase{"BandMemberOntoItsOwnFolderRefused", "X", "F", "", false},
                      DropCase{"FolderOntoFolderOnlyReorders", "F", "G", "root reorder G,F,A,B", false},
                      DropCase{"BandMemberOntoTheTopLevel", "X", "A", "root cross X F,G,X,A,B", true},
                      DropCase{"TopLevelBoardIntoTheBand", "B", "Y", "band cross B X,B,Y", true},
                      DropCase{"OtherCollectionOntoABoardRefused", "P", "A", "", false},
                      DropCase{"OtherCollectionOntoAFolderRefused", "P", "G", "", false},
                      DropCase{"OntoAnotherCollectionRefused", "A", "Q", "", false}),
    [](const ::testing::TestParamInfo<DropCase> &info) { return std::string(info.param.name); });

TEST_F(ReorderableBoardGridTest, ABoardOverAFolderItMayEnterShowsThePlate)
{
    showCollection();
    pickUp(QStringLiteral("A"));
    moveTo(centreOf(QStringLiteral("A")) + QPoint(20, 0));
    // A reference into the payload that the grid holds, so it is valid until the release at the
    // end of the test.
    const BoardGridDrag &drag = *root->activeDrag();
    const BoardEntity &g = *known.at(QStringLiteral("G"));
    const BoardEntity &f = *known.at(QStringLiteral("F"));
    EXPECT_TRUE(root->folderDrop(g, drag));
    // The member of F may not enter F, and a folder enters no folder.
    const BoardGridDrag member{
        .board = known.at(QStringLiteral("X")), .gridToken = band->gridToken(), .collectionToken = collection};
    EXPECT_FALSE(root->folderDrop(f, member));
    EXPECT_TRUE(root->folderDrop(g, member));
    const BoardGridDrag folder{
        .board = known.at(QStringLiteral("F")), .gridToken = root->gridToken(), .collectionToken = collection};
    EXPECT_FALSE(root->folderDrop(g, folder));
    // Refused as content, the folder is still welcome on the slot, where a drop reorders instead.
    EXPECT_TRUE(root->slotAccepts(g, folder));
    release(centreOf(QStringLiteral("A")));
}

TEST_F(ReorderableBoardGridTest, OneDragAtATime)
{
    showCollection();
    pickUp(QStringLiteral("A"));
    ASSERT_TRUE(root->activeDrag());
    // A second long press while the first drag runs starts nothing.
    pickUp(QStringLiteral("P"));
    EXPECT_FALSE(foreign->activeDrag());
    EXPECT_FALSE(foreign->dragIndex());
    // Ends the drag of A, so that none is left running when the fixture is torn down.
    release(centreOf(QStringLiteral("A")));
}

// The lifted card hides the pressed one: the window holds the pointer while the drag runs, so
// the moves and the release reach the drag whichever widget they would have gone to, and lets it
// go at the drop.
TEST_F(ReorderableBoardGridTest, TheWindowHoldsThePointerWhileADragRuns)
{
    showCollection();
    // The grabber is shared by the whole application, so this makes sure that nothing else held
    // the pointer before the drag.
    ASSERT_EQ(QWidget::mouseGrabber(), nullptr);
    pickUp(QStringLiteral("A"));
    ASSERT_TRUE(root->activeDrag());
    EXPECT_EQ(QWidget::mouseGrabber(), &window);
    release(centreOf(QStringLiteral("B")));
    EXPECT_FALSE(root->activeDrag());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// `hostIds` is the list the host sends after A was dropped on C, when the grid shows B,C,A,D.
struct HostListCase {
    const char *name;
    const char *hostIds;
    // The order shown after the host's list, and whether the reorder is still held.
    const char *shown;
    // Whether `localOrder` still has a value, which `shown` alone cannot tell when the host's list
    // equals the reorder.
    bool held;
};

class HostListTest : public ReorderableBoardGridTest, public ::testing::WithParamInterface<HostListCase> {};

TEST_P(HostListTest, TheReorderIsShownUntilTheHostsListShowsItOrOtherBoards)
{
    const std::vector<BoardEntityPtr> boards = reorderBoards({"A", "B", "C", "D"});
    // The host's list is built from the same entities, plus a new board E, so the cases differ in
    // order and membership and not in the boards themselves.
    std::map<QString, BoardEntityPtr> byId;
    for (const BoardEntityPtr &board : boards)
        byId[board->id] = board;
    byId[QStringLiteral("E")] = test::sharedBoard(QStringLiteral("E"));
    root->setBoards(boards);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    dragOnto(QStringLiteral("A"), QStringLiteral("C"));
    ASSERT_EQ(reorderIdsText(root->displayBoards()), QStringLiteral("B,C,A,D"));

    // Stands for the host's answer to the reorder signal.
    root->setBoards(reorderBoards(QString::fromLatin1(GetParam().hostIds).split(QLatin1Char(',')), byId));

    EXPECT_EQ(reorderIdsText(root->displayBoards()), QString::fromLatin1(GetParam().shown));
    EXPECT_EQ(root->localOrder().has_value(), GetParam().held);
    // What is shown is what is laid out: the first shown board takes the first place.
    const QString first = QString::fromLatin1(GetParam().shown).section(QLatin1Char(','), 0, 0);
    // (8, 8) is where the first card stands; a grid that changed its list but not its layout would
    // fail here.
    EXPECT_EQ(root->slotFor(first)->geometry().topLeft(), QPoint(8, 8));
}

// The same boards in the old order look like a host that has not caught up, so the reorder stays.
// A list equal to the reorder makes it needless, and an added or removed board makes it outdated;
// in both cases the host's list is taken as it is.
INSTANTIATE_TEST_SUITE_P(Lists, HostListTest,
                         ::testing::Values(HostListCase{"OldOrderKeepsTheReorder", "A,B,C,D", "B,C,A,D", true},
                                           HostListCase{"NewOrderArrived", "B,C,A,D", "B,C,A,D", false},
                                           HostListCase{"BoardAdded", "A,B,C,D,E", "A,B,C,D,E", false},
                                           HostListCase{"BoardRemoved", "A,B,D", "A,B,D", false}),
                         [](const ::testing::TestParamInfo<HostListCase> &info) {
                             // GoogleTest appends this to the test's name, so the names must be
                             // unique within the suite and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

TEST_F(ReorderableBoardGridTest, TheHostCanDropTheReorder)
{
    root->setBoards(reorderBoards({"A", "B", "C", "D"}));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    dragOnto(QStringLiteral("D"), QStringLiteral("A"));
    // Makes sure that there is a reorder to drop; otherwise the checks below would pass without
    // testing anything.
    ASSERT_TRUE(root->localOrder());
    root->dropLocalOrder();
    EXPECT_FALSE(root->localOrder());
    // The grid falls back to the last list it was given, without a new call to `setBoards`.
    EXPECT_EQ(reorderIdsText(root->displayBoards()), QStringLiteral("A,B,C,D"));
    EXPECT_EQ(root->slotFor(QStringLiteral("A"))->geometry().topLeft(), QPoint(8, 8));
}

struct EdgeScrollCase {
    const char *name;
    // -1 is a marker and not an offset: the bar then starts 20 before its maximum, which depends
    // on the layout and is not known in the table.
    int startOffset;
    // The pointer's distance from the window's top edge (negative: from the bottom edge).
    int fromTop;
    // The expected bar value after each move, so its length also sets the number of moves. For a
    // start of -1 the values are relative to the maximum.
    std::vector<int> offsets;
};

// Uses none of the shared fixture, since it needs a single grid inside a scroll area.
class EdgeScrollTest : public ::testing::TestWithParam<EdgeScrollCase> {};

TEST_P(EdgeScrollTest, EachPointerMoveNearAnEdgeScrollsFourteenPixelsWithinTheRange)
{
    test::ManualUiClock clock;
    QWidget window;
    window.resize(600, 400);
    auto *area = new QScrollArea(&window);
    area->setGeometry(0, 0, 600, 400);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *grid = new ReorderableBoardGrid(std::make_shared<const BoardDragToken>(),
                                          [](const BoardEntityPtr &) { return new ReorderTestCard; });
    // One column makes the cards tall enough to overflow the 400 pixel area; the range is asserted
    // below before it is used.
    grid->setColumns(1, 1.0);
    grid->setBoards(reorderBoards({"A", "B", "C"}));
    grid->setScrollArea(area);
    area->setWidget(grid);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QScrollBar *bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    const EdgeScrollCase &c = GetParam();
    bar->setValue(c.startOffset == -1 ? bar->maximum() - 20 : c.startOffset);

    // Whichever card lies under the middle of the window's upper half.
    const QPoint press(300, 150);
    QWidget *card = window.childAt(press);
    ASSERT_NE(card, nullptr);
    // The press position is translated into the card's own coordinates, as mouseClick and
    // mousePress expect a point inside the widget they are given.
    QTest::mousePress(card, Qt::LeftButton, {}, card->mapFrom(&window, press));
    clock.advance(ReorderableBoardGrid::kLongPress);
    ASSERT_TRUE(grid->activeDrag());

    // A negative distance counts up from the bottom: -50 in a window 400 high is y = 350.
    const int y = c.fromTop >= 0 ? c.fromTop : window.height() + c.fromTop;
    std::vector<int> seen;
    for (std::size_t i = 0; i < c.offsets.size(); ++i) {
        // The x swaps between 300 and 301, so two moves in a row never have the same position and
        // cannot be taken for no move at all.
        QTest::mouseMove(&window, QPoint(press.x() + static_cast<int>(i % 2), y));
        // Read after each move and not once at the end, so the size of the single steps is checked
        // as well.
        seen.push_back(c.startOffset == -1 ? bar->value() - bar->maximum() : bar->value());
    }
    EXPECT_EQ(seen, c.offsets);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(press.x(), y));
}

// From 44 the steps are 30, 16 and 2, and the next would be -12, which is held at 0. At the
// bottom, -20 goes to -6 and then stops at 0 instead of 8. A pointer at 89 still scrolls; at 200
// it does not.
INSTANTIATE_TEST_SUITE_P(Edges, EdgeScrollTest,
                         ::testing::Values(EdgeScrollCase{"NearTheTopUpToTheStart", 44, 50, {30, 16, 2, 0, 0}},
                                           EdgeScrollCase{"JustInsideTheTopBand", 44, 89, {30, 16}},
                                           EdgeScrollCase{"OutsideTheBands", 44, 200, {44, 44}},
                                           // Offsets below the end of the range.
                                           EdgeScrollCase{"NearTheBottomUpToTheEnd", -1, -50, {-6, 0, 0}}),
                         [](const ::testing::TestParamInfo<EdgeScrollCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace kivoru
