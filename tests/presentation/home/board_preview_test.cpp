/*
 * Checks the small drawing of a board from its bare numbers up to the cards that show it. The
 * layout tests compare exact rectangles from boardPreviewLayout and tileLayoutFor without
 * painting. The paint tests draw into an image and count pixels by colour, since the exact shape
 * of text and mascot is not fixed here. The cache test tells a repaint from a reuse by the image's
 * cache key, and the card test counts paint events in a shown window whose tiles come from
 * overridden providers.
 */
#include "presentation/home/board_preview.h"

#include "core/stream.h"
#include "data/providers/picture_providers.h"
#include "data/providers/reduce_motion_provider.h"
#include "data/providers/settings_providers.h"
#include "data/services/kivoru_id_map.h"
#include "domain/colors/tile_color_resolver.h"
#include "platform/provider_container.h"
#include "presentation/board/board_providers.h"
#include "presentation/home/board_card.h"
#include "presentation/theme/app_style.h"
#include "presentation/tiles/tile_picture_source.h"
#include "support/boards.h"
#include "support/color_near.h"
#include "support/event_loop.h"
#include "support/fake_user_settings_repository.h"
#include "support/in_memory_preferences.h"
#include "support/run_task.h"
#include "support/scoped_data_directory.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace kivoru {
namespace {

using test::colorNear;

// W = 100 and H = 50 inside the margin of 4.
constexpr QSizeF kPreviewSize{108, 58};
// A Latin word, which makes a board read from left to right; the right-to-left case passes a
// Hebrew word instead.
const QString kPreviewWord = QStringLiteral("cat");

// The counter gives each tile an id of its own for the whole run, so two tiles in the same cell
// still differ. The number depends on which tests ran before, so do not expect a certain id. Spans
// are passed on as given, even past the grid, since the layout has to deal with them.
TileEntityPtr previewTile(int column, int row, const QString &word = kPreviewWord, int columnSpan = 1, int rowSpan = 1)
{
    static int next = 0;
    TileEntity tile;
    tile.id = QStringLiteral("preview-tile-%1").arg(++next);
    tile.boardId = QStringLiteral("b");
    tile.wordHebrew = word;
    tile.gridColumn = column;
    tile.gridRow = row;
    tile.gridColumnSpan = columnSpan;
    tile.gridRowSpan = rowSpan;
    return std::make_shared<const TileEntity>(tile);
}

// With visible at 0 every column is shown, and with corePack at 0 there is no band.
BoardEntity previewBoard(int columns, int rows, int visible = 0, int corePack = 0)
{
    BoardEntity board =
        test::boardValue(QStringLiteral("b"), {.gridColumns = columns, .gridRows = rows, .visibleColumns = visible});
    board.corePackColumns = corePack;
    return board;
}

// The expected numbers follow from one rule. A cell is (100 - gap * (columns - 1)) / columns wide
// and (50 - gap * (rows - 1)) / rows high, and a cell starts one cell and one gap after its
// neighbour, the first at 4. For 4 by 2 with a gap of 2 that gives 23.5 by 24, so column 1 starts
// at 4 + 25.5 = 29.5 and row 1 at 4 + 26 = 30.
TEST(BoardPreviewLayoutTest, ColumnsSpansDirectionGapAndBand)
{
    BoardPreviewLook simple;
    simple.tileStyle = TileStyle::simple;
    BoardPreviewLook wide;
    // Multiplies the usual gap of 2, giving 6; cells then measure (100 - 18) / 4 = 20.5 by (50 -
    // 6) / 2 = 22.
    wide.tileSpacingScale = 3;
    const QString hebrew = QStringLiteral("שלום");
    struct Case {
        const char *what;
        BoardEntity board;
        std::vector<TileEntityPtr> tiles;
        BoardPreviewLook look;
        // The number of columns shown, which sets the cell width. With 8 shown, a cell is (100 -
        // 14) / 8 = 10.75 wide and column 7 starts at 4 + 7 * 12.75 = 93.25.
        int columns;
        Qt::LayoutDirection direction;
        double gap;
        // A span is cut to the number of shown columns, not to those left after its start: 9
        // columns from column 1 become 4 * 23.5 + 3 * 2 = 100, which runs from 29.5 to 129.5, past
        // the grid's edge at 104. A tile beyond the shown columns keeps its place too: column 5 of
        // 4 starts at 4 + 5 * 25.5 = 131.5.
        QRectF lastTile;
        // Runs over the full height and includes the gaps between its columns: two columns are 2 *
        // 23.5 + 2 = 49 wide. From right to left it is mirrored like the tiles, so one column
        // starts at 4 + 3 * 25.5 = 80.5.
        std::optional<QRectF> band;
    };
    const Case cases[] = {
        {"all columns, gap 2",
         previewBoard(4, 2),
         {previewTile(0, 0), previewTile(1, 1)},
         {},
         4,
         Qt::LeftToRight,
         2,
         QRectF(29.5, 30, 23.5, 24),
         std::nullopt},
        {"a span past the shown columns is cut to them",
         previewBoard(4, 2),
         {previewTile(1, 1, kPreviewWord, 9)},
         {},
         4,
         Qt::LeftToRight,
         2,
         QRectF(29.5, 30, 100, 24),
         std::nullopt},
        {"a row span past the rows is cut to them",
         previewBoard(4, 2),
         {previewTile(0, 0, kPreviewWord, 1, 5)},
         {},
         4,
         Qt::LeftToRight,
         2,
         QRectF(4, 4, 23.5, 50),
         std::nullopt},
        {"4 of 8 visible: column 5 lies beyond the grid",
         previewBoard(8, 2, 4),
         {previewTile(5, 0)},
         {},
         4,
         Qt::LeftToRight,
         2,
         QRectF(131.5, 4, 23.5, 24),
         std::nullopt},
        {"visible 0 shows every column",
         previewBoard(8, 2, 0),
         {previewTile(7, 1)},
         {},
         8,
         Qt::LeftToRight,
         2,
         QRectF(93.25, 30, 10.75, 24),
         std::nullopt},
        {"visible not less than the columns shows every column",
         previewBoard(8, 2, 8),
         {previewTile(7, 1)},
         {},
         8,
         Qt::LeftToRight,
         2,
         QRectF(93.25, 30, 10.75, 24),
         std::nullopt},
        {"right to left: column 0 and the band at the right",
         previewBoard(4, 2, 0, 1),
         {previewTile(0, 0, hebrew)},
         {},
         4,
         Qt::RightToLeft,
         2,
         QRectF(80.5, 4, 23.5, 24),
         QRectF(80.5, 4, 23.5, 50)},
        {"left to right: a band of two columns at the left",
         previewBoard(4, 2, 0, 2),
         {previewTile(3, 0)},
         {},
         4,
         Qt::LeftToRight,
         2,
         QRectF(80.5, 4, 23.5, 24),
         QRectF(4, 4, 49, 50)},
        {"the simple style has no gap",
         previewBoard(4, 2),
         {previewTile(1, 1)},
         simple,
         4,
         Qt::LeftToRight,
         0,
         QRectF(29, 29, 25, 25),
         std::nullopt},
        {"the spacing scale widens the gap",
         previewBoard(4, 2),
         {previewTile(1, 1)},
         wide,
         4,
         Qt::LeftToRight,
         6,
         QRectF(30.5, 32, 20.5, 22),
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const BoardPreviewLayout layout =
            boardPreviewLayout(c.board, BoardPreviewTiles::loadedWith(c.tiles), kPreviewSize, c.look);
        EXPECT_EQ(layout.content, BoardPreviewLayout::Content::grid);
        EXPECT_EQ(layout.columns, c.columns);
        EXPECT_EQ(layout.direction, c.direction);
        EXPECT_DOUBLE_EQ(layout.gap, c.gap);
        // Stops the case before back() if tiles are missing. A tile outside the shown columns must
        // still be in the list.
        ASSERT_EQ(layout.tiles.size(), c.tiles.size());
        // The index leads back to the tile in the list that was passed in.
        EXPECT_EQ(layout.tiles.back().index, c.tiles.size() - 1);
        EXPECT_EQ(layout.tiles.back().cell, c.lastTile);
        EXPECT_EQ(layout.band, c.band);
    }
}

// The size of 20 by 12 leaves 12 by 4 inside the margin. Two row gaps of the usual 2 would use up
// all 4 and leave the tiles no height; at 1 each they take 2, and the three rows share the rest.
TEST(BoardPreviewLayoutTest, GapsShrinkWhenTheyWouldNotFit)
{
    // H = 4 over two row gaps: each gap at most 1.
    const BoardPreviewLayout layout = boardPreviewLayout(
        previewBoard(4, 3), BoardPreviewTiles::loadedWith({previewTile(0, 0)}), QSizeF(20, 12), BoardPreviewLook{});
    EXPECT_DOUBLE_EQ(layout.gap, 1);
}

TEST(BoardPreviewLayoutTest, BackgroundAndWhatStandsInTheMiddle)
{
    BoardPreviewLook highContrast;
    highContrast.highContrast = true;
    // Only the colour text differs between these boards, so a different background can come only
    // from that text, the look or the state of the tiles.
    const auto withBackground = [](const QString &text) {
        BoardEntity board = previewBoard(4, 2);
        board.backgroundColor = text;
        return board;
    };
    struct Case {
        const char *what;
        BoardEntity board;
        BoardPreviewTiles tiles;
        BoardPreviewLook look;
        QColor background;
        BoardPreviewLayout::Content content;
        // Centred on (54, 29), the middle of the preview, with a side of 16, 40 or 80. The large
        // mascot is higher than the preview's 58, so its top lies at 29 - 40 = -11. A grid has no
        // mark and an empty rectangle.
        QRectF centreMark;
    };
    // A default BoardPreviewTiles means still loading. A colour text that cannot be read is no
    // error but gives a fixed dark colour, and high contrast wins over the white that its board
    // asks for.
    const Case cases[] = {
        {"loading: the ring",
         withBackground(QStringLiteral("#112233")),
         {},
         {},
         QColor(0x11, 0x22, 0x33),
         BoardPreviewLayout::Content::loading,
         QRectF(46, 21, 16, 16)},
        {"a failed load: the small mascot",
         withBackground(QString()),
         {BoardPreviewTiles::Status::failed, {}},
         {},
         QColor(0xF0, 0xF0, 0xF0),
         BoardPreviewLayout::Content::failed,
         QRectF(34, 9, 40, 40)},
        {"no tiles: the large mascot",
         withBackground(QStringLiteral("not a colour")),
         BoardPreviewTiles::loadedWith({}),
         {},
         QColor(0x2D, 0x34, 0x36),
         BoardPreviewLayout::Content::empty,
         QRectF(14, -11, 80, 80)},
        {"high contrast is black", withBackground(QStringLiteral("#FFFFFF")),
         BoardPreviewTiles::loadedWith({previewTile(0, 0)}), highContrast, QColor(Qt::black),
         BoardPreviewLayout::Content::grid, QRectF()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const BoardPreviewLayout layout = boardPreviewLayout(c.board, c.tiles, kPreviewSize, c.look);
        EXPECT_EQ(layout.background, c.background);
        EXPECT_EQ(layout.content, c.content);
        EXPECT_EQ(layout.centreMark, c.centreMark);
    }
}

TEST(BoardPreviewLayoutTest, WhichTilesHaveAMiniPicture)
{
    // The map loads as a task, so it is waited for before a case asks about a shipped id.
    test::runTask(KivoruIdMap::instance().ensureLoaded());
    // Sets only the three fields that the cases vary; without the last argument the tile has no id
    // at all.
    const auto tile = [](ImageSource source, const QString &path, std::optional<int> kivoruId = std::nullopt) {
        TileEntity value;
        value.imageSource = source;
        value.imagePath = path;
        value.kivoruId = kivoruId;
        return value;
    };
    struct Case {
        const char *what;
        TileEntity tile;
        bool expected;
    };
    const Case cases[] = {
        {"own picture with a path", tile(ImageSource::custom, QStringLiteral("media/images/a.png")), true},
        {"own picture without a path", tile(ImageSource::custom, {}), false},
        {"AI picture with a path", tile(ImageSource::aiGenerated, QStringLiteral("media/images/a.png")), true},
        {"web picture with an id", tile(ImageSource::pixabay, QStringLiteral("pixabay://42")), true},
        {"web picture without an id", tile(ImageSource::pixabay, QStringLiteral("media/x.png")), false},
        {"animation with an id", tile(ImageSource::animation, QStringLiteral("a"), 100600), true},
        {"animation without a path", tile(ImageSource::animation, {}, 100600), false},
        {"animation without an id", tile(ImageSource::animation, QStringLiteral("a")), false},
        {"catalogue picture with a shipped id", tile(ImageSource::arasaac, {}, 100600), true},
        {"catalogue picture without any id", tile(ImageSource::arasaac, {}), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hasMiniPicture(c.tile), c.expected);
    }
}

TEST(BoardPreviewTileTest, TheMiniatureLayoutOfOneTile)
{
    const BoardEntity board = previewBoard(4, 2);
    BoardPreviewLook adult;
    adult.adultMode = true;
    // Copies the value out of the shared const tile, so it can be changed freely.
    const auto tile = [](TileShape shape, TileDisplayMode mode, double textScale = 1) {
        TileEntity value = *previewTile(0, 0);
        value.tileShape = shape;
        value.displayMode = mode;
        value.textScale = textScale;
        return value;
    };
    // A side of 100 lets the shares be read as percentages.
    const QRectF cell(0, 0, 100, 100);
    struct Case {
        const char *what;
        TileEntity tile;
        // Whether the caller has a picture to show. The display mode still decides: a tile set to
        // word only gets no picture place even when this is true.
        bool picture;
        BoardPreviewLook look;
        QRectF box;
        double border;
        // Empty when no word is drawn, just as picturePlace is empty when no picture is.
        QRectF label;
        QRectF picturePlace;
    };
    // Traced for the first case: the word band takes 0.3 * 100 = 30, then a gap of 1 and a margin
    // of 1 put the picture at 32, and the margin below leaves 100 - 32 - 1 = 67. A text scale of
    // 0.5 halves the word's box to 50 by 15 but leaves the picture where it was. Without a picture
    // the word gets 0.7 * 100 = 70, centred at 15; a scale of 2 would ask for 140 and is held at
    // the tile's 100.
    const Case cases[] = {
        {"word above picture: a band of 0.3, a gap of 1, a margin of 1",
         tile(TileShape::rounded, TileDisplayMode::pictureAndWord),
         true,
         {},
         cell,
         0.5,
         QRectF(0, 0, 100, 30),
         QRectF(1, 32, 98, 67)},
        {"the word takes the text scale of its band",
         tile(TileShape::rounded, TileDisplayMode::pictureAndWord, 0.5),
         true,
         {},
         cell,
         0.5,
         QRectF(25, 0, 50, 15),
         QRectF(1, 32, 98, 67)},
        {"picture only: the margin of 1",
         tile(TileShape::square, TileDisplayMode::pictureOnly),
         true,
         {},
         cell,
         0.5,
         QRectF(),
         QRectF(1, 1, 98, 98)},
        {"no picture: the word in 0.7 of the tile",
         tile(TileShape::rounded, TileDisplayMode::pictureOnly),
         false,
         {},
         cell,
         0.5,
         QRectF(15, 15, 70, 70),
         QRectF()},
        {"no picture, a large text scale: the whole tile",
         tile(TileShape::rounded, TileDisplayMode::wordOnly, 2),
         true,
         {},
         cell,
         0.5,
         QRectF(0, 0, 100, 100),
         QRectF()},
        {"a circle stays round",
         tile(TileShape::circle, TileDisplayMode::wordOnly),
         false,
         {},
         QRectF(0, 0, 100, 100),
         0.5,
         QRectF(15, 15, 70, 70),
         QRectF()},
        {"a folder's content leaves room for the folder",
         tile(TileShape::folder, TileDisplayMode::pictureOnly),
         true,
         {},
         cell,
         0.5,
         QRectF(),
         QRectF(3, 19, 94, 79)},
        {"adult mode draws a wider outline", tile(TileShape::rounded, TileDisplayMode::wordOnly), false, adult, cell,
         1.5, QRectF(15, 15, 70, 70), QRectF()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The style holds what comes from the board, the look and the direction; shape, mode and
        // text scale come from the tile itself.
        const TilePaintStyle style = boardPreviewTileStyle(board, c.look, Qt::LeftToRight);
        const TileLayout layout = tileLayoutFor(cell, c.tile, c.picture, style);
        EXPECT_EQ(layout.box, c.box);
        EXPECT_DOUBLE_EQ(layout.borderWidth, c.border);
        EXPECT_EQ(layout.labelBox, c.label);
        EXPECT_EQ(layout.pictureViewport, c.picturePlace);
    }
    // A circle in a wide place: the centred square.
    EXPECT_EQ(tileLayoutFor(QRectF(0, 0, 100, 60), tile(TileShape::circle, TileDisplayMode::wordOnly), false,
                            boardPreviewTileStyle(board, {}, Qt::LeftToRight))
                  .box,
              QRectF(20, 0, 60, 60));
}

TEST(BoardPreviewTileTest, AdultModeTintsTheFillWithTheBorder)
{
    const TileEntity tile = *previewTile(0, 0);
    BoardPreviewLook adult;
    adult.adultMode = true;
    // A copy of the adult look with high contrast added, to show which of the two wins.
    BoardPreviewLook both = adult;
    both.highContrast = true;
    const BoardEntity board = previewBoard(4, 2);
    // The border is taken from the resolver and not written out as a fixed colour, so the test
    // still holds when the palette changes.
    const ResolvedTileColors resolved = TileColorResolver::resolve(tile, true, false);
    const QColor tinted = tileColorsFor(tile, boardPreviewTileStyle(board, adult, Qt::LeftToRight)).fill.firstColor();
    // White under the border colour at alpha 56.
    const QColor border = toQColor(resolved.border);
    // Lays one colour channel over another at 56 parts of 255, which leaves 199 parts of the lower
    // one. A border channel of 100 over white gives 21.96 + 199, rounded to 221. The comparison
    // allows a difference of 1 for rounding done in another way.
    const auto channel = [](int over, int under) { return int(std::lround(over * 56 / 255.0 + under * 199 / 255.0)); };
    EXPECT_TRUE(colorNear(
        tinted, QColor(channel(border.red(), 255), channel(border.green(), 255), channel(border.blue(), 255)), 1));
    // High contrast keeps the resolver's fill.
    EXPECT_EQ(tileColorsFor(tile, boardPreviewTileStyle(board, both, Qt::LeftToRight)).fill.firstColor(),
              toQColor(TileColorResolver::resolve(tile, true, true).background));
}

// Pictures by path: "red" gives a red picture of the asked box, anything else fails.
TilePictureLookup redPictures()
{
    return {.renderable = {},
            .picture =
                [](const TileEntity &tile, QSize box) {
                    // Any other path gets an empty answer, as if its file could not be read.
                    if (tile.imagePath != QStringLiteral("media/images/red.png"))
                        return TilePicture{};
                    // Made in exactly the size asked for, so no scaling blurs the red that the
                    // tests count.
                    QImage image(box, QImage::Format_ARGB32_Premultiplied);
                    image.fill(Qt::red);
                    return TilePicture{TilePictureKind::picture, image, {}, false};
                },
            .show = {}};
}

QImage previewImage(const BoardEntity &board, const BoardPreviewTiles &tiles, const BoardPreviewLook &look,
                    const TilePictureLookup &pictures, QSize size = {208, 108})
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Starts transparent, so pixels that the preview leaves out, such as its clipped corners, can
    // be told by their alpha of 0.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintBoardPreview(painter, QRectF(QPointF(0, 0), QSizeF(size)), board, tiles, look, pictures);
    return image;
}

int pixelsWhere(const QImage &image, const QRect &area, const std::function<bool(QColor)> &test)
{
    int count = 0;
    // bottom() and right() of a QRect are its last pixels and not one past them, hence the <=. The
    // area has to lie inside the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += test(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

TEST(BoardPreviewPaintTest, WordsPicturesAndPlainShapes)
{
    // Used for both the fill and the border, so that an outline does not count as a pixel of
    // another colour.
    const QColor fill(0x44, 0xAA, 0x44);
    const auto tile = [&fill](TileDisplayMode mode, const QString &path) {
        TileEntity value = *previewTile(0, 0, QStringLiteral("Hello"));
        value.imageSource = ImageSource::custom;
        value.imagePath = path;
        value.displayMode = mode;
        value.backgroundColor = fill.name();
        value.borderColor = fill.name();
        return std::make_shared<const TileEntity>(value);
    };
    BoardPreviewLook plain;
    plain.plain = true;
    struct Case {
        const char *what;
        TileEntityPtr tile;
        BoardPreviewLook look;
        // Whether red pixels, and so the picture, are expected.
        bool red;
        bool other; // pixels that are neither the fill nor red
    };
    // The first two cases differ only in the path. Without one the tile falls back to its word.
    // With one that fails to load, it stays empty, because the tile does refer to a picture.
    const Case cases[] = {
        {"picture only without a reference shows its word", tile(TileDisplayMode::pictureOnly, {}), {}, false, true},
        {"picture only whose file fails is an empty shape",
         tile(TileDisplayMode::pictureOnly, QStringLiteral("media/images/gone.png")),
         {},
         false,
         false},
        {"picture and word",
         tile(TileDisplayMode::pictureAndWord, QStringLiteral("media/images/red.png")),
         {},
         true,
         true},
        {"plain mode keeps only the shape",
         tile(TileDisplayMode::pictureAndWord, QStringLiteral("media/images/red.png")), plain, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The only tile of the 1 by 1 board covers 200 by 100 pixels from (4, 4). The area checked
        // below starts at (8, 8) and is 192 by 92, so it keeps 4 pixels away from each edge.
        const QImage image =
            previewImage(previewBoard(1, 1), BoardPreviewTiles::loadedWith({c.tile}), c.look, redPictures());
        // Inside the tile, clear of its outline.
        const QRect inside(8, 8, 192, 92);
        EXPECT_EQ(pixelsWhere(image, inside, [](QColor p) { return colorNear(p, Qt::red, 30); }) > 0, c.red);
        // More than 20 pixels are asked for, so a few blended ones at an edge are not taken for a
        // word.
        EXPECT_EQ(pixelsWhere(image, inside,
                              [&fill](QColor p) { return !colorNear(p, fill, 30) && !colorNear(p, Qt::red, 30); }) > 20,
                  c.other);
    }
}

TEST(BoardPreviewPaintTest, TheMascotStandsForAnEmptyBoard)
{
    BoardEntity board = previewBoard(4, 2);
    // White, so that whatever is drawn on it can be counted as not white.
    board.backgroundColor = QStringLiteral("#FFFFFF");
    const QImage empty = previewImage(board, BoardPreviewTiles::loadedWith({}), {}, {});
    const QImage loading = previewImage(board, {}, {}, {});
    // The 80 by 80 square in the middle of 208 by 108, at (208 - 80) / 2 = 64 and (108 - 80) / 2 =
    // 14, which is the large mascot's place.
    const QRect middle(64, 14, 80, 80);
    const auto notWhite = [](QColor p) { return !colorNear(p, Qt::white, 20); };
    EXPECT_GT(pixelsWhere(empty, middle, notWhite), 400);
    // The ring is small and leaves the middle's corners white.
    EXPECT_EQ(pixelsWhere(loading, QRect(64, 14, 20, 20), notWhite), 0);
    // Without this, a preview that drew no ring at all would pass the check of the corner.
    EXPECT_GT(pixelsWhere(loading, middle, notWhite), 0);
    // The corner of radius 12 is clipped.
    EXPECT_EQ(empty.pixelColor(0, 0).alpha(), 0);
}

TEST(BoardPreviewCacheTest, PaintsAgainOnlyWhenSomethingItShowsChanged)
{
    const BoardEntityPtr board = std::make_shared<const BoardEntity>(previewBoard(4, 2));
    const BoardPreviewTiles tiles = BoardPreviewTiles::loadedWith({previewTile(0, 0)});
    const TilePictureLookup pictures;
    BoardPreviewCache cache;
    const QSizeF size(108, 58);
    // Copies of a QImage share its cache key, and a newly painted image gets another one. Equal
    // keys therefore mean that the cache handed out the image it already had.
    const qint64 first = cache.image(board, tiles, {}, size, 1, pictures).cacheKey();
    // The list is a new one but holds the same shared tiles, which must not count as a change.
    EXPECT_EQ(cache.image(board, BoardPreviewTiles::loadedWith(tiles.tiles), {}, size, 1, pictures).cacheKey(), first)
        << "the same tiles in a new list";

    BoardPreviewLook plain;
    plain.plain = true;
    // Differs from the first board by its column count, five instead of four.
    const BoardEntityPtr renamed = std::make_shared<const BoardEntity>(previewBoard(5, 2));
    // The request is kept as a function, because it must run only after the unchanged image has
    // been asked for.
    struct Change {
        const char *what;
        std::function<QImage()> image;
    };
    const Change changes[] = {
        {"other tiles",
         [&] { return cache.image(board, BoardPreviewTiles::loadedWith({previewTile(1, 0)}), {}, size, 1, pictures); }},
        {"another look", [&] { return cache.image(board, tiles, plain, size, 1, pictures); }},
        {"another size", [&] { return cache.image(board, tiles, {}, QSizeF(100, 50), 1, pictures); }},
        {"another pixel ratio", [&] { return cache.image(board, tiles, {}, size, 2, pictures); }},
        {"another board value", [&] { return cache.image(renamed, tiles, {}, size, 1, pictures); }},
        {"a picture changed",
         [&] {
             // A changed picture shows in none of the arguments, so the cache has to be told; the
             // request itself is the same as before.
             cache.invalidate();
             return cache.image(board, tiles, {}, size, 1, pictures);
         }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        // Asks for the unchanged preview first, so each case starts from the same cached state,
        // whatever the case before it left behind.
        const qint64 before = cache.image(board, tiles, {}, size, 1, pictures).cacheKey();
        const qint64 after = change.image().cacheKey();
        EXPECT_NE(after, before);
        // The unchanged request must not be answered with the image of a changed one. Only after
        // invalidate() was the repainted image itself made for the unchanged request, so there the
        // same key has to come back. The name is turned into a std::string because comparing two
        // char pointers would compare addresses.
        EXPECT_EQ(cache.image(board, tiles, {}, size, 1, pictures).cacheKey() == after,
                  std::string(change.what) == "a picture changed");
    }
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    // Watches the widget without owning it. Qt drops an event filter that is destroyed before the
    // widget, as happens in the test below.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False passes the event on to the widget; true would swallow it, and the card would never
        // be painted.
        return false;
    }
};

// The value is captured by copy, so it is still there when the stream is listened to later. The
// stream delivers it once to a listener and does not close.
template <typename T> Stream<T> onceStream(T value)
{
    return Stream<T>([value](const StreamSink<T> &sink) { sink.add(value); });
}

// The overrides in the container capture this and use the members declared above it. The container
// therefore stays last: it is built after them and destroyed before them.
class BoardCardPreviewTest : public ::testing::Test {
protected:
    test::ScopedDataDirectory dataDirectory;
    std::shared_ptr<test::FakeUserSettingsRepository> settings = std::make_shared<test::FakeUserSettingsRepository>();
    std::shared_ptr<test::InMemoryPreferences> preferences = std::make_shared<test::InMemoryPreferences>();
    std::map<QString, BoardTiles> tiles{{QStringLiteral("a"), {previewTile(0, 0, QStringLiteral("one"))}},
                                        {QStringLiteral("b"), {previewTile(0, 0, QStringLiteral("two"))}}};
    // Counts for each board id how often the tiles provider was created, which shows whether cards
    // share it.
    std::map<QString, int> tileEntries;
    ProviderContainer container{{
        userSettingsRepositoryProvider.overrideWithValue(settings),
        kivoruPictogramIdsProvider.overrideWithValue(QSet<int>{}),
        reduceMotionProvider.overrideWith(
            [this](Ref &) { return std::make_shared<ReduceMotionNotifier>(preferences); }),
        boardTilesProvider.overrideWith([this](Ref &, const QString &id) {
            ++tileEntries[id];
            // An id that is not in the map gets an empty list, so an unknown board simply has no
            // tiles.
            return onceStream(tiles[id]);
        }),
    }};
};

TEST_F(BoardCardPreviewTest, ACardRepaintsOnlyForItsOwnPicturesAndCardsShareTheTiles)
{
    // Declared before the window, because the cards keep a pointer to it and go with the window,
    // which is destroyed first.
    TilePictureSource pictures(container);
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    auto *a = new BoardCard(container, test::sharedBoard(QStringLiteral("a")), &pictures);
    auto *b = new BoardCard(container, test::sharedBoard(QStringLiteral("b")), &pictures);
    // A second card of board "a", which must use the tiles already loaded for the first.
    auto *again = new BoardCard(container, test::sharedBoard(QStringLiteral("a")), &pictures);
    row->addWidget(a);
    row->addWidget(b);
    row->addWidget(again);
    // Installed before the window is shown, so the first paint is counted too.
    PaintCounter paintsOfA(a);
    PaintCounter paintsOfB(b);
    window.resize(660, 240);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return paintsOfA.count > 0 && paintsOfB.count > 0; }));
    // This read joins the provider that the cards use, so it adds no entry to the count checked
    // next.
    ASSERT_TRUE(test::waitUntil([&] { return container.read(boardTilesProvider(QStringLiteral("a"))).hasValue(); }));
    EXPECT_EQ(tileEntries[QStringLiteral("a")], 1) << "two cards of one board share its tiles";
    // Lets the repaints caused by the arriving tiles finish; one that came later would be taken
    // for an answer to the signal below.
    test::processPendingEvents();

    const int aBefore = paintsOfA.count;
    const int bBefore = paintsOfB.count;
    // The signal is sent by hand with the key of board "a"'s only tile, so no picture has to be
    // loaded for it.
    emit pictures.pictureChanged(TilePictureSource::keyOf(*tiles[QStringLiteral("a")].front()));
    ASSERT_TRUE(test::waitUntil([&] { return paintsOfA.count > aBefore; }));
    // Card "a" has been repainted by now; handling what is left gives a wrong repaint of "b" the
    // chance to be counted.
    test::processPendingEvents();
    EXPECT_EQ(paintsOfB.count, bBefore) << "a picture of another board";

    const int aNow = paintsOfA.count;
    // A key that belongs to no tile must not repaint either card. There is nothing to wait for
    // here, so the events are handled once and the counts compared.
    emit pictures.pictureChanged(QStringLiteral("no tile of these boards"));
    test::processPendingEvents();
    EXPECT_EQ(paintsOfA.count, aNow);
    EXPECT_EQ(paintsOfB.count, bBefore);
}

} // namespace
} // namespace kivoru
