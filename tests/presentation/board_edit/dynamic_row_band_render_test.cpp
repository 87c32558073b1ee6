// The editor's dynamic-row band as it is drawn in the grid: each view in both directions, in
// high contrast, pinned above a magnified grid, and its colour dialog; writes pictures to
// <build>/tests/dynamic_row_band/.
#include "presentation/board_edit/dynamic_row_band.h"
#include "presentation/board_edit/edit_tile_grid.h"

#include "core/theme/app_theme.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/widgets/dialog_barrier.h"
#include "presentation/widgets/grid_tiles.h"
#include "presentation/widgets/horizontal_overflow_scroller.h"
#include "support/color_near.h"
#include "support/event_loop.h"
#include "support/manual_ui_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::colorNear;
using test::gridTile;
using test::ManualUiClock;
using test::processPendingEvents;

// The window's style sheet, the grid's background and the expected blend in overPage share this
// value; if one of them differed, the pixel checks would compare against the wrong page.
constexpr Argb kBandRenderPage = 0xFFFAF8F5;

// The folder sits beside the test program and is created on demand. A failed save is a non-fatal
// expectation, so the checks after it still run.
void saveBandPicture(const QImage &image, const QString &name)
{
    const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/dynamic_row_band");
    QDir().mkpath(directory);
    const QString path = QStringLiteral("%1/%2.png").arg(directory, name);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    std::printf("dynamic row band: %s\n", qPrintable(path));
}

// The band's fill over the page, as the picture shows it.
QColor overPage(Argb fill, Argb page)
{
    // Blends channel by channel: fill * a + page * (1 - a), with an opaque result. For a fill with
    // alpha 0x30 (48/255, about 0.19) and red 124 over a page with red 250, red becomes about 23 +
    // 203 = 226.
    const QColor over = toQColor(fill);
    const QColor under = toQColor(page);
    const double a = over.alphaF();
    return QColor::fromRgbF(over.redF() * a + under.redF() * (1 - a), over.greenF() * a + under.greenF() * (1 - a),
                            over.blueF() * a + under.blueF() * (1 - a));
}

class DynamicRowBandRender : public ::testing::Test {
protected:
    // Sets up the shared window for one direction and contrast, then puts a new grid over its
    // whole area. Right to left needs both the Hebrew locale and the layout direction. The window
    // is the grid's parent and owns it, but a test that places a second grid must delete the
    // first.
    EditTileGrid *place(QSize size, bool rtl, bool highContrast)
    {
        window.resize(size);
        const Argb page = highContrast ? kHighContrastPalette.background : kBandRenderPage;
        window.setStyleSheet(QStringLiteral("background: %1").arg(toQColor(page).name()));
        setLocalizationScope(&window, rtl ? QLocale(QLocale::Hebrew, QLocale::Israel) : QLocale(QLocale::English));
        window.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        AppStyle::applyTheme(&window, highContrast ? AppTheme::darkHighContrast() : AppTheme::light());
        auto *grid = new EditTileGrid(&window);
        grid->setGeometry(QRect(QPoint(0, 0), size));
        grid->show();
        return grid;
    }

    // Builds a 6 by 3 board with tiles at column 1, row 0 and column 3, row 1. The band's tiles
    // travel in a list of their own and are not part of the grid's tiles.
    static EditTileGridInputs board(std::vector<TileEntityPtr> band, bool highContrast, bool magnified = false)
    {
        EditTileGridInputs in{.tiles = {gridTile("g1", "dog", {1, 0}), gridTile("g2", "cat", {3, 1})},
                              .gridColumns = 6,
                              .gridRows = 3,
                              .visibleColumns = 6,
                              .boardId = QStringLiteral("board"),
                              .dynamicRowEnabled = true,
                              .bandTiles = std::move(band),
                              .backgroundColor = highContrast ? kHighContrastPalette.background : kBandRenderPage,
                              .magnified = magnified,
                              .divider = highContrast ? kHighContrastPalette.divider : kLightPalette.divider};
        in.look.highContrast = highContrast;
        return in;
    }

