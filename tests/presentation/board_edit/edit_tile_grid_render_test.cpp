// Renders the board editor's grid with the shipped pictograms and real words and saves the
// pictures in "edit_grid" beside the test program, for a person to look at: a Hebrew 12 x 10
// board with the band and two core-pack columns, a 16-column board showing 6, a magnified
// phone-sized window, a protected board and the high-contrast look. The checks are what such a
// picture shows at a glance: the page colour, the plus cells in the free cells in the ink that
// suits the board, the core-pack shading at the start edge, tiles drawn in their cells.

#include "presentation/board_edit/edit_tile_grid.h"

#include "domain/board_protection.h"
#include "platform/asset_bundle.h"
#include "presentation/board_edit/dynamic_row_band.h"
#include "presentation/board_edit/edit_grid_canvas.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tiles/scroll_indicator.h"
#include "presentation/tiles/tile_grid_layout.h"
#include "presentation/tiles/tile_picture_cache.h"
#include "presentation/widgets/magnifier.h"
#include "support/boards.h"
#include "support/color_near.h"
#include "support/event_loop.h"
#include "support/manual_ui_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::colorNear;
using test::ManualUiClock;
using test::processPendingEvents;

// Word tiles from a shipped word list ("word_hebrew" of words.json, "word" of the others):
// every `stride`-th entry with a picture, on the cells of a `columns`-wide grid for which
// `placed` holds, row by row.
std::vector<TileEntityPtr> shippedEditTiles(const QString &list, const char *wordKey, int count, int columns,
                                            int stride, const std::function<bool(int, int)> &placed)
{
    const QJsonArray entries =
        QJsonDocument::fromJson(AssetBundle::instance()->load(QStringLiteral("assets/data/") + list)).array();
    std::vector<TileEntityPtr> tiles;
    int cell = 0;
    for (int i = 0; i < entries.size() && int(tiles.size()) < count; i += stride) {
        const QJsonObject entry = entries[i].toObject();
        const QString path = entry.value(QStringLiteral("image_path")).toString();
        if (path.isEmpty())
            continue;
        while (!placed(cell % columns, cell / columns))
            ++cell;
        const int n = int(tiles.size());
        tiles.push_back(std::make_shared<const TileEntity>(TileEntity{
            .id = QStringLiteral("t%1").arg(n),
            .boardId = QStringLiteral("board"),
            .wordHebrew = entry.value(QLatin1String(wordKey)).toString(),
            .wordCategory = enumFromName<WordCategory>(entry.value(QStringLiteral("word_category")).toString()),
            .imageSource = ImageSource::custom,
            .imagePath = path,
            .gridColumn = cell % columns,
            .gridRow = cell / columns,
            .createdAt = DateTime::fromSecondsSinceEpoch(1),
            .updatedAt = DateTime::fromSecondsSinceEpoch(1)}));
        ++cell;
    }
    return tiles;
}

// Band tiles: the same words laid on row 0, as the dynamic-row state holds them.
std::vector<TileEntityPtr> asBandTiles(const std::vector<TileEntityPtr> &tiles)
{
    std::vector<TileEntityPtr> band;
    for (std::size_t i = 0; i < tiles.size(); ++i)
        band.push_back(std::make_shared<const TileEntity>(tiles[i]->copyWith(
            {.id = QStringLiteral("band%1").arg(i), .isDynamicRow = true, .gridColumn = int(i), .gridRow = 0})));
    return band;
}

// Pictures straight from the shipped assets, decoded on the spot.
TilePictureLookup shippedAssetPictures()
{
    return {.renderable = [](const TileEntity &tile) { return !tile.imagePath.isEmpty(); },
            .picture =
                [](const TileEntity &tile, QSize box) {
                    const DecodedPicture decoded =
                        TilePictureCache::shared().pictureNow({PictureOrigin::asset, tile.imagePath}, box);
                    TilePicture picture;
                    if (decoded.status == PictureStatus::ready) {
                        picture.kind = TilePictureKind::picture;
                        picture.image = decoded.image;
                    }
                    return picture;
                }};
}

