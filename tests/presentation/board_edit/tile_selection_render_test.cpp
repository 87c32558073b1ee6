// The selection overlay and marks as they are drawn, and how presses around them behave; writes
// pictures to <build>/tests/tile_selection/.

#include "presentation/board_edit/edit_tile_grid.h"

#include "presentation/board_edit/edit_grid_canvas.h"
#include "presentation/board_edit/tile_edit_store_fixture.h"
#include "presentation/board_edit/tile_selection_model.h"
#include "presentation/board_edit/tile_selection_overlay.h"
#include "presentation/theme/app_style.h"
#include "support/color_near.h"
#include "support/event_loop.h"
#include "support/manual_ui_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace kivoru::test {
namespace {

using namespace std::chrono_literals;

// The multi-argument arg fills both places at once, so a percent sign in the directory is not
// replaced a second time. A failed save is an EXPECT, which marks the test as failed but lets its
// remaining checks run. The names are fixed, so a new run overwrites the pictures of the one
// before.
void saveSelectionPicture(const QImage &image, const QString &name)
{
    const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/tile_selection");
    QDir().mkpath(directory);
    const QString path = QStringLiteral("%1/%2.png").arg(directory, name);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    std::printf("tile selection: %s\n", qPrintable(path));
}

// A window of 800 x 520: the grid over a 60 px high toolbar button.
class TileSelectionRender : public TileEditStoreTest {
protected:
    void SetUp() override
    {
        TileEditStoreTest::SetUp();
        window.resize(800, 520);
        grid = new EditTileGrid(&window);
        // The grid starts at the window's origin, so a rectangle from cellRectInWidget also
        // indexes the picture grabbed from the window. Grid and toolbar share the 520 px height as
        // 460 + 60 without overlapping, which keeps a toolbar press outside the grid.
        grid->setGeometry(0, 0, 800, 460);
        grid->setServices(&container);
        toolbar = new QPushButton(&window);
        toolbar->setGeometry(0, 460, 800, 60);
    }

    // The direction is set on the window and reaches the grid by Qt's inheritance to child
    // widgets. Visible and total columns are equal, so the whole grid width is on screen. The grid
    // object is reused between calls, and a caller that needs a clean selection clears it itself.
    void show(const std::vector<TileEntity> &tiles, int columns, int rows, Qt::LayoutDirection direction)
    {
        window.setLayoutDirection(direction);
        grid->setInputs({.tiles = storeTiles(tiles),
                         .gridColumns = columns,
                         .gridRows = rows,
                         .visibleColumns = columns,
                         .boardId = QStringLiteral("b")});
        window.show();
        settle();
    }

    // Several passes let work that one pass posts run in a later one. The number is fixed, so this
    // does not wait for a slow result; a database write is awaited with waitUntil instead. The
    // manual clock is not moved here.
    static void settle()
    {
        for (int i = 0; i < 4; ++i)
            processPendingEvents();
    }

    // Takes the logical column: in right to left, column 0 is at the right edge. The tap goes
    // straight to tapAt, unlike the button presses below, which are sent as mouse events.
    void tapTile(int column, int row)
    {
        grid->tapAt(grid->cellRectInWidget(column, row).center());
        settle();
    }

    // Tiles that moved since the last case glide to their cells first.
    QImage shoot()
    {
        // The time must move before the events are processed, so that the grab shows the tiles at
        // rest and the sampled pixels lie where the cell rectangles say.
        clock.advance(300ms);
        settle();
        return window.grab().toImage();
    }

