/*
 * Paints nine board previews into one image and writes it to disk. Word tables become tiles
 * through renderTiles, some of which are then changed by hand, and paintBoardPreview draws each
 * combination of board, tiles and look into its own cell of the sheet. While it paints, the
 * picture lookup turns the number in a tile's path back into an image file. The test itself checks
 * only that the sheet could be saved and that the Hebrew board is laid out from the right; how the
 * previews look is left to the eye.
 */
#include "presentation/home/board_preview.h"

#include "platform/app_directories.h"
#include "support/boards.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

// Draws previews of Hebrew, Arabic and English boards, with folder tiles, the core-pack band,
// plain shapes, high contrast, adult mode, and the empty, loading and failed states, and saves
// the sheet in "board_preview" beside the test program for a person to look at.

constexpr QSize kSheetCell{300, 190};
// Used between the cells and around the sheet.
constexpr int kSheetGap = 16;

// The word is UTF-8 text. The number names a picture file: renderTile writes it into the path and
// shippedPictures reads it back.
struct RenderWord {
    const char *word;
    WordCategory category;
    int picture;
};

TileEntityPtr renderTile(const QString &id, const RenderWord &word, int column, int row)
{
    TileEntity tile;
    tile.id = id;
    tile.boardId = QStringLiteral("render");
    tile.wordHebrew = QString::fromUtf8(word.word);
    tile.wordCategory = word.category;
    tile.imageSource = ImageSource::custom;
    // Nothing is loaded from this path; it only carries the number to the lookup.
    tile.imagePath = QStringLiteral("media/images/%1.png").arg(word.picture);
    tile.gridColumn = column;
    tile.gridRow = row;
    return std::make_shared<const TileEntity>(tile);
}

std::vector<TileEntityPtr> renderTiles(const std::vector<RenderWord> &words, int columns)
{
    std::vector<TileEntityPtr> tiles;
    // Fills the grid row by row: with 4 columns, tile 5 gets column 1 and row 1. The ids start at
    // "r0" for each list, so they are unique within one board only. The number of columns must not
    // be 0.
    for (std::size_t i = 0; i < words.size(); ++i)
        tiles.push_back(renderTile(QStringLiteral("r%1").arg(i), words[i], int(i) % columns, int(i) / columns));
    return tiles;
}

// Shipped pictograms by the number in the tile's path.
TilePictureLookup shippedPictures()
{
    return {.renderable = {},
            .picture =
                [](const TileEntity &tile, QSize box) {
                    // The base name of "media/images/100003.png" is "100003", which is then looked
                    // for among the assets.
                    const QString number = QFileInfo(tile.imagePath).baseName();
                    const QImage image(assetsDirectory() + QStringLiteral("/images/kivoru/") + number +
                                       QStringLiteral(".png"));
                    // A file that cannot be read gives an empty answer and not a failed test, so
                    // the rest of the sheet is still drawn.
                    if (image.isNull())
                        return TilePicture{};
                    return TilePicture{TilePictureKind::picture,
                                       image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                                       {},
                                       false};
                },
            .show = {}};
}