// What the editor screen hands the grid for a board.
EditTileGridInputs editInputsFor(const BoardEntity &board, std::vector<TileEntityPtr> tiles,
                                 std::vector<TileEntityPtr> bandTiles, bool highContrast, bool magnified)
{
    const AppPalette &palette = highContrast ? kHighContrastPalette : kLightPalette;
    EditTileGridInputs inputs{.tiles = std::move(tiles),
                              .gridColumns = board.gridColumns,
                              .gridRows = board.gridRows,
                              .visibleColumns = effectiveVisibleColumns(board.visibleColumns, board.gridColumns),
                              .editable = !isContentEditProtected(board),
                              .boardId = board.id,
                              .corePackColumns = board.corePackColumns,
                              .dynamicRowEnabled = board.dynamicRowEnabled,
                              .dynamicRowColor = board.dynamicRowColor,
                              .bandTiles = std::move(bandTiles),
                              .backgroundColor =
                                  highContrast ? palette.background : colorFromHex(board.backgroundColor),
                              .defaultTextScale = board.defaultTextScale,
                              .defaultImageScale = board.defaultImageScale,
                              .tileDisplayMode = board.tileDisplayMode,
                              .magnified = magnified,
                              .divider = palette.divider};
    inputs.look.highContrast = highContrast;
    return inputs;
}

QString saveEditGrid(const QImage &image, const char *name)
{
    const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/edit_grid");
    QDir().mkpath(directory);
    const QString path = QStringLiteral("%1/%2.png").arg(directory, QString::fromUtf8(name));
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    std::printf("edit grid: %s\n", qPrintable(path));
    return path;
}

// Share of pixels in `rect` that differ clearly from `background`.
double editDrawnShare(const QImage &image, const QRect &rect, QColor background)
{
    int drawn = 0;
    int total = 0;
    for (int y = rect.top(); y <= rect.bottom(); y += 2)
        for (int x = rect.left(); x <= rect.right(); x += 2) {
            ++total;
            if (!colorNear(image.pixelColor(x, y), background, 12))
                ++drawn;
        }
    return total ? double(drawn) / total : 0;
}

// `over` laid over `under` at `over`'s alpha.
QColor blended(Argb over, QColor under)
{
    const QColor top = toQColor(over);
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
                            float(top.greenF() * a + under.greenF() * (1 - a)),
                            float(top.blueF() * a + under.blueF() * (1 - a)));
}

class EditGridRender : public ::testing::Test {
protected:
    // The grid fills a window of `size` painted in the board's colour.
    EditTileGrid *place(const QSize &size, Qt::LayoutDirection direction, const QLocale &locale, Argb page)
    {
        window.resize(size);
        window.setStyleSheet(QStringLiteral("background: %1").arg(toQColor(page).name()));
        setLocalizationScope(&window, locale);
        window.setLayoutDirection(direction);
        auto *grid = new EditTileGrid(&window);
        grid->setGeometry(QRect(QPoint(0, 0), size));
        grid->setPictureLookup(shippedAssetPictures());
        return grid;
    }

    QImage shoot()
    {
        window.show();
        for (int i = 0; i < 6; ++i)
            processPendingEvents();
        clock.advance(300ms);
        return window.grab().toImage();
    }

    // The plus cell of (column, row) in the window's picture is drawn in the ink over the page.
    static void expectPlusCell(const QImage &image, EditTileGrid *grid, int column, int row, QColor page)
    {
        const QRectF cell = grid->cellRectInWidget(column, row);
        const Argb ink = emptyCellInk(grid->inputs().backgroundColor);
        // The box's fill at alpha 17 and, over it, the plus at alpha 70 in its centre.
        const QPoint fill(int(cell.left() + 8), int(cell.center().y() + cell.height() / 4));
        const QColor box = blended(withAlpha(ink, 17), page);
        EXPECT_TRUE(colorNear(image.pixelColor(fill), box, 3))
            << column << ',' << row << ' ' << image.pixelColor(fill).name().toStdString();
        EXPECT_TRUE(colorNear(image.pixelColor(cell.center().toPoint()), blended(withAlpha(ink, 70), box), 6))
            << column << ',' << row << ' ' << image.pixelColor(cell.center().toPoint()).name().toStdString();
    }