    // Declared before the window because members are destroyed in reverse: the window goes first
    // and deletes its children, the grid and the toolbar, while the clock still exists. The two
    // raw pointers therefore own nothing.
    ManualUiClock clock;
    QWidget window;
    EditTileGrid *grid = nullptr;
    QPushButton *toolbar = nullptr;
};

TEST_F(TileSelectionRender, TheOverlayStandsAroundTheTileAndMovesInsideNearTheWindowsEdges)
{
    struct Case {
        const char *name;
        int column, row;
        bool nearRight, nearBottom;
    };
    // A 4 x 3 grid filling the window's width: the last column ends 8 px from the right, the
    // last row 68 px above the window's bottom (the toolbar is below it).
    const Case cases[] = {
        {"middle", 1, 1, false, false},
        {"right", 3, 0, true, false},
        {"bottom", 0, 2, false, false},
    };
    // Each case names a place on the screen, so both directions expect the same edge flags. The
    // "right" case uses column 3 in left to right and column 0 in right to left, and both end at
    // the window's right edge.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const Case &c : cases) {
            const bool rtl = direction == Qt::RightToLeft;
            SCOPED_TRACE(std::string(c.name) + (rtl ? " rtl" : " ltr"));
            ScopedDataDirectory folder;
            const QString id = QStringLiteral("t");
            // In right to left the last column stands at the left edge: the tile mirrored.
            const int column = rtl ? 3 - c.column : c.column;
            // The second tile never shares a row or column with the first: for a tile at 1,1 it
            // goes to 0,0, for one at 0,2 to 1,0.
            show(
                {boardTile(id, column, c.row), boardTile(QStringLiteral("o"), column == 0 ? 1 : 0, c.row == 0 ? 1 : 0)},
                4, 3, direction);
            grid->clearSelections();
            settle();
            tapTile(column, c.row);
            TileSelectionOverlay *overlay = grid->selectionOverlay();
            // A failed ASSERT leaves the whole test, so the cases after it do not run; the lines
            // below need the overlay.
            ASSERT_NE(overlay, nullptr);
            ASSERT_TRUE(overlay->showsTile());
            EXPECT_EQ(overlay->geometryNow().nearRight, c.nearRight);
            EXPECT_EQ(overlay->geometryNow().nearBottom, c.nearBottom);
            const QImage image = shoot();
            // Saved before the pixel checks, so a failing colour still leaves its picture to look
            // at.
            saveSelectionPicture(
                image, QStringLiteral("overlay_%1_%2")
                           .arg(QString::fromLatin1(c.name), rtl ? QStringLiteral("rtl") : QStringLiteral("ltr")));
            // The edit button's circle is filled with the primary colour beside its icon, and the
            // frame's primary border runs 5 px outside the tile's left edge.
            const QRectF edit = overlay->geometryNow().edit;
            EXPECT_TRUE(colorNear(image.pixelColor(QPoint(int(edit.left() + 8), int(edit.center().y()))),
                                  toQColor(kLightPalette.primary), 30));
            const QRectF frame = overlay->geometryNow().frame;
            EXPECT_TRUE(colorNear(image.pixelColor(QPoint(int(std::lround(frame.left())), int(frame.top() + 40))),
                                  toQColor(kLightPalette.primary), 60));
            // Decided by the logical column and not by the screen: the "right" case has the button
            // in right to left, where its column is 0, and lacks it in left to right, where it is
            // 3.
            const bool widen = overlay->button(SelectionButton::Kind::widen) != nullptr;
            EXPECT_EQ(widen, column < 3) << "widen only where a column is free";
            grid->clearSelections();
            settle();
            EXPECT_EQ(grid->selectionOverlay(), nullptr);
            window.hide();
            // A fresh store for the next case.
            await(database()->execute(QStringLiteral("DELETE FROM tiles")));
        }
    }
}

TEST_F(TileSelectionRender, MultiSelectTicksTheSelectedBadgesAndLeavesTheOthersEmpty)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "rtl" : "ltr");
        await(database()->execute(QStringLiteral("DELETE FROM tiles")));
        show({boardTile(QStringLiteral("a"), 0, 0), boardTile(QStringLiteral("b"), 1, 0),
              boardTile(QStringLiteral("c"), 2, 1)},
             4, 3, direction);
        // The second direction begins with a and b still selected from the first, and the taps
        // below count on starting from nothing.
        grid->clearSelections();
        tapTile(0, 0);
        tapTile(1, 0);
        // The first tap selects a alone and the second makes the pair, in tap order. With two
        // tiles selected there is no overlay, only badges.
        ASSERT_EQ(grid->multiSelection(), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
        EXPECT_EQ(grid->selectionOverlay(), nullptr);
        const QImage image = shoot();
        saveSelectionPicture(image,
                             direction == Qt::RightToLeft ? QStringLiteral("multi_rtl") : QStringLiteral("multi_ltr"));
        for (const auto &[column, row, selected] : {std::tuple{0, 0, true}, {1, 0, true}, {2, 1, false}}) {
            const QRectF cell = grid->cellRectInWidget(column, row);
            const QRectF badge = selectionBadgeRect(cell);
            // Left of the check mark: primary when ticked, the surface colour when empty.
            const QColor expected = toQColor(selected ? kLightPalette.primary : kLightPalette.surface);
            EXPECT_TRUE(
                colorNear(image.pixelColor(QPoint(int(badge.left() + 5), int(badge.center().y()))), expected, 30))
                << column << "," << row;
        }
    }
}