    // Columns 0, 2 and 3 are taken, so in a six-column band slots 1, 4 and 5 stay free and a
    // picture shows both kinds of slot.
    static std::vector<TileEntityPtr> bandTiles()
    {
        return {gridTile("b0", "apple", {0, 0}), gridTile("b2", "milk", {2, 0}), gridTile("b3", "bread", {3, 0})};
    }

    // Shows the window, gives queued layout work six rounds of events, then moves the manual clock
    // 300 ms so that timed changes advance without real waiting. The picture covers the whole
    // window, so points on the band must be mapped to the window first.
    QImage shoot()
    {
        window.show();
        for (int i = 0; i < 6; ++i)
            processPendingEvents();
        clock.advance(300ms);
        return window.grab().toImage();
    }

    // Declared before the window, so it is destroyed after it and outlives the grids that the
    // window owns.
    ManualUiClock clock;
    QWidget window;
};

TEST_F(DynamicRowBandRender, EveryViewInBothDirections)
{
    for (const bool rtl : {false, true}) {
        const QString side = rtl ? QStringLiteral("rtl") : QStringLiteral("ltr");
        SCOPED_TRACE(side.toStdString());
        EditTileGrid *grid = place({1000, 520}, rtl, false);
        // The tiles and the two flags say how to reach a view; state is what the band must then
        // report.
        struct View {
            QString name;
            std::vector<TileEntityPtr> tiles;
            bool generating;
            bool prompt;
            DynamicRowBandState state;
        };
        // The order matters because one grid runs through all the rows. The prompt opened in the
        // second row is still open when generation starts, and the generation ending with tiles
        // closes it. Straight after the prompt row, the populated row would still report
        // prompting, which ranks above tiles.
        const View views[] = {
            {QStringLiteral("empty"), {}, false, false, DynamicRowBandState::empty},
            {QStringLiteral("prompt"), {}, false, true, DynamicRowBandState::prompting},
            {QStringLiteral("generating"), {}, true, false, DynamicRowBandState::generating},
            {QStringLiteral("populated"), bandTiles(), false, false, DynamicRowBandState::populated},
        };
        for (const View &view : views) {
            SCOPED_TRACE(view.name.toStdString());
            EditTileGridInputs in = board(view.tiles, false);
            in.generatingDynamicRow = view.generating;
            grid->setInputs(in);
            DynamicRowBandWidget *band = grid->band();
            ASSERT_TRUE(band);
            // The inputs have no field for the prompt here: it opens by a tap on the empty view
            // that the row before left behind.
            if (view.prompt) {
                band->tapEmpty();
                band->promptEntry()->setText(rtl ? QStringLiteral("breakfast") : QStringLiteral("At the zoo"));
            }
            const QImage image = shoot();
            saveBandPicture(image, view.name + QLatin1Char('_') + side);
            EXPECT_EQ(band->state(), view.state);
            // The panel's default green over the page, beside the handle or the pill.
            const QPoint corner = band->mapTo(&window, QPoint(rtl ? band->width() - 6 : 6, band->height() / 2));
            // The populated view is left out because its first tile starts at the start edge and
            // covers the sampled point, 6 px in.
            if (view.state != DynamicRowBandState::populated) {
                EXPECT_TRUE(
                    colorNear(image.pixelColor(corner), overPage(DynamicRowBand::defaultFill, kBandRenderPage), 3))
                    << image.pixelColor(corner).name().toStdString();
            }
            if (view.state == DynamicRowBandState::populated) {
                // Slot 0 at the start edge, over column 0; the handle at the end edge.
                const QRectF slot = band->slotView()->slotRect(0);
                // The band's slots must line up with the grid's columns in both directions; one
                // pixel is allowed for rounding.
                const QRectF cell = grid->layoutNow().cellRect(0, 0);
                EXPECT_NEAR(slot.left(), cell.left(), 1.0);
                // QRect::right() is left + width - 1, hence the + 1 to compare with the width.
                // Right to left, the end edge is x = 0.
                const QRect handle = band->menuHandle()->geometry();
                EXPECT_EQ(rtl ? handle.left() : handle.right() + 1, rtl ? 0 : band->width());
            }
        }
        // The window is used again for the other direction, so the old grid must go or it would
        // remain as a second child in the next pictures.
        delete grid;
    }
}