    static void expectTilesDrawn(const QImage &image, EditTileGrid *grid, QColor page)
    {
        for (const TileEntityPtr &tile : grid->gridTiles()) {
            const QRect cell = grid->cellRectInWidget(tile->gridColumn, tile->gridRow).toAlignedRect();
            if (!QRect(QPoint(0, 0), image.size()).contains(cell.center()))
                continue;
            EXPECT_GT(editDrawnShare(image, cell.adjusted(3, 3, -3, -3).intersected(image.rect()), page), 0.1)
                << tile->id.toStdString();
        }
    }

    ManualUiClock clock;
    QWidget window;
};

// Hebrew, right to left, 12 x 10 with the band on and two core-pack columns; some cells free.
TEST_F(EditGridRender, HebrewTwelveByTenWithTheBandAndTheCorePack)
{
    BoardEntity board = test::boardValue(
        QStringLiteral("board"),
        {.gridColumns = 12, .gridRows = 10, .backgroundColor = QStringLiteral("#FAF8F5"), .dynamicRowEnabled = true});
    board.corePackColumns = 2;
    const auto freeCell = [](int column, int row) { return (column * 7 + row * 3) % 11 == 4; };
    std::vector<TileEntityPtr> tiles = shippedEditTiles(QStringLiteral("words.json"), "word_hebrew", 120, 12, 7,
                                                        [&](int c, int r) { return !freeCell(c, r); });
    const std::vector<TileEntityPtr> band = asBandTiles(
        shippedEditTiles(QStringLiteral("words.json"), "word_hebrew", 7, 12, 41, [](int, int) { return true; }));
    tiles.resize(
        std::size_t(std::count_if(tiles.begin(), tiles.end(), [](const TileEntityPtr &t) { return t->gridRow < 10; })));
    const QColor page(0xFA, 0xF8, 0xF5);
    EditTileGrid *grid = place({1280, 800}, Qt::RightToLeft, QLocale(QLocale::Hebrew, QLocale::Israel), 0xFFFAF8F5);
    grid->setInputs(editInputsFor(board, tiles, band, false, false));
    const QImage image = shoot();
    saveEditGrid(image, "hebrew_12x10_band_core_pack");

    const EditGridLayout &layout = grid->layoutNow();
    ASSERT_TRUE(layout.bandInside);
    EXPECT_TRUE(colorNear(image.pixelColor(2, 2), page, 2));
    // Column 0 stands at the right; the core-pack shading behind the first two columns shows
    // in the gap between them.
    const QRectF first = grid->cellRectInWidget(0, 0);
    EXPECT_NEAR(first.right(), 1280 - 8, 1.5);
    const QRectF second = grid->cellRectInWidget(1, 4);
    const QPoint inGap(int((second.right() + first.left()) / 2), int(second.center().y()));
    EXPECT_TRUE(colorNear(image.pixelColor(inGap), blended(withAlpha(kLightPalette.divider, 80), page), 2))
        << image.pixelColor(inGap).name().toStdString();
    // Past the shading, the gap shows the page.
    const QRectF third = grid->cellRectInWidget(2, 4);
    const QRectF fourth = grid->cellRectInWidget(3, 4);
    EXPECT_TRUE(
        colorNear(image.pixelColor(int((fourth.right() + third.left()) / 2), int(third.center().y())), page, 1));
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 12; ++column)
            if (freeCell(column, row))
                expectPlusCell(image, grid, column, row, page);
    expectTilesDrawn(image, grid, page);
    ASSERT_EQ(grid->bandTiles().size(), 7u);
    EXPECT_TRUE(grid->band()->isVisible());
}

