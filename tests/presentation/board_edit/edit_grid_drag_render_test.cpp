// Frames of a group drag on the board editor's grid, written as PNGs next to the test binary
// (edit_grid/drag_*.png) to be looked at: the group's outlines where it lands with a tile
// making room, and the group in red over its own cells.

#include "presentation/board_edit/edit_grid_canvas.h"
#include "presentation/board_edit/edit_grid_selection_taps.h"
#include "presentation/board_edit/edit_tile_grid.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/grid_tiles.h"
#include "support/event_loop.h"
#include "support/manual_ui_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace kivoru {

namespace {

using namespace std::chrono_literals;
using test::gridTile;
using test::processPendingEvents;

// Frames go beside the test binary, whatever the working directory is. A failed write is reported
// by an EXPECT, so the checks after it still run.
void saveDragFrame(const QImage &image, const QString &name)
{
    const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/edit_grid");
    QDir().mkpath(directory);
    const QString path = QStringLiteral("%1/%2.png").arg(directory, name);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    std::printf("edit grid drag: %s\n", qPrintable(path));
}

class EditGridDragRender : public ::testing::Test {
protected:
    // Takes a point in grid coordinates and maps it to the canvas, which has to be a descendant of
    // the grid for mapFrom to work. sendEvent runs the canvas's handlers before it returns, so the
    // drag state can be checked right after the call.
    void sendMouse(EditTileGrid &grid, QEvent::Type type, const QPointF &at)
    {
        EditGridCanvas *canvas = grid.canvas();
        const QPointF local = canvas->mapFrom(&grid, at);
        // By Qt's convention a move names no triggering button; the held left button shows in the
        // button state instead.
        QMouseEvent event(type, local, canvas->mapToGlobal(local),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(canvas, &event);
    }

    test::ManualUiClock clock;
};

TEST_F(EditGridDragRender, AGroupDragShowsWhereItLandsAndARefusalInRedInBothDirections)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        const bool rtl = direction == Qt::RightToLeft;
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        QWidget window;
        window.resize(900, 560);
        window.setStyleSheet(QStringLiteral("background: #FAF8F5"));
        setLocalizationScope(&window, QLocale(rtl ? QStringLiteral("he") : QStringLiteral("en")));
        window.setLayoutDirection(direction);
        auto *grid = new EditTileGrid(&window);
        // The grid fills the window from its top left corner, so a cell rectangle in grid
        // coordinates is also that cell's place in the grabbed image.
        grid->setGeometry(window.rect());
        grid->setInputs({.tiles = {gridTile("a", "one", {0, 0}), gridTile("b", "two", {1, 0}),
                                   gridTile("c", "three", {0, 1}), gridTile("d", "four", {3, 2})},
                         .gridColumns = 4,
                         .gridRows = 3,
                         .visibleColumns = 4,
                         .backgroundColor = 0xFFFAF8F5,
                         .multiSelectMode = true});
        // Both tiles have to be selected before the press: that is what makes a drag of "a" take
        // "b" along.
        test::selectTilesByTaps(*grid, {QStringLiteral("a"), QStringLiteral("b")});
        window.show();
        for (int i = 0; i < 4; ++i)
            processPendingEvents();

        const QPointF from = grid->cellRectInWidget(0, 0).center();
        sendMouse(*grid, QEvent::MouseButtonPress, from);
        // The press has to be held for 100 ms to become a drag, and the moves below rely on that.
        clock.advance(100ms);
        // Over its own cells first: the group in red.
        sendMouse(*grid, QEvent::MouseMove, from + QPointF(rtl ? -20 : 20, 20));
        // grab() renders the window on the spot, so no event round is needed between the move and
        // the picture.
        const QImage refused = window.grab().toImage();
        saveDragFrame(refused,
                      rtl ? QStringLiteral("drag_group_refused_rtl") : QStringLiteral("drag_group_refused_ltr"));
        const QPoint ownB = grid->cellRectInWidget(1, 0).topLeft().toPoint() + QPoint(12, 40);
        // The plain background #FAF8F5 already has red 250 against blue 245, a lead of 5. Asking
        // for more than 8 keeps an unpainted cell from passing.
        const QColor red = refused.pixelColor(ownB);
        EXPECT_GT(red.red(), red.blue() + 8) << "a red outline fill over the lifted tile's cell";

        // One row down: "c" makes room (blue) and the group lands (primary).
        const QPointF to = grid->cellRectInWidget(0, 1).center() + QPointF(rtl ? -20 : 20, 20);
        // "a" now aims at (0, 1) and "b", one column further, at (1, 1). That puts "a" on top of
        // "c", which has to leave its cell.
        sendMouse(*grid, QEvent::MouseMove, to);
        const std::vector<DropOutline> outlines = grid->dropPreviewsNow();
        // The group's outlines come first and the displaced tile's after them, so "c" is at index
        // 2. The assertion also guards that index.
        ASSERT_EQ(outlines.size(), 3u);
        EXPECT_EQ(outlines[2].tileId, QStringLiteral("c"));
        EXPECT_EQ(outlines[2].kind, DropOutlineKind::displaced);
        const QImage moving = window.grab().toImage();
        saveDragFrame(moving, rtl ? QStringLiteral("drag_group_moving_rtl") : QStringLiteral("drag_group_moving_ltr"));
        const QRectF displaced = grid->cellRectInWidget(outlines[2].cell.column, outlines[2].cell.row);
        // On the bare background blue is 5 below red, so an empty cell cannot pass this check.
        const QColor blue = moving.pixelColor(displaced.topLeft().toPoint() + QPoint(12, 40));
        EXPECT_GT(blue.blue(), blue.red() + 8) << "a blue outline where the displaced tile goes";

        sendMouse(*grid, QEvent::MouseButtonRelease, to);
        clock.advance(300ms);
        // No new inputs have arrived since the release: the grid shows the dropped place by
        // itself.
        EXPECT_EQ(grid->gridTiles()[0]->gridRow, 1);
    }
}

} // namespace
} // namespace kivoru
