#include "presentation/home/board_collection_view.h"

#include "home_tools_fixture.h"
#include "platform/owned_task.h"
#include "presentation/home/board_folder_card.h"
#include "presentation/home/board_grid_layout.h"
#include "presentation/home/collection_color_choices.h"
#include "presentation/home/collection_geometry.h"
#include "presentation/home/home_logic.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/reorderable_board_grid.h"
#include "presentation/widgets/snack_bar.h"
#include "support/bounded_task.h"
#include "support/manual_ui_clock.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace kivoru {
namespace {

using test::processPendingEvents;
using test::runWithin;
using test::valueWithin;
using test::waitUntil;

BoardEntity collectionFolder(const QString &id, BoardEntityChanges changes = {})
{
    BoardEntity folder = test::namedBoard(id, QStringLiteral("Folder ") + id, changes);
    folder.isFolder = true;
    return folder;
}

BoardEntity collectionBoard(const QString &id, BoardEntityChanges changes = {})
{
    return test::namedBoard(id, QStringLiteral("Board ") + id, changes);
}

QStringList collectionIdsOf(const std::vector<BoardEntityPtr> &boards)
{
    QStringList ids;
    for (const BoardEntityPtr &board : boards)
        ids << board->id;
    return ids;
}

std::vector<BoardEntityPtr> collectionShared(const std::vector<BoardEntity> &boards)
{
    std::vector<BoardEntityPtr> out;
    for (const BoardEntity &board : boards)
        out.push_back(std::make_shared<const BoardEntity>(board));
    return out;
}

// ---- Which boards a collection shows ----

struct VisibleCase {
    const char *name;
    std::optional<QString> openFolder;
    QStringList expected;
};

class BoardCollectionVisibleTest : public testing::TestWithParam<VisibleCase> {};

// F and G are folders (G itself names F as its folder); a and b are in F; c names a deleted
// folder; d is loose.
TEST_P(BoardCollectionVisibleTest, ShowsFoldersWithTheirMembersInside)
{
    const VisibleCase &c = GetParam();
    const BoardCollection collection(collectionShared({
        collectionBoard(QStringLiteral("a"), {.folderId = QStringLiteral("F")}),
        collectionFolder(QStringLiteral("F")),
        collectionBoard(QStringLiteral("c"), {.folderId = QStringLiteral("gone")}),
        collectionFolder(QStringLiteral("G"), {.folderId = QStringLiteral("F")}),
        collectionBoard(QStringLiteral("d")),
        collectionBoard(QStringLiteral("b"), {.folderId = QStringLiteral("F")}),
    }));
    EXPECT_EQ(collectionIdsOf(collection.folders), QStringList({"F", "G"}));
    EXPECT_EQ(collectionIdsOf(collection.visible(c.openFolder)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardCollectionVisibleTest,
                         testing::Values(
                             // A deleted folder's member and a folder naming a folder stand at the top level.
                             VisibleCase{"TopLevel", std::nullopt, {"F", "c", "G", "d"}},
                             VisibleCase{"OpenFolderGivesItsMembersOnly", QStringLiteral("F"), {"a", "b"}},
                             VisibleCase{"AnOpenFolderWithoutMembers", QStringLiteral("G"), {}},
                             VisibleCase{
                                 "AnIdOfNoFolderGivesTheTopLevel", QStringLiteral("gone"), {"F", "c", "G", "d"}},
                             VisibleCase{"ABoardIdIsNoFolder", QStringLiteral("d"), {"F", "c", "G", "d"}}),
                         [](const testing::TestParamInfo<VisibleCase> &info) { return std::string(info.param.name); });

// ---- The view over a real store ----

class BoardCollectionViewTest : public test::HomeToolsFixture {
protected:
    BoardCollectionViewTest()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_layout = layout;
        window.resize(1000, 900);
    }
    ~BoardCollectionViewTest() override { delete view; }

    // The view over every live board of the store, in the store's order, with the card builder
    // recording the actions each board gets.
    BoardCollectionView *show(BoardCollectionConfig config = {}, bool editable = true)
    {
        config.editable = editable;
        if (!config.itemBuilder)
            config.itemBuilder = [this](const BoardEntityPtr &board, const std::optional<CollectionBoardActions> &a) {
                actions[board->id] = a;
                auto *card = new QWidget;
                card->setObjectName(QStringLiteral("card-") + board->id);
                return card;
            };
        view = new BoardCollectionView(container, allBoards(), std::move(config));
        QObject::connect(view, &BoardCollectionView::changed, view, [this] { ++changes; });
        m_layout->addWidget(view);
        window.show();
        processPendingEvents();
        return view;
    }
    // The host's stream: the store's boards again.
    void refresh()
    {
        view->setBoards(allBoards());
        view->rebuildNow();
    }
    // A write of the store held until released.
    struct HeldWrite {
        bool started = false;
        bool released = false;
    };
    static QCoro::Task<> held(std::shared_ptr<HeldWrite> write)
    {
        write->started = true;
        while (!write->released)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
    QString snackText() const
    {
        SnackBar *bar = SnackBar::current(&window);
        return bar ? bar->message() : QString();
    }

    // A long press on the card of `id`, then the pointer moved on past the drag threshold.
    // The card of `id` on screen (a replaced one may wait for its deletion).
    QWidget *cardOf(const QString &id) const
    {
        for (QWidget *card : view->findChildren<QWidget *>(QStringLiteral("card-") + id))
            if (card->isVisible())
                return card;
        return nullptr;
    }
    void pickUp(const QString &id)
    {
        processPendingEvents();
        QWidget *card = cardOf(id);
        ASSERT_TRUE(card);
        QTest::mousePress(card, Qt::LeftButton, {}, card->rect().center());
        clock.advance(ReorderableBoardGrid::kLongPress);
        const QPoint start = card->mapTo(&window, card->rect().center());
        QTest::mouseMove(&window, start + QPoint(20, 0));
        QTest::mouseMove(&window, start + QPoint(40, 0));
    }
    void dropAt(QPoint windowPos)
    {
        QTest::mouseMove(&window, windowPos);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, windowPos);
    }
    QPoint centreOf(const QString &id)
    {
        QWidget *widget = cardOf(id);
        return widget ? widget->mapTo(&window, widget->rect().center()) : QPoint();
    }

    test::ManualUiClock clock;
    QVBoxLayout *m_layout = nullptr;
    BoardCollectionView *view = nullptr;
    std::map<QString, std::optional<CollectionBoardActions>> actions;
    int changes = 0;
};

// One open folder per collection key, kept in the shared map: opening another closes the
// first, other keys keep theirs, and a view made again under the key shows it open.
TEST_F(BoardCollectionViewTest, OneOpenFolderPerKeyOutlivesTheView)
{
    add(collectionFolder(QStringLiteral("F")));
    add(collectionFolder(QStringLiteral("G")));
    add(collectionBoard(QStringLiteral("a"), {.folderId = QStringLiteral("G")}));
    auto open = container.read(openCollectionFoldersProvider.notifier());
    open->setState({{QStringLiteral("other"), QStringLiteral("X")}});
    show({.collectionKey = QStringLiteral("home:u:mine")});

    view->toggleFolder(QStringLiteral("F"));
    processPendingEvents();
    ASSERT_TRUE(view->band());
    EXPECT_EQ(view->band()->folder()->id, QStringLiteral("F"));
    view->toggleFolder(QStringLiteral("G"));
    processPendingEvents();
    EXPECT_EQ(open->state(), (OpenFolders{{QStringLiteral("other"), QStringLiteral("X")},
                                          {QStringLiteral("home:u:mine"), QStringLiteral("G")}}));
    EXPECT_TRUE(view->folderCardFor(QStringLiteral("G"))->isExpanded());
    EXPECT_FALSE(view->folderCardFor(QStringLiteral("F"))->isExpanded());

    // Leaving the home and coming back builds the view again.
    delete view;
    show({.collectionKey = QStringLiteral("home:u:mine")});
    ASSERT_TRUE(view->band());
    EXPECT_EQ(view->band()->folder()->id, QStringLiteral("G"));
    EXPECT_TRUE(view->findChild<QWidget *>(QStringLiteral("card-a"))->isVisible());

    // A view without a key keeps its folder to itself.
    delete view;
    show();
    view->toggleFolder(QStringLiteral("F"));
    processPendingEvents();
    EXPECT_EQ(view->openFolderId(), QStringLiteral("F"));
    EXPECT_EQ(openFolderOf(open->state(), QStringLiteral("home:u:mine")), QStringLiteral("G"));
}

// While a change is written, a second one is dropped (not queued), the band's buttons and the
// folder cards' add buttons are off; afterwards the change was announced once.
TEST_F(BoardCollectionViewTest, ASecondWriteWhileBusyIsDropped)
{
    add(collectionFolder(QStringLiteral("F")));
    show({.collectionKey = QStringLiteral("k")});
    view->openFolder(QStringLiteral("F"));
    processPendingEvents();
    auto *add = view->findChild<QAbstractButton *>(QStringLiteral("folder-band-add-F"));
    ASSERT_TRUE(add);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(view->folderCardFor(QStringLiteral("F"))->hasAddButton());

    auto first = std::make_shared<HeldWrite>();
    bool firstDone = false;
    continueWith(view->save([first] { return held(first); }), view, [&firstDone](bool) { firstDone = true; });
    ASSERT_TRUE(first->started);
    EXPECT_TRUE(view->isBusy());
    EXPECT_FALSE(add->isEnabled());
    EXPECT_FALSE(view->folderCardFor(QStringLiteral("F"))->hasAddButton());

    bool secondRan = false;
    const bool secondSaved = valueWithin(view->save([&secondRan]() -> QCoro::Task<> {
        secondRan = true;
        co_return;
    }));
    EXPECT_FALSE(secondSaved);
    EXPECT_FALSE(secondRan);

    first->released = true;
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_FALSE(view->isBusy());
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(view->folderCardFor(QStringLiteral("F"))->hasAddButton());
    EXPECT_EQ(changes, 1);
}

// Each refusal of the store reaches the snack bar as "Error: Bad state: ..."; any other failure
// with its own text. Nothing is written and no change is announced.
TEST_F(BoardCollectionViewTest, RefusedMovesShowTheStoresReason)
{
    add(collectionFolder(QStringLiteral("F")));
    add(collectionFolder(QStringLiteral("T"), {.isTemplate = true}));
    add(collectionBoard(QStringLiteral("a")));
    BoardEntity locked = collectionBoard(QStringLiteral("locked"));
    locked.isLocked = true;
    add(locked);
    show();
    struct Case {
        const char *name;
        QString board;
        QString folder;
        QString expected;
    };
    const Case cases[] = {
        {"NoFolder", "a", "locked", "Error: Bad state: Folder is no longer available"},
        {"LockedBoard", "locked", "F", "Error: Bad state: Board cannot be moved"},
        {"OtherKind", "a", "T", "Error: Bad state: Folder belongs to another collection"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<BoardRepository> repository = boards();
        const bool saved = valueWithin(view->save(
            [repository, c]() -> QCoro::Task<> { return repository->moveBoardsToFolder({c.board}, c.folder); }));
        EXPECT_FALSE(saved);
        EXPECT_EQ(snackText(), c.expected);
        EXPECT_EQ(stored(c.board)->folderId, std::nullopt);
        EXPECT_FALSE(view->isBusy());
    }
    const bool saved = valueWithin(view->save([]() -> QCoro::Task<> {
        throw std::runtime_error("disk full");
        co_return;
    }));
    EXPECT_FALSE(saved);
    EXPECT_EQ(snackText(), QStringLiteral("Error: disk full"));
    EXPECT_EQ(changes, 0);
}

// Without an open folder the room after the first folder's row is the row spacing, or nothing
// when that row is the last: the grid is exactly as tall as one without folders.
TEST_F(BoardCollectionViewTest, TheSpacerKeepsTheRowSpacing)
{
    struct Case {
        const char *name;
        int boards;
        bool rowsFollow;
    };
    const Case cases[] = {{"RowsFollow", 9, true}, {"LastRow", 2, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        delete view;
        for (const BoardEntityPtr &board : allBoards())
            runWithin(boards()->deleteBoard(board->id));
        // The store lists the newest first: the folder leads the first row.
        const QString prefix = QString::fromLatin1(c.name);
        for (int i = 0; i < c.boards; ++i)
            add(collectionBoard(prefix + QString::number(i)));
        add(collectionFolder(prefix + QStringLiteral("F")));
        show();
        ASSERT_EQ(view->topGrid()->cards().size(), std::size_t(c.boards + 1));
        ASSERT_EQ(view->folderCardFor(prefix + QStringLiteral("F")), view->topGrid()->cards().front().data());
        BoardGridLayout *grid = view->topGrid();
        const int width = 1000;
        const BoardGridGeometry plain =
            boardGridGeometry(width, c.boards + 1, grid->columnsFor(width), grid->aspectFor(width), std::nullopt,
                              std::nullopt, Qt::LeftToRight);
        EXPECT_EQ(grid->heightForWidth(width), static_cast<int>(std::ceil(plain.height)));
        EXPECT_DOUBLE_EQ(grid->geometryFor(width).expansion.height(), c.rowsFollow ? 16.0 : 0.0);
    }
}

// The view hands actions to the cards only while editable, "Remove from folder" only to a
// member; a folder's band offers its buttons and texts accordingly.
TEST_F(BoardCollectionViewTest, ActionsAndBandFollowEditability)
{
    add(collectionFolder(QStringLiteral("F")));
    add(collectionFolder(QStringLiteral("E")));
    add(collectionBoard(QStringLiteral("in"), {.folderId = QStringLiteral("F")}));
    add(collectionBoard(QStringLiteral("out")));
    struct Case {
        const char *name;
        bool editable;
        QString emptyText;
    };
    const Case cases[] = {
        {"Editable", true, "This folder is empty. Choose Add boards or drag a board onto the folder."},
        {"ReadOnly", false, "No boards yet"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        delete view;
        actions.clear();
        show({}, c.editable);
        view->openFolder(QStringLiteral("F"));
        processPendingEvents();
        ASSERT_TRUE(actions.count(QStringLiteral("in")) && actions.count(QStringLiteral("out")));
        EXPECT_EQ(actions[QStringLiteral("out")].has_value(), c.editable);
        EXPECT_EQ(actions[QStringLiteral("in")].has_value(), c.editable);
        if (c.editable) {
            EXPECT_TRUE(actions[QStringLiteral("in")]->removeFromFolder);
            EXPECT_FALSE(actions[QStringLiteral("out")]->removeFromFolder);
            EXPECT_TRUE(actions[QStringLiteral("out")]->moveToFolder && actions[QStringLiteral("out")]->editBorder);
        }
        EXPECT_EQ(view->folderCardFor(QStringLiteral("F"))->hasAddButton(), c.editable);
        EXPECT_EQ(view->findChild<QAbstractButton *>(QStringLiteral("folder-band-delete-F")) != nullptr, c.editable);
        EXPECT_TRUE(view->findChild<QAbstractButton *>(QStringLiteral("folder-collapse-F")));
        view->openFolder(QStringLiteral("E"));
        processPendingEvents();
        auto *empty = view->band()->findChild<QLabel *>(QStringLiteral("folder-band-empty"));
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->text(), c.emptyText);
    }
}

// A card that does not draw its border gets one drawn over it: the board's colour, the brand
// green for a text that is no colour, none without a colour.
TEST_F(BoardCollectionViewTest, BorderOverCardsThatDoNotDrawIt)
{
    add(collectionBoard(QStringLiteral("blue"), {.cardBorderColor = QStringLiteral("#3A7BD5")}));
    add(collectionBoard(QStringLiteral("bad"), {.cardBorderColor = QStringLiteral("not a colour")}));
    add(collectionBoard(QStringLiteral("none")));
    for (const bool cardsDraw : {false, true}) {
        SCOPED_TRACE(cardsDraw);
        delete view;
        show({.cardsDrawBorder = cardsDraw});
        auto borderOf = [this](const QString &id) -> QWidget * {
            return view->findChild<QWidget *>(QStringLiteral("card-") + id)
                ->findChild<QWidget *>(QStringLiteral("card-border"));
        };
        if (cardsDraw) {
            EXPECT_FALSE(borderOf(QStringLiteral("blue")));
            continue;
        }
        ASSERT_TRUE(borderOf(QStringLiteral("blue")) && borderOf(QStringLiteral("bad")));
        EXPECT_FALSE(borderOf(QStringLiteral("none")));
        const QImage blue = borderOf(QStringLiteral("blue"))->grab().toImage();
        const QImage bad = borderOf(QStringLiteral("bad"))->grab().toImage();
        // The middle of the start edge lies on the 5-pixel line.
        EXPECT_EQ(blue.pixelColor(2, blue.height() / 2).rgb(), QColor(0x3A, 0x7B, 0xD5).rgb());
        EXPECT_EQ(bad.pixelColor(2, bad.height() / 2).rgb(), QColor(0x7C, 0xB6, 0x7C).rgb());
        EXPECT_EQ(borderOf(QStringLiteral("blue"))->geometry(),
                  view->findChild<QWidget *>(QStringLiteral("card-blue"))->rect());
    }
}

// Drops on the band and on the collection: a loose board dropped on the band joins the folder,
// a member dropped outside its folder's cards leaves it, a loose board dropped on the
// collection and a drag that never moved change nothing, and a drag of another view is refused.
TEST_F(BoardCollectionViewTest, DropsOnTheBandAndTheCollection)
{
    add(collectionFolder(QStringLiteral("F")));
    add(collectionBoard(QStringLiteral("in"), {.folderId = QStringLiteral("F")}));
    add(collectionBoard(QStringLiteral("out")));
    show({.collectionKey = QStringLiteral("k")});
    view->openFolder(QStringLiteral("F"));
    processPendingEvents();
    BoardDropTarget *band = view->band();
    auto *area = dynamic_cast<BoardDropTarget *>(view->findChild<QWidget *>(QStringLiteral("collection-drop-area")));
    ASSERT_TRUE(band && area);
    auto drag = [this](const QString &id, bool moved, BoardDragTokenPtr token = nullptr) {
        return BoardGridDrag{.board = stored(id),
                             .gridToken = std::make_shared<const BoardDragToken>(),
                             .collectionToken = token ? token : view->collectionToken(),
                             .moved = moved};
    };

    EXPECT_FALSE(band->acceptsDrop(drag(QStringLiteral("in"), true)));
    EXPECT_FALSE(area->acceptsDrop(drag(QStringLiteral("out"), true)));
    EXPECT_FALSE(band->acceptsDrop(drag(QStringLiteral("out"), true, std::make_shared<const BoardDragToken>())));
    EXPECT_FALSE(band->acceptsDrop(drag(QStringLiteral("F"), true)));

    BoardGridDrag still = drag(QStringLiteral("out"), false);
    ASSERT_TRUE(band->acceptsDrop(still));
    // A drag over the band lights it over 150 ms, and the light goes when it leaves.
    FolderBand *shown = view->band();
    const QColor folderColor = toQColor(colors(shown).primary);
    const QColor surface = toQColor(colors(shown).surface);
    EXPECT_EQ(shown->fillColor(), blendOver(folderColor, 22, surface));
    band->dragEntered(still);
    clock.advance(std::chrono::milliseconds(80));
    EXPECT_NE(shown->fillColor(), blendOver(folderColor, 52, surface));
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(shown->fillColor(), blendOver(folderColor, 52, surface));
    band->dragLeft();
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(shown->fillColor(), blendOver(folderColor, 22, surface));
    band->dropped(still);
    EXPECT_FALSE(still.accepted);

    BoardGridDrag join = drag(QStringLiteral("out"), true);
    band->dropped(join);
    EXPECT_TRUE(join.accepted);
    ASSERT_TRUE(waitUntil([&] { return stored(QStringLiteral("out"))->folderId == QStringLiteral("F"); }));
    ASSERT_TRUE(waitUntil([&] { return !view->isBusy(); }));

    BoardGridDrag leave = drag(QStringLiteral("in"), true);
    ASSERT_TRUE(area->acceptsDrop(leave));
    area->dropped(leave);
    ASSERT_TRUE(waitUntil([&] { return !stored(QStringLiteral("in"))->folderId && !view->isBusy(); }));
    EXPECT_EQ(changes, 2);

    refresh();
    EXPECT_EQ(collectionIdsOf(view->band()->folder() ? BoardCollection(allBoards()).visible(QStringLiteral("F"))
                                                     : std::vector<BoardEntityPtr>{}),
              QStringList({"out"}));
}

// A reorder whose write fails shows the error and the grid goes back to the stored order.
TEST_F(BoardCollectionViewTest, AFailedReorderShowsTheStoredOrderAgain)
{
    add(collectionBoard(QStringLiteral("a")));
    add(collectionBoard(QStringLiteral("b")));
    std::vector<QStringList> written;
    show({.reorderable = true});
    // The host fails to store the order.
    QObject::connect(view, &BoardCollectionView::reorderRequested, view,
                     [this, &written](std::vector<BoardEntityPtr> order) {
                         written.push_back(collectionIdsOf(order));
                         view->reorderFailed(std::make_exception_ptr(std::runtime_error("disk full")));
                     });
    auto *grid = qobject_cast<ReorderableBoardGrid *>(view->topGrid());
    ASSERT_TRUE(grid);
    const QStringList storedOrder = collectionIdsOf(grid->boards());
    ASSERT_EQ(storedOrder.size(), 2);

    ASSERT_NO_FATAL_FAILURE(pickUp(storedOrder[0]));
    dropAt(centreOf(storedOrder[1]));
    ASSERT_EQ(written, (std::vector<QStringList>{{storedOrder[1], storedOrder[0]}}));
    ASSERT_TRUE(waitUntil([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), QStringLiteral("Error: disk full"));
    EXPECT_FALSE(grid->localOrder());
    EXPECT_EQ(collectionIdsOf(grid->displayBoards()), storedOrder);
}

// Dragged by hand: a member released over its own band, outside every card, leaves the folder;
// a loose board dropped on the folder's card joins it.
TEST_F(BoardCollectionViewTest, DraggingABoardOutOfItsFolderAndIntoAnother)
{
    add(collectionFolder(QStringLiteral("F")));
    add(collectionBoard(QStringLiteral("in"), {.folderId = QStringLiteral("F")}));
    add(collectionBoard(QStringLiteral("loose")));
    show({.reorderable = true, .collectionKey = QStringLiteral("k")});
    view->openFolder(QStringLiteral("F"));
    processPendingEvents();
    clock.advance(BoardGridLayout::kExpansionAnimation + std::chrono::milliseconds(50));
    ASSERT_TRUE(view->band() && view->band()->isVisible());

    ASSERT_NO_FATAL_FAILURE(pickUp(QStringLiteral("in")));
    // The band's header line, beside the collapse button: no card there.
    QWidget *collapse = view->findChild<QWidget *>(QStringLiteral("folder-collapse-F"));
    const QPoint header = collapse->mapTo(&window, QPoint(collapse->width() + 30, collapse->height() / 2));
    dropAt(header);
    ASSERT_TRUE(waitUntil([&] { return !stored(QStringLiteral("in"))->folderId && !view->isBusy(); }));

    refresh();
    ASSERT_NO_FATAL_FAILURE(pickUp(QStringLiteral("loose")));
    dropAt(view->folderCardFor(QStringLiteral("F"))->mapTo(&window, QPoint(20, 40)));
    ASSERT_TRUE(waitUntil([&] { return stored(QStringLiteral("loose"))->folderId == QStringLiteral("F"); }));
    EXPECT_TRUE(waitUntil([&] { return !view->isBusy(); }));
    EXPECT_EQ(changes, 2);
}

// Opening a folder grows the room after its row over 300 ms; closing shrinks it back to the
// row spacing, the band drawn until it is gone.
TEST_F(BoardCollectionViewTest, TheBandOpensAndClosesInPlace)
{
    // Newest first: the folder leads two rows of loose boards.
    for (int i = 0; i < 8; ++i)
        add(collectionBoard(QStringLiteral("b%1").arg(i),
                            {.folderId = i < 2 ? Clearable<QString>(QStringLiteral("F")) : Clearable<QString>()}));
    add(collectionFolder(QStringLiteral("F")));
    show();
    BoardGridLayout *grid = view->topGrid();
    ASSERT_DOUBLE_EQ(grid->shownExpansionHeight(), 16.0);

    view->openFolder(QStringLiteral("F"));
    processPendingEvents();
    ASSERT_TRUE(view->band());
    const double open = view->band()->heightForWidth(view->band()->width() > 0 ? view->band()->width() : 984);
    clock.advance(std::chrono::milliseconds(150));
    EXPECT_GT(grid->shownExpansionHeight(), 16.0);
    EXPECT_LT(grid->shownExpansionHeight(), open);
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_FALSE(grid->expansionAnimating());
    EXPECT_DOUBLE_EQ(grid->shownExpansionHeight(), view->band()->heightForWidth(view->band()->width()));

    QPointer<FolderBand> band = view->band();
    QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("folder-collapse-F")), Qt::LeftButton);
    processPendingEvents();
    EXPECT_FALSE(view->openFolderId());
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(band && band->isVisible());
    clock.advance(std::chrono::milliseconds(250));
    processPendingEvents();
    EXPECT_DOUBLE_EQ(grid->shownExpansionHeight(), 16.0);
    EXPECT_FALSE(band);
}

// The band's buttons and the card actions through their dialogs: a folder deleted alone (its
// members keep its id and stand at the top level, its band closes), "Outside folders" clearing
// such a member's folder, a border picked and stored, the folder renamed and recoloured.
TEST_F(BoardCollectionViewTest, DialogsOfTheBandAndTheCardsWriteThroughTheView)
{
    add(collectionFolder(QStringLiteral("G")));
    add(collectionBoard(QStringLiteral("m"), {.folderId = QStringLiteral("F")}));
    add(collectionFolder(QStringLiteral("F"), {.folderColor = QStringLiteral("#5A9A5A")}));
    show({.collectionKey = QStringLiteral("k")});
    view->openFolder(QStringLiteral("F"));
    processPendingEvents();
    auto click = [](const QString &name) {
        QAbstractButton *button = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (button = dialogButton(name)) && button->isVisible(); }))
            << name.toStdString();
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
    };