// English, 16 columns showing 6, on a dark board: white plus cells, the arrow to the end.
TEST_F(EditGridRender, SixteenColumnsShowingSixOnADarkBoard)
{
    const BoardEntity board = test::boardValue(
        QStringLiteral("board"),
        {.gridColumns = 16, .gridRows = 5, .backgroundColor = QStringLiteral("#1E3A5F"), .visibleColumns = 6});
    const auto freeCell = [](int column, int row) { return (column + row) % 5 == 2; };
    const std::vector<TileEntityPtr> tiles = shippedEditTiles(QStringLiteral("words.en.json"), "word", 64, 16, 9,
                                                              [&](int c, int r) { return !freeCell(c, r); });
    const QColor page(0x1E, 0x3A, 0x5F);
    EditTileGrid *grid = place({1280, 800}, Qt::LeftToRight, QLocale(QLocale::English), 0xFF1E3A5F);
    grid->setInputs(editInputsFor(board, tiles, {}, false, false));
    const QImage image = shoot();
    saveEditGrid(image, "english_16_columns_showing_6");

    ASSERT_TRUE(grid->layoutNow().scrollable);
    EXPECT_EQ(emptyCellInk(grid->inputs().backgroundColor), kEmptyCellLightInk);
    EXPECT_TRUE(grid->arrow(false)->isShown());
    EXPECT_FALSE(grid->arrow(true)->isShown());
    // 6.3 cells and 5.3 gaps fill the width inside the padding: the seventh column peeks in
    // by three tenths of a cell less seven tenths of a gap.
    const QRectF seventh = grid->cellRectInWidget(6, 0);
    const double w = grid->layoutNow().cellWidth;
    const double g = grid->layoutNow().gap;
    EXPECT_NEAR(1280 - 8 - seventh.left(), 0.3 * w - 0.7 * g, 1.0);
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column)
            if (freeCell(column, row))
                expectPlusCell(image, grid, column, row, page);
    expectTilesDrawn(image, grid, page);
}

// A phone in portrait with the magnifier on: three large columns in the viewport under the
// pinned band strip, with its label while the band is empty.
TEST_F(EditGridRender, MagnifiedPhoneWindow)
{
    const BoardEntity board = test::boardValue(
        QStringLiteral("board"),
        {.gridColumns = 6, .gridRows = 5, .backgroundColor = QStringLiteral("#FFF3E0"), .dynamicRowEnabled = true});
    const auto freeCell = [](int column, int row) { return column == 1 && row == 1; };
    const std::vector<TileEntityPtr> tiles = shippedEditTiles(QStringLiteral("words.json"), "word_hebrew", 29, 6, 13,
                                                              [&](int c, int r) { return !freeCell(c, r); });
    const QColor page(0xFF, 0xF3, 0xE0);
    EditTileGrid *grid = place({390, 700}, Qt::RightToLeft, QLocale(QLocale::Hebrew, QLocale::Israel), 0xFFFFF3E0);
    grid->setInputs(editInputsFor(board, tiles, {}, false, true));
    const QImage image = shoot();
    saveEditGrid(image, "hebrew_magnified_phone");

    ASSERT_TRUE(grid->magnifiedViewport());
    EXPECT_EQ(grid->band()->height(), 72);
    EXPECT_DOUBLE_EQ(grid->layoutNow().columnsShown, 3);
    // Right to left, the viewport opens at the right end: column 0 against the right edge.
    EXPECT_NEAR(grid->cellRectInWidget(0, 0).right(), 390 - grid->layoutNow().padding, 1.5);
    expectPlusCell(image, grid, 1, 1, page);
    // The viewport fades at its left edge, where more columns lie.
    EXPECT_TRUE(grid->magnifiedViewport()->fade(EdgeFade::Edge::left)->isShown());
    EXPECT_FALSE(grid->magnifiedViewport()->fade(EdgeFade::Edge::right)->isShown());
}

