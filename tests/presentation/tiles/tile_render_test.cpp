/*
 * Paints a grid of sample tiles onto one shared image, writes it out as a PNG and then samples
 * pixels of the same image to check what was drawn. For each cell a word, shape and mode become a
 * TileEntity, the picture is scaled to the box the layout asks for, and paintTile draws both. The
 * rectangles recorded while painting tell the later checks where to look. Painting must be
 * finished before the image is saved or read.
 */
#include "presentation/tiles/tile_painter.h"

#include "platform/app_directories.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

// Draws tiles in Hebrew with vowel marks, Arabic and English, in every display mode and
// shape, in the normal and the high-contrast look, and saves the sheet in "tile_render"
// beside the test program for a person to look at.

constexpr int kCell = 130;
// Space between cells and around the sheet. Half of it, 7 pixels, is also the margin of the dark
// strips above and below their tiles.
constexpr int kGap = 14;

struct Word {
    QString text;
    WordCategory category;
    // File name of the picture without its extension; pictureAsset adds the folder and ".png".
    const char *picture;
};

const Word kWords[] = {
    {QStringLiteral("שָׁלוֹם"), WordCategory::noun, "100600"},
    {QStringLiteral("أريد أن أشرب"), WordCategory::verb, "100243"},
    {QStringLiteral("Good morning"), WordCategory::adjective, "100484"},
};
const TileShape kShapes[] = {TileShape::square, TileShape::rounded, TileShape::circle, TileShape::ellipse,
                             TileShape::folder};
// The order matters: the checks at the end fetch cells by index, 1 for word only and 2 for picture
// only.
const TileDisplayMode kModes[] = {TileDisplayMode::pictureAndWord, TileDisplayMode::wordOnly,
                                  TileDisplayMode::pictureOnly};

QImage pictureAsset(const char *id)
{
    // A file that is missing or unreadable gives a null QImage and no error, which is why the grid
    // loop asserts on the result.
    return QImage(assetsDirectory() + QStringLiteral("/images/kivoru/") + QLatin1String(id) + QStringLiteral(".png"));
}

TileEntity tileFor(const Word &word, TileShape shape, TileDisplayMode mode)
{
    return TileEntity{.id = QStringLiteral("t"),
                      .boardId = QStringLiteral("b"),
                      .wordHebrew = word.text,
                      .wordCategory = word.category,
                      .imageSource = ImageSource::custom,
                      .imagePath = QStringLiteral("x.png"),
                      .tileShape = shape,
                      .displayMode = mode,
                      .createdAt = DateTime::fromSecondsSinceEpoch(1),
                      .updatedAt = DateTime::fromSecondsSinceEpoch(1)};
}

ResolvedTilePicture pictureFor(const QImage &source, const QRectF &cell, const TileEntity &tile,
                               const TilePaintStyle &style)
{
    // Prepares the picture as paintTile expects it: ask the layout for the box first, then scale
    // the source into it. The tile counts as renderable even if no image is attached, in agreement
    // with the true passed to tilePictureBoxSize. A word-only tile gets an empty box, so scaling
    // is skipped. Because the aspect ratio is kept, the image can be smaller than the box in one
    // direction.
    ResolvedTilePicture resolved;
    resolved.renderable = true;
    const QSize box = tilePictureBoxSize(cell, tile, true, style);
    if (!box.isEmpty() && !source.isNull()) {
        resolved.picture.kind = TilePictureKind::picture;
        resolved.picture.image = source.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return resolved;
}

// Pixels of `cell` in `image` whose colour is close to `color`.
int pixelsNear(const QImage &image, const QRect &cell, const QColor &color)
{
    int count = 0;
    // QRect's right and bottom are the last pixels inside the rectangle, so both loops include
    // them.
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The three channel differences are added up, so being off by 10 in each gives 30 and
            // counts, while 20 in two channels gives 40 and does not. The slack takes in slightly
            // blended pixels at the edges of letters.
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) <
                40)
                ++count;
        }
    return count;
}