TEST_F(TileSelectionRender, APressOnTheToolbarEndsASingleSelectionAndOneOnTheOverlayDoesNot)
{
    // Column 1 is free between the tiles, so a can grow to 2 x 1 without moving b.
    show({boardTile(QStringLiteral("a"), 0, 0), boardTile(QStringLiteral("b"), 2, 0)}, 4, 3, Qt::LeftToRight);
    tapTile(0, 0);
    ASSERT_NE(grid->selectionOverlay(), nullptr);
    ASSERT_TRUE(grid->selectionOverlay()->isListening());

    // Empty until the signal arrives, which tells a resize still running from one that finished
    // with false. Connected before the click so that the signal cannot be missed.
    std::optional<bool> resized;
    QObject::connect(grid->selection(), &TileSelectionModel::resizeFinished, [&](bool ok) { resized = ok; });
    SelectionButton *widen = grid->selectionOverlay()->button(SelectionButton::Kind::widen);
    ASSERT_NE(widen, nullptr);
    QTest::mouseClick(widen, Qt::LeftButton, {}, widen->rect().center());
    settle();
    EXPECT_EQ(grid->selectedTileId(), QStringLiteral("a")) << "the overlay's own press";
    ASSERT_TRUE(waitUntil([&] { return resized.has_value(); }));
    EXPECT_TRUE(*resized);
    EXPECT_EQ(stored(), (std::map<std::string, std::string>{{"a", "0,0 2x1"}, {"b", "2,0 1x1"}}));

    QTest::mouseClick(toolbar, Qt::LeftButton, {}, toolbar->rect().center());
    EXPECT_EQ(grid->selectedTileId(), QStringLiteral("a")) << "decided after the next frame";
    settle();
    EXPECT_EQ(grid->selectedTileId(), std::nullopt);
    EXPECT_EQ(grid->selectionOverlay(), nullptr);
}

TEST_F(TileSelectionRender, ARefusedWideningShakesTheOverlayAndStoresNothing)
{
    // Three rows full but for one cell: a 2 x 1 tile has no room.
    show({boardTile(QStringLiteral("a"), 0, 0), boardTile(QStringLiteral("b"), 1, 0)}, 2, 1, Qt::LeftToRight);
    tapTile(0, 0);
    TileSelectionOverlay *overlay = grid->selectionOverlay();
    ASSERT_NE(overlay, nullptr);
    SelectionButton *widen = overlay->button(SelectionButton::Kind::widen);
    // The button is offered although b is in the way, because it depends on the grid's end alone:
    // column 0 plus span 1 is below 2. The refusal comes only on the press.
    ASSERT_NE(widen, nullptr);
    const int restingX = widen->x();
    QTest::mouseClick(widen, Qt::LeftButton, {}, widen->rect().center());
    // Read with no clock step or settle after the click, so the shake has to start within the
    // press itself. The samples then stand 40 ms apart: 8 at 0 ms, -3 at 200 ms, 0 at 240 ms, and
    // the last at 280 ms shows that it stays at rest.
    std::vector<double> offsets{overlay->shakeOffset()};
    for (int step = 0; step < 7; ++step) {
        clock.advance(40ms);
        offsets.push_back(overlay->shakeOffset());
    }
    EXPECT_EQ(offsets, (std::vector<double>{8, -8, 6, -6, 3, -3, 0, 0}));
    EXPECT_EQ(widen->x(), restingX);
    settle();
    EXPECT_EQ(stored(), (std::map<std::string, std::string>{{"a", "0,0 1x1"}, {"b", "1,0 1x1"}}));
    EXPECT_TRUE(entries().empty());

    // A shake cut short leaves no offset for the next overlay.
    QTest::mouseClick(widen, Qt::LeftButton, {}, widen->rect().center());
    clock.advance(40ms);
    // Makes sure the shake is under way. The clock stands still from here on, so the 0 at the end
    // cannot come from the shake running out.
    ASSERT_EQ(overlay->shakeOffset(), -8);
    tapTile(0, 0);
    tapTile(0, 0);
    ASSERT_NE(grid->selectionOverlay(), nullptr);
    EXPECT_EQ(grid->selectionOverlay()->shakeOffset(), 0);
}

} // namespace
} // namespace kivoru::test