    // Renamed and recoloured.
    QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("folder-band-edit-F")), Qt::LeftButton);
    QLineEdit *name = nullptr;
    ASSERT_TRUE(waitUntil([&] { return openDialog() && (name = openDialog()->findChild<QLineEdit *>()); }));
    name->setText(QStringLiteral("  Snacks "));
    click(QStringLiteral("save"));
    ASSERT_TRUE(waitUntil([&] { return stored(QStringLiteral("F"))->name == QStringLiteral("Snacks"); }));
    EXPECT_EQ(stored(QStringLiteral("F"))->folderColor, QStringLiteral("#5A9A5A"));
    ASSERT_TRUE(waitUntil([&] { return !view->isBusy(); }));

    // Deleted alone.
    QTest::mouseClick(view->findChild<QAbstractButton *>(QStringLiteral("folder-band-delete-F")), Qt::LeftButton);
    click(QStringLiteral("confirm"));
    ASSERT_TRUE(waitUntil([&] {
        const BoardEntityPtr folder = stored(QStringLiteral("F"));
        return !folder || folder->deletedAt;
    }));
    ASSERT_TRUE(waitUntil([&] { return !view->isBusy() && !view->openFolderId(); }));
    EXPECT_EQ(stored(QStringLiteral("m"))->folderId, QStringLiteral("F"));
    refresh();
    EXPECT_FALSE(view->band());
    ASSERT_TRUE(cardOf(QStringLiteral("m")));
    EXPECT_TRUE(actions[QStringLiteral("m")]->removeFromFolder) << "its folder id stays";

    // "Move to folder": the member of the deleted folder goes outside every folder.
    actions[QStringLiteral("m")]->moveToFolder();
    ASSERT_TRUE(waitUntil([] { return dialogButton(QStringLiteral("move-folder-G")) != nullptr; }));
    EXPECT_FALSE(dialogButton(QStringLiteral("move-folder-F")));
    click(QStringLiteral("move-outside"));
    ASSERT_TRUE(waitUntil([&] { return !stored(QStringLiteral("m"))->folderId && !view->isBusy(); }));

    // "Board border": the second colour, stored.
    refresh();
    actions[QStringLiteral("m")]->editBorder();
    CollectionColorChoices *choices = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return openDialog() && (choices = openDialog()->findChild<CollectionColorChoices *>()); }));
    QTest::mouseClick(choices->swatches()[1], Qt::LeftButton);
    processPendingEvents();
    click(QStringLiteral("save"));
    ASSERT_TRUE(waitUntil(
        [&] { return stored(QStringLiteral("m"))->cardBorderColor == collectionColors()[1].hex && !view->isBusy(); }));
    EXPECT_EQ(changes, 4);
}