TEST_F(DynamicRowBandRender, HighContrastIgnoresTheBandColour)
{
    EditTileGrid *grid = place({1000, 520}, true, true);
    EditTileGridInputs in = board(bandTiles(), true);
    // A light yellow, far from the expected dark grey, so the sampled pixel would show it if the
    // colour were used.
    in.dynamicRowColor = QStringLiteral("#FFE082");
    grid->setInputs(in);
    const QImage image = shoot();
    saveBandPicture(image, QStringLiteral("populated_high_contrast_rtl"));
    DynamicRowBandWidget *band = grid->band();
    // Between two strip the panel shows its dark grey.
    const QRectF first = band->slotView()->slotRect(0);
    // Right to left, slot 1 lies to the left of slot 0, so half a gap beyond slot 0's left edge is
    // the middle of the space between them, where no tile covers the panel.
    const QPoint between =
        band->mapTo(&window, QPoint(int(first.left() - grid->layoutNow().gap / 2), band->height() / 2));
    EXPECT_TRUE(colorNear(image.pixelColor(between), QColor(0x2A, 0x2A, 0x2A), 2))
        << image.pixelColor(between).name().toStdString();
}

TEST_F(DynamicRowBandRender, PinnedAboveAMagnifiedGrid)
{
    EditTileGrid *grid = place({390, 700}, false, false);
    EditTileGridInputs in = board(bandTiles(), false, true);
    in.dynamicRowColor = QStringLiteral("#B2DFDB");
    grid->setInputs(in);
    const QImage image = shoot();
    saveBandPicture(image, QStringLiteral("pinned_magnified_ltr"));
    DynamicRowBandWidget *band = grid->band();
    ASSERT_TRUE(band->scroller());
    // The width is six cells, five gaps and 52 px, rounded up. Cells of 100 and gaps of 10 would
    // give 6 * 110 - 10 + 52 = 702. Taking off 1e-6 first keeps a floating-point result such as
    // 702.0000000001 from becoming 703.
    const EditGridLayout &layout = grid->layoutNow();
    // The content scrolls: all six strip and 52 px more; the handle stays at the end edge.
    EXPECT_EQ(band->slotView()->width(), int(std::ceil(6 * (layout.cellWidth + layout.gap) - layout.gap + 52 - 1e-6)));
    EXPECT_GT(band->slotView()->width(), band->width());
    // As a child of the band and not of the scrolled strip, the handle keeps its place while the
    // strip moves.
    EXPECT_EQ(band->menuHandle()->parentWidget(), band);
    EXPECT_EQ(band->menuHandle()->geometry().right() + 1, band->width());
}

TEST_F(DynamicRowBandRender, TheColourDialog)
{
    for (const bool rtl : {false, true}) {
        EditTileGrid *grid = place({1000, 700}, rtl, false);
        EditTileGridInputs in = board(bandTiles(), false);
        in.dynamicRowColor = QStringLiteral("#A5D6A7");
        grid->setInputs(in);
        // The band is shown and laid out once before the dialog opens over it; the second call
        // takes the picture that is kept.
        shoot();
        DialogBarrier *dialog = grid->band()->openColorDialog();
        const QImage image = shoot();
        saveBandPicture(image, rtl ? QStringLiteral("color_dialog_rtl") : QStringLiteral("color_dialog_ltr"));
        auto *chooser = qobject_cast<DynamicRowColorChooser *>(dialog->content());
        ASSERT_TRUE(chooser);
        // The first swatch at the start edge of the 340 px grid.
        const QRect first = chooser->swatches()[0]->geometry();
        const QRect second = chooser->swatches()[1]->geometry();
        // The distance is the same in both directions, and only its sign changes: the second
        // swatch is 56 px to the right, or to the left when right to left.
        EXPECT_EQ(std::abs(second.left() - first.left()), 56);
        EXPECT_EQ(rtl, second.left() < first.left());
        // The dialog was opened by this grid's band, so it is finished before the grid is deleted
        // and the next one is placed.
        dialog->finish();
        delete grid;
    }
}

} // namespace
} // namespace kivoru