TEST(BoardPreviewRender, ASheetOfPreviews)
{
    // Eight words fill the Hebrew board's 4 by 2 cells; the six Arabic and six English words fill
    // 3 by 2. Change a table together with its board's size.
    const std::vector<RenderWord> hebrew{
        {"אני", WordCategory::person, 100600},      {"רוצה", WordCategory::verb, 100243},
        {"לאכול", WordCategory::verb, 100484},      {"מים", WordCategory::noun, 100003},
        {"כן", WordCategory::functionWord, 100004}, {"לא", WordCategory::functionWord, 100005},
        {"שמח", WordCategory::adjective, 100006},   {"בית", WordCategory::noun, 100007},
    };
    const std::vector<RenderWord> arabic{
        {"أنا", WordCategory::person, 100600},       {"أريد", WordCategory::verb, 100243},
        {"أن أشرب", WordCategory::verb, 100484},     {"ماء", WordCategory::noun, 100003},
        {"نعم", WordCategory::functionWord, 100004}, {"لا", WordCategory::functionWord, 100005},
    };
    const std::vector<RenderWord> english{
        {"I", WordCategory::person, 100600},
        {"want", WordCategory::verb, 100243},
        {"Good morning", WordCategory::adjective, 100484},
        {"water", WordCategory::noun, 100003},
        {"yes", WordCategory::functionWord, 100004},
        {"no", WordCategory::functionWord, 100005},
    };

    BoardEntity hebrewBoard = test::boardValue(QStringLiteral("he"), {.gridColumns = 4, .gridRows = 2});
    hebrewBoard.corePackColumns = 1;
    BoardEntity arabicBoard = test::boardValue(
        QStringLiteral("ar"), {.gridColumns = 3, .gridRows = 2, .backgroundColor = QStringLiteral("#E3F2FD")});
    BoardEntity englishBoard = test::boardValue(QStringLiteral("en"), {.gridColumns = 3, .gridRows = 2});

    // Folders and shapes on the English board.
    std::vector<TileEntityPtr> shaped = renderTiles(english, 3);
    // One shape for each of the six English words: the loop below indexes this array by tile, so
    // it must not be shorter than the word table.
    const TileShape shapes[] = {TileShape::folder, TileShape::circle, TileShape::ellipse,
                                TileShape::square, TileShape::folder, TileShape::rounded};
    for (std::size_t i = 0; i < shaped.size(); ++i) {
        // The tiles are shared and const, so a changed copy takes the place of the pointer.
        TileEntity tile = *shaped[i];
        tile.tileShape = shapes[i];
        shaped[i] = std::make_shared<const TileEntity>(tile);
    }
    // A wide tile over two columns on the Hebrew board, and a free cell in its first column
    // (at the right) where the core-pack band shows.
    std::vector<TileEntityPtr> hebrewTiles = renderTiles(hebrew, 4);
    {
        // Tile 5 stands at column 1, row 1. With a span of 2 it also covers column 2, where tile 6
        // stood, so that one has to go; removing tile 4 frees column 0.
        TileEntity wide = *hebrewTiles[5];
        wide.gridColumnSpan = 2;
        hebrewTiles[5] = std::make_shared<const TileEntity>(wide);
        // The higher index goes first. After erasing 4, the later tiles would move down by one and
        // index 6 would hit tile 7.
        hebrewTiles.erase(hebrewTiles.begin() + 6);
        hebrewTiles.erase(hebrewTiles.begin() + 4);
    }

    BoardPreviewLook plain;
    plain.plain = true;
    BoardPreviewLook highContrast;
    highContrast.highContrast = true;
    BoardPreviewLook adult;
    adult.adultMode = true;
    // Holds the board by reference, so the boards must outlive the table; tiles and look are
    // copies.
    struct Sheet {
        const BoardEntity &board;
        BoardPreviewTiles tiles;
        BoardPreviewLook look;
    };
    // The first row shows the three boards as they are, the second the three special looks, and
    // the third a board without tiles, one still loading (the default value) and one that failed.
    const Sheet previews[] = {
        {hebrewBoard, BoardPreviewTiles::loadedWith(hebrewTiles), {}},
        {arabicBoard, BoardPreviewTiles::loadedWith(renderTiles(arabic, 3)), {}},
        {englishBoard, BoardPreviewTiles::loadedWith(shaped), {}},
        {englishBoard, BoardPreviewTiles::loadedWith(shaped), plain},
        {hebrewBoard, BoardPreviewTiles::loadedWith(hebrewTiles), highContrast},
        {arabicBoard, BoardPreviewTiles::loadedWith(renderTiles(arabic, 3)), adult},
        {englishBoard, BoardPreviewTiles::loadedWith({}), {}},
        {englishBoard, {}, {}},
        {englishBoard, {BoardPreviewTiles::Status::failed, {}}, {}},
    };
    constexpr int perRow = 3;
    // Rounds up, so a last row that is not full still gets its space: 9 previews give 11 / 3 = 3
    // rows, 10 would give 12 / 3 = 4.
    const int rows = (std::ssize(previews) + perRow - 1) / perRow;
    // With 3 rows the sheet is 3 * 316 + 16 = 964 wide and 3 * 206 + 16 = 634 high.
    QImage sheet(perRow * (kSheetCell.width() + kSheetGap) + kSheetGap,
                 rows * (kSheetCell.height() + kSheetGap) + kSheetGap, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is filled before anything is drawn.
    sheet.fill(QColor(0xFA, 0xF8, 0xF5));
    QPainter painter(&sheet);
    const TilePictureLookup pictures = shippedPictures();
    for (int i = 0; i < std::ssize(previews); ++i) {
        // Preview 4 falls in column 1 and row 1, at x = 16 + 316 = 332 and y = 16 + 206 = 222.
        const QRectF area(kSheetGap + (i % perRow) * (kSheetCell.width() + kSheetGap),
                          kSheetGap + (i / perRow) * (kSheetCell.height() + kSheetGap), kSheetCell.width(),
                          kSheetCell.height());
        const Sheet &preview = previews[std::size_t(i)];
        paintBoardPreview(painter, area, preview.board, preview.tiles, preview.look, pictures);
    }
    // The painter lets go of the image before it is saved.
    painter.end();

    const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/board_preview");
    // mkpath also succeeds when the directory exists, so the test can be run again and replaces
    // the old sheet.
    ASSERT_TRUE(QDir().mkpath(directory));
    ASSERT_TRUE(sheet.save(directory + QStringLiteral("/previews.png")));
    // The Hebrew board reads right to left: its first tile stands at the right.
    const BoardPreviewLayout layout =
        boardPreviewLayout(hebrewBoard, BoardPreviewTiles::loadedWith(hebrewTiles), QSizeF(kSheetCell), {});
    EXPECT_EQ(layout.direction, Qt::RightToLeft);
    // With a margin of 4 and gaps of 2, a cell is (292 - 6) / 4 = 71.5 wide and column 0 starts at
    // 224.5, well past the middle at 150. Read from the left it would start at 4.
    EXPECT_GT(layout.tiles.front().cell.left(), kSheetCell.width() / 2);
}

} // namespace
} // namespace kivoru
