// Renders the tile grid and the reading line with the shipped pictograms and saves the pictures
// in "board_views" beside the test program, for a person to look at. The checks are those a
// picture shows at a glance: the band's fill above the cells, tiles drawn in their cells, the
// scroll tabs where columns are hidden, the strip's colour and the speak button's ring.

#include "presentation/tiles/tile_grid.h"
#include "presentation/widgets/reading_line.h"

#include "platform/asset_bundle.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/localization_scope.h"
#include "presentation/tiles/tile_picture_cache.h"
#include "presentation/widgets/magnifier.h"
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

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace kivoru {
namespace {

using namespace std::chrono_literals;
using test::colorNear;
using test::ManualUiClock;
using test::processPendingEvents;

// Word tiles from the shipped word lists: `wordKey` "word_hebrew" or "word" (English list),
// every `stride`-th entry with a picture, placed row by row on `columns` columns.
std::vector<TileEntityPtr> shippedTiles(const QString &list, const char *wordKey, int count, int columns, int stride)
{
    const QJsonArray entries =
        QJsonDocument::fromJson(AssetBundle::instance()->load(QStringLiteral("assets/data/") + list)).array();
    std::vector<TileEntityPtr> tiles;
    for (int i = 0; i < entries.size() && int(tiles.size()) < count; i += stride) {
        const QJsonObject entry = entries[i].toObject();
        const QString path = entry.value(QStringLiteral("image_path")).toString();
        if (path.isEmpty())
            continue;
        const int n = int(tiles.size());
        tiles.push_back(std::make_shared<const TileEntity>(TileEntity{
            .id = QStringLiteral("t%1").arg(n),
            .boardId = QStringLiteral("board"),
            .wordHebrew = entry.value(QLatin1String(wordKey)).toString(),
            .wordCategory = enumFromName<WordCategory>(entry.value(QStringLiteral("word_category")).toString()),
            .imageSource = ImageSource::custom,
            .imagePath = path,
            .gridColumn = n % columns,
            .gridRow = n / columns,
            .createdAt = DateTime::fromSecondsSinceEpoch(1),
            .updatedAt = DateTime::fromSecondsSinceEpoch(1)}));
    }
    return tiles;
}

// Pictures straight from the shipped assets, decoded on the spot.
TilePictureLookup assetPictures()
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
                    } else {
                        picture.kind = TilePictureKind::placeholderPicture;
                        picture.placeholderColor = tilePlaceholderColor(tile);
                    }
                    return picture;
                }};
}

QString save(const QImage &image, const char *name)
{
    const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/board_views");
    QDir().mkpath(directory);
    const QString path = QStringLiteral("%1/%2.png").arg(directory, QString::fromUtf8(name));
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    std::printf("board view: %s\n", qPrintable(path));
    return path;
}

// Share of pixels in `rect` that differ clearly from `background`.
double drawnShare(const QImage &image, const QRect &rect, QColor background)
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

class BoardViewsRender : public ::testing::Test {
protected:
    void settle()
    {
        for (int i = 0; i < 6; ++i)
            processPendingEvents();
        clock.advance(300ms);
    }

    ManualUiClock clock;
};