// A collection with an open folder's band, left to right and right to left, narrow and wide,
// saved in "board_collection" beside the test program for a person to look at.
TEST_F(BoardCollectionViewTest, ScreenshotsOfAnOpenFolder)
{
    for (int i = 0; i < 3; ++i)
        add(collectionBoard(QStringLiteral("in%1").arg(i), {.folderId = QStringLiteral("F")}));
    for (int i = 0; i < 5; ++i)
        add(collectionBoard(QStringLiteral("b%1").arg(i)));
    add(collectionFolder(QStringLiteral("G"), {.folderColor = QStringLiteral("#3A7BD5")}));
    add(collectionFolder(QStringLiteral("F"), {.folderColor = QStringLiteral("#E0823D")}));
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/board_collection");
    QDir().mkpath(dir);
    struct Shot {
        const char *name;
        Qt::LayoutDirection direction;
        int width;
    };
    const Shot shots[] = {{"ltr_wide", Qt::LeftToRight, 1000},
                          {"rtl_wide", Qt::RightToLeft, 1000},
                          {"ltr_narrow", Qt::LeftToRight, 420},
                          {"rtl_narrow", Qt::RightToLeft, 420}};
    BoardCollectionConfig config;
    config.collectionKey = QStringLiteral("shots");
    config.itemBuilder = [](const BoardEntityPtr &board, const std::optional<CollectionBoardActions> &) {
        auto *card = new QLabel(board->name);
        card->setObjectName(QStringLiteral("card-") + board->id);
        card->setAlignment(Qt::AlignCenter);
        card->setStyleSheet(QStringLiteral("background: white; border: 1px solid #B0B0B0; border-radius: 16px;"));
        return card;
    };
    for (const Shot &shot : shots) {
        SCOPED_TRACE(shot.name);
        delete view;
        const bool rtl = shot.direction == Qt::RightToLeft;
        language = rtl ? AppLanguage::he : AppLanguage::en;
        container.invalidate(appLanguageProvider);
        setLocalizationScope(&window, QLocale(rtl ? QStringLiteral("he") : QStringLiteral("en")));
        window.setLayoutDirection(shot.direction);
        window.resize(shot.width, 1100);
        show(config);
        view->openFolder(QStringLiteral("F"));
        processPendingEvents();
        clock.advance(BoardGridLayout::kExpansionAnimation + std::chrono::milliseconds(50));
        processPendingEvents();
        FolderBand *band = view->band();
        ASSERT_TRUE(band);
        const QImage image = window.grab().toImage();
        ASSERT_TRUE(image.save(dir + QStringLiteral("/open_folder_") + QString::fromLatin1(shot.name) + ".png"));
        // The bridge stands under the folder's card, which leads the first row at the start edge.
        QWidget *folderCard = view->folderCardFor(QStringLiteral("F"));
        const QRect bridge = band->bridgeRect().toAlignedRect().translated(band->mapTo(&window, QPoint()));
        const QRect card = folderCard->geometry().translated(folderCard->parentWidget()->mapTo(&window, QPoint()));
        EXPECT_LE(std::abs(bridge.center().x() - card.center().x()), 2);
        // The band box is filled in the folder's light colour below the bridge.
        const QPoint inBox = band->mapTo(&window, QPoint(band->width() / 2, FolderBand::kBridgeHeight + 4));
        EXPECT_EQ(image.pixelColor(inBox).rgb(), band->fillColor().rgb());
        // Its members show inside it.
        QWidget *member = cardOf(QStringLiteral("in0"));
        ASSERT_TRUE(member);
        EXPECT_TRUE(band->isAncestorOf(member));
    }
}

} // namespace
} // namespace kivoru