// A locked board: drawn as any other, with plus cells, but nothing reacts.
TEST_F(EditGridRender, ProtectedBoard)
{
    const BoardEntity board = test::boardValue(
        QStringLiteral("board"),
        {.gridColumns = 8, .gridRows = 4, .backgroundColor = QStringLiteral("#E8F5E9"), .isLocked = true});
    const auto freeCell = [](int column, int row) { return row == 3 && column >= 5; };
    const std::vector<TileEntityPtr> tiles = shippedEditTiles(QStringLiteral("words.json"), "word_hebrew", 29, 8, 17,
                                                              [&](int c, int r) { return !freeCell(c, r); });
    const QColor page(0xE8, 0xF5, 0xE9);
    EditTileGrid *grid = place({1280, 800}, Qt::RightToLeft, QLocale(QLocale::Hebrew, QLocale::Israel), 0xFFE8F5E9);
    grid->setInputs(editInputsFor(board, tiles, {}, false, false));
    int reports = 0;
    QObject::connect(grid, &EditTileGrid::createRequested, [&] { ++reports; });
    QObject::connect(grid, &EditTileGrid::tileEditRequested, [&] { ++reports; });
    const QImage image = shoot();
    saveEditGrid(image, "hebrew_protected");

    EXPECT_FALSE(grid->inputs().editable);
    for (int column = 5; column < 8; ++column)
        expectPlusCell(image, grid, column, 3, page);
    expectTilesDrawn(image, grid, page);
    grid->tapAt(grid->cellRectInWidget(6, 3).center());
    grid->tapAt(grid->cellRectInWidget(0, 0).center());
    EXPECT_EQ(reports, 0);
}

// The high-contrast look on an Arabic board: the palette's black page, white plus cells, the
// band in its dark fill.
TEST_F(EditGridRender, ArabicHighContrast)
{
    BoardEntity board = test::boardValue(
        QStringLiteral("board"),
        {.gridColumns = 8, .gridRows = 5, .backgroundColor = QStringLiteral("#FFF8E1"), .dynamicRowEnabled = true});
    board.corePackColumns = 1;
    const auto freeCell = [](int column, int row) { return (column * 3 + row) % 7 == 5; };
    const std::vector<TileEntityPtr> tiles = shippedEditTiles(QStringLiteral("words.ar.json"), "word", 40, 8, 11,
                                                              [&](int c, int r) { return !freeCell(c, r); });
    const std::vector<TileEntityPtr> band =
        asBandTiles(shippedEditTiles(QStringLiteral("words.ar.json"), "word", 3, 8, 29, [](int, int) { return true; }));
    const QColor page(Qt::black);
    EditTileGrid *grid = place({1280, 800}, Qt::RightToLeft, QLocale(QLocale::Arabic), kHighContrastPalette.background);
    grid->setInputs(editInputsFor(board, tiles, band, true, false));
    const QImage image = shoot();
    saveEditGrid(image, "arabic_high_contrast");

    EXPECT_TRUE(colorNear(image.pixelColor(2, 2), page, 2));
    EXPECT_EQ(emptyCellInk(grid->inputs().backgroundColor), kEmptyCellLightInk);
    // One core-pack column: the shading reaches half way into the gap beside column 0, which
    // stands at the right.
    const QRectF first = grid->cellRectInWidget(0, 2);
    const double g = grid->layoutNow().gap;
    const int y = int(first.center().y());
    const QColor shade = blended(withAlpha(kHighContrastPalette.divider, 80), page);
    EXPECT_TRUE(colorNear(image.pixelColor(int(first.left() - g / 4), y), shade, 3))
        << image.pixelColor(int(first.left() - g / 4), y).name().toStdString();
    EXPECT_TRUE(colorNear(image.pixelColor(int(first.left() - 3 * g / 4), y), page, 3));
    EXPECT_TRUE(colorNear(image.pixelColor(int(first.center().x()), int(first.bottom() + g / 2)), shade, 3));
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 8; ++column)
            if (freeCell(column, row))
                expectPlusCell(image, grid, column, row, page);
    expectTilesDrawn(image, grid, page);
}

} // namespace
} // namespace kivoru