TEST_F(BoardViewsRender, HebrewBoardOfTwelveByTenWithTheBand)
{
    const QColor page(0xFA, 0xF8, 0xF5);
    QWidget window;
    window.resize(1280, 800);
    window.setStyleSheet(QStringLiteral("background: #FAF8F5"));
    window.setLayoutDirection(Qt::RightToLeft);
    auto *grid = new TileGrid(&window);
    grid->setGeometry(window.rect());
    grid->setPictureLookup(assetPictures());
    std::vector<TileEntityPtr> band = shippedTiles(QStringLiteral("words.json"), "word_hebrew", 10, 10, 37);
    std::vector<TileEntityPtr> bandTiles;
    for (std::size_t i = 0; i < band.size(); ++i)
        bandTiles.push_back(std::make_shared<const TileEntity>(
            band[i]->copyWith({.id = QStringLiteral("b%1").arg(i), .gridColumn = int(i), .gridRow = 0})));
    grid->setInputs({.tiles = shippedTiles(QStringLiteral("words.json"), "word_hebrew", 120, 12, 7),
                     .gridColumns = 12,
                     .gridRows = 10,
                     .corePackColumns = 2,
                     .bandShown = true,
                     .bandTiles = bandTiles,
                     .hostRows = 10,
                     .pageColor = 0xFFFAF8F5});
    window.show();
    settle();
    const QImage image = window.grab().toImage();
    save(image, "hebrew_12x10_band");

    const TileGridLayout &layout = grid->layoutNow();
    ASSERT_EQ(layout.cells.size(), 120u);
    // The band's inset above its cells shows the band fill laid over the page.
    const QColor fill = toQColor(DynamicRowBand::defaultFill);
    const double a = fill.alphaF();
    const QColor blended =
        QColor::fromRgbF(fill.redF() * a + page.redF() * (1 - a), fill.greenF() * a + page.greenF() * (1 - a),
                         fill.blueF() * a + page.blueF() * (1 - a));
    const QPoint inset(int(layout.bandRect.center().x()), int(layout.bandRect.top() + layout.bandInset / 2));
    EXPECT_TRUE(colorNear(image.pixelColor(inset), blended, 6)) << image.pixelColor(inset).name().toStdString();
    // Column 0 lies at the right; every cell has its tile drawn.
    const QRectF first = *grid->cellRectInGrid(QStringLiteral("t0"));
    EXPECT_NEAR(first.right(), 1280 - 8, 1.5);
    for (const char *id : {"t0", "t11", "t60", "t119"}) {
        const QRect cell = grid->cellRectInGrid(QString::fromLatin1(id))->toAlignedRect().adjusted(2, 2, -2, -2);
        // Light tiles (function words) are close to the page colour; their border and picture
        // still set them apart.
        EXPECT_GT(drawnShare(image, cell, page), 0.1) << id;
    }
    // The band shows 8 of its 10 tiles and fades at its end (the left in right-to-left text).
    EXPECT_TRUE(grid->band()->fade(true)->isShown());
    EXPECT_FALSE(grid->band()->fade(false)->isShown());
}

TEST_F(BoardViewsRender, EmptyBandShowsItsLabel)
{
    QWidget window;
    window.resize(1000, 640);
    window.setStyleSheet(QStringLiteral("background: #FAF8F5"));
    setLocalizationScope(&window, QLocale(QLocale::Hebrew, QLocale::Israel));
    auto *grid = new TileGrid(&window);
    grid->setGeometry(window.rect());
    grid->setPictureLookup(assetPictures());
    grid->setInputs({.tiles = shippedTiles(QStringLiteral("words.json"), "word_hebrew", 12, 4, 13),
                     .gridColumns = 4,
                     .gridRows = 3,
                     .bandShown = true,
                     .bandColor = QStringLiteral("#FFE082"),
                     .pageColor = 0xFFFAF8F5});
    window.show();
    settle();
    const QImage image = window.grab().toImage();
    save(image, "hebrew_empty_band");
    const QRect band = grid->layoutNow().bandRect.toAlignedRect();
    // The board's own colour fills the band; the label's dark text sits in its middle.
    EXPECT_TRUE(colorNear(image.pixelColor(band.left() + 12, band.center().y()), QColor(0xFF, 0xE0, 0x82), 3));
    bool dark = false;
    for (int x = band.center().x() - 80; x < band.center().x() + 80 && !dark; ++x)
        for (int y = band.center().y() - 10; y < band.center().y() + 10 && !dark; ++y)
            dark = image.pixelColor(x, y).lightness() < 100;
    EXPECT_TRUE(dark);
}