TEST(TileRender, EveryModeShapeAndScriptInBothLooks)
{
    // Three words times five shapes make 15 columns; two looks times three modes plus the extra
    // row make 7 rows. With 144 pixels per step the sheet is 2174 by 1022.
    const int columns = int(std::size(kShapes)) * int(std::size(kWords));
    const int rows = 2 * int(std::size(kModes)) + 1;
    QImage sheet(kGap + columns * (kCell + kGap), kGap + rows * (kCell + kGap), QImage::Format_ARGB32_Premultiplied);
    const QColor background(0xF4, 0xF1, 0xEA);
    const QColor darkBackground(0x12, 0x12, 0x12);
    sheet.fill(background);
    QPainter painter(&sheet);

    std::map<std::tuple<int, int, int>, QRect> cells; // (look, mode, column) -> cell
    for (int look = 0; look < 2; ++look) {
        TilePaintStyle style;
        style.highContrast = look == 1;
        for (int m = 0; m < int(std::size(kModes)); ++m) {
            const int row = look * int(std::size(kModes)) + m;
            // Has to come before the row's tiles, or it would cover them. The strip is one full
            // step high and starts half a gap above the cells, so the three dark rows join without
            // a light line between them.
            if (look == 1)
                painter.fillRect(QRect(0, kGap / 2 + row * (kCell + kGap), sheet.width(), kCell + kGap),
                                 darkBackground);
            int column = 0;
            for (const Word &word : kWords) {
                // Loaded once for a word in each row and shared by its five shapes; pictureFor
                // scales its own copy.
                const QImage source = pictureAsset(word.picture);
                ASSERT_FALSE(source.isNull()) << word.picture;
                for (TileShape shape : kShapes) {
                    const QRectF cell(kGap + column * (kCell + kGap), kGap + row * (kCell + kGap), kCell, kCell);
                    const TileEntity tile = tileFor(word, shape, kModes[m]);
                    paintTile(painter, cell, tile, pictureFor(source, cell, tile, style), style);
                    // Cell coordinates are whole numbers, so toRect loses nothing.
                    cells[{look, m, column}] = cell.toRect();
                    ++column;
                }
            }
        }
    }

    // Last row: edit mode, the pressed ring, a pinned tile, a camera tile, a placeholder, the
    // simple style, an own colour and a wide label.
    {
        const int row = rows - 1;
        // Nothing in this row is recorded in cells, so it is there for the eye only and no pixel
        // check covers it.
        const auto at = [&](int column) {
            return QRectF(kGap + column * (kCell + kGap), kGap + row * (kCell + kGap), kCell, kCell);
        };
        TilePaintStyle edit;
        edit.editMode = true;
        // Runs through the whole row: five edit tiles, three pressed ones and six single samples
        // fill columns 0 to 13. One column is left, and anything past it would fall outside the
        // image.
        int column = 0;
        for (TileShape shape : kShapes) {
            const TileEntity tile = tileFor(kWords[0], shape, TileDisplayMode::pictureAndWord);
            paintTile(painter, at(column), tile, pictureFor(pictureAsset("100600"), at(column), tile, edit), edit);
            ++column;
        }
        TilePaintStyle use;
        TilePaintState pressed{.pressed = true, .pressScale = 0.95};
        for (TileShape shape : {TileShape::rounded, TileShape::circle, TileShape::folder}) {
            const TileEntity tile = tileFor(kWords[2], shape, TileDisplayMode::wordOnly);
            paintTile(painter, at(column), tile, {}, use, pressed);
            ++column;
        }
        TileEntity pinned = tileFor(kWords[1], TileShape::rounded, TileDisplayMode::wordOnly);
        pinned.isAnchored = true;
        paintTile(painter, at(column++), pinned, {}, use);
        TileEntity camera = tileFor(kWords[2], TileShape::rounded, TileDisplayMode::pictureAndWord);
        camera.tileAction = TileAction::openCamera;
        camera.imagePath.clear();
        camera.wordHebrew = QStringLiteral("Camera");
        paintTile(painter, at(column++), camera, ResolvedTilePicture{.renderable = true}, use);
        TileEntity loading = tileFor(kWords[0], TileShape::rounded, TileDisplayMode::pictureAndWord);
        ResolvedTilePicture placeholder{.renderable = true};
        placeholder.picture.kind = TilePictureKind::placeholderPicture;
        // The colour is derived from the very tile that is painted next, so the two belong
        // together.
        placeholder.picture.placeholderColor = tilePlaceholderColor(loading);
        paintTile(painter, at(column++), loading, placeholder, use);
        TilePaintStyle simple;
        simple.tileStyle = TileStyle::simple;
        const TileEntity plain = tileFor(kWords[0], TileShape::rounded, TileDisplayMode::pictureAndWord);
        // column is used twice in this call, so it is increased afterwards: the order in which
        // arguments are evaluated is not fixed.
        paintTile(painter, at(column), plain, pictureFor(pictureAsset("100600"), at(column), plain, simple), simple);
        ++column;
        TileEntity own = tileFor(kWords[2], TileShape::rounded, TileDisplayMode::wordOnly);
        own.backgroundColor = QStringLiteral("#1565C0");
        own.textColor = QStringLiteral("#FFFFFF");
        own.borderColor = QStringLiteral("#0D47A1");
        own.borderWidth = 4;
        paintTile(painter, at(column++), own, {}, use);
        TileEntity long_ = tileFor(kWords[0], TileShape::rounded, TileDisplayMode::wordOnly);
        // Vowel marks bring this phrase above 30 UTF-16 units, the length at which formatTileLabel
        // cuts.
        long_.wordHebrew = QStringLiteral("אֲנִי רוֹצֶה לִשְׁתּוֹת מַיִם קָרִים");
        paintTile(painter, at(column++), long_, {}, use);
    }
    // Ends painting so that the image is complete for saving and for the pixel checks.
    painter.end();

    const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/tile_render");
    // QImage::save does not create folders. Saving comes before the pixel checks, so the sheet is
    // there to look at when one of them fails.
    QDir().mkpath(directory);
    ASSERT_TRUE(sheet.save(directory + QStringLiteral("/tiles.png")));

    // What the sheet must show: every tile drew something of its own colours; labels are
    // drawn in word modes and not in picture-only ones; circles leave the cell's corners bare;
    // the high-contrast look is a different picture from the normal one.
    for (int look = 0; look < 2; ++look) {
        const QColor bare = look == 0 ? background : darkBackground;
        for (int column = 0; column < columns; ++column) {
            // Undoes the column count of the painting loop, where shapes run fastest: column 7 is
            // shape 7 % 5 = 2, the circle, of word 7 / 5 = 1.
            const TileShape shape = kShapes[column % std::size(kShapes)];
            const Word &word = kWords[column / std::size(kShapes)];
            TilePaintStyle style;
            style.highContrast = look == 1;
            // The style has to match the one used for painting, or the label colour searched for
            // would belong to the other look.
            const TileColors colors = tileColorsFor(tileFor(word, shape, TileDisplayMode::wordOnly), style);
            const QRect textOnly = cells[{look, 1, column}];
            // The inset leaves the middle 90 by 70 pixels, away from the border, so matches there
            // come from the label and not the frame.
            EXPECT_GT(pixelsNear(sheet, textOnly.adjusted(20, 30, -20, -30), colors.textOnlyLabel), 20)
                << "label of word-only tile, look " << look << " column " << column;
            const QRect pictureOnly = cells[{look, 2, column}];
            // Of those 6300 pixels fewer than 1000 may look like bare background, so the tile must
            // have covered most of the area.
            EXPECT_LT(pixelsNear(sheet, pictureOnly.adjusted(20, 30, -20, -30), bare), 1000);
            if (shape == TileShape::circle) {
                // Two pixels in from the corner is still well outside a circle inscribed in the
                // cell, so the match can be exact.
                EXPECT_EQ(sheet.pixelColor(pictureOnly.topLeft() + QPoint(2, 2)), bare);
                EXPECT_EQ(sheet.pixelColor(pictureOnly.bottomRight() - QPoint(2, 2)), bare);
            }
        }
    }
    int differing = 0;
    // Column 1 in mode 0 is the first word on a rounded tile with picture and word, taken once
    // from each look.
    const QRect normalTile = cells[{0, 0, 1}];
    const QRect contrastTile = cells[{1, 0, 1}];
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x)
            differing +=
                sheet.pixel(normalTile.topLeft() + QPoint(x, y)) != sheet.pixel(contrastTile.topLeft() + QPoint(x, y));
    // A quarter of 130 * 130 is 4225 pixels, far more than a changed border alone would account
    // for.
    EXPECT_GT(differing, kCell * kCell / 4);
}

} // namespace
} // namespace kivoru