TEST_F(BoardViewsRender, ScrolledSixColumnBoard)
{
    const QColor page(0xFA, 0xF8, 0xF5);
    QWidget window;
    window.resize(1280, 800);
    window.setStyleSheet(QStringLiteral("background: #FAF8F5"));
    auto *grid = new TileGrid(&window);
    grid->setGeometry(window.rect());
    grid->setPictureLookup(assetPictures());
    grid->setInputs({.tiles = shippedTiles(QStringLiteral("words.en.json"), "word", 24, 6, 11),
                     .gridColumns = 6,
                     .gridRows = 4,
                     .visibleColumns = 4,
                     .pageColor = 0xFFFAF8F5});
    window.show();
    settle();
    ASSERT_TRUE(grid->layoutNow().scrollable);
    EXPECT_TRUE(grid->scrollByOneColumn(false));
    settle();
    const QImage image = window.grab().toImage();
    save(image, "scrolled_6_columns");

    // Both tabs show in the middle of the range: green over the page at each edge.
    for (bool left : {true, false}) {
        ScrollIndicator *arrow = grid->arrow(left);
        EXPECT_TRUE(arrow->isShown());
        const ScrollIndicatorGeometry g = arrow->geometryNow();
        const int x = left ? 6 : 1280 - 6;
        const QColor tab = image.pixelColor(x, arrow->y() + int(g.tabTop + 8));
        EXPECT_GT(tab.green(), tab.red() + 20) << left << ' ' << tab.name().toStdString();
    }
    // The first column has scrolled out to the left; the second starts at the left edge.
    const QRectF second = *grid->cellRectInGrid(QStringLiteral("t1"));
    EXPECT_NEAR(second.left(), 8, 1.5);
    EXPECT_GT(drawnShare(image, second.toAlignedRect().adjusted(60, 4, -4, -4), page), 0.5);
    // The gap between two rows shows the page.
    const QRectF below = *grid->cellRectInGrid(QStringLiteral("t7"));
    EXPECT_TRUE(
        colorNear(image.pixelColor(int(below.center().x()), int(second.bottom() + (below.top() - second.bottom()) / 2)),
                  page, 10));
}

ReadingLineInputs sentence(int words)
{
    std::vector<TileEntityPtr> tiles = shippedTiles(QStringLiteral("words.json"), "word_hebrew", words, 20, 53);
    ReadingLineInputs in{.entries = tiles, .selectedIndex = 1, .canGoBack = true, .editButton = true};
    // One word without picture, shown large.
    in.entries.push_back(std::make_shared<const TileEntity>(tiles[0]->copyWith({.id = QStringLiteral("plain"),
                                                                                .wordHebrew = QStringLiteral("כן"),
                                                                                .imageSource = ImageSource::custom,
                                                                                .imagePath = QString()})));
    return in;
}

void checkStrip(const QImage &image, ReadingLine *line)
{
    EXPECT_TRUE(colorNear(image.pixelColor(2, 2), toQColor(line->stripColor()), 2));
    const QRect speak = line->speakButton()->geometry();
    // The ring of the speak button, 2 px inside its edge at the top.
    const QColor ring = image.pixelColor(speak.center().x(), speak.top() + 2);
    EXPECT_GT(ring.green(), ring.red() + 40) << ring.name().toStdString();
    for (const QRectF &chip : line->chips()->chipRects()) {
        const QRect box = chip.translated(line->chips()->pos()).toAlignedRect();
        if (box.right() < 0 || box.left() > image.width())
            continue;
        // White chip fill inside the border.
        EXPECT_TRUE(colorNear(image.pixelColor(box.left() + 5, box.center().y()), Qt::white, 8));
    }
}

TEST_F(BoardViewsRender, ReadingLineInOneRow)
{
    QWidget window;
    window.resize(1280, 800);
    window.setLayoutDirection(Qt::RightToLeft);
    auto *line = new ReadingLine(&window);
    line->setPictureLookup(assetPictures());
    line->setInputs(sentence(5));
    const int height = line->heightForWidth(1280);
    line->setGeometry(0, 0, 1280, height);
    window.show();
    settle();
    const QImage image = line->grab().toImage();
    save(image, "reading_line_one_row");
    EXPECT_EQ(height, 120);
    checkStrip(image, line);
    // Right-to-left interface: home at the right, speak toward the left.
    EXPECT_GT(line->homeButton()->x(), line->speakButton()->x());
}

TEST_F(BoardViewsRender, ReadingLineInTwoRowsOnAPhone)
{
    QWidget window;
    window.resize(390, 844);
    auto *line = new ReadingLine(&window);
    line->setPictureLookup(assetPictures());
    ReadingLineInputs in = sentence(3);
    in.safeAreaBottom = 16;
    in.locked = true;
    in.editable = false;
    in.trailingSpace = true;
    in.letterBackspace = true;
    line->setInputs(in);
    const int height = line->heightForWidth(390);
    line->setGeometry(0, 844 - height, 390, height);
    window.show();
    settle();
    const QImage image = line->grab().toImage();
    save(image, "reading_line_two_rows");
    ASSERT_TRUE(line->layoutNow().twoRows);
    checkStrip(image, line);
    EXPECT_LT(line->chips()->y(), line->homeButton()->y());
    EXPECT_TRUE(line->chips()->spaceRect());
}

} // namespace
} // namespace kivoru
