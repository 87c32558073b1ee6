/*
 * Draws twenty tiles, five shapes in four looks, onto one sheet, saves the sheet as a PNG beside
 * the test program and then samples single pixels of it. For each cell the test body builds a tile
 * and hands it to the drawing helper, which waits for the picture to settle, paints the layers in
 * order and records the picture. The closing checks find a tile by its row and column, so they
 * depend on the order of the shape and look lists and on the cell layout constants.
 */
#include "presentation/tiles/tile_picture_source.h"
#include "presentation/tiles/tile_shapes.h"

#include "data/providers/picture_providers.h"
#include "data/providers/reduce_motion_provider.h"
#include "data/services/animated_pictograms.h"
#include "data/services/picture_catalogue_fixture.h"
#include "domain/colors/tile_color_resolver.h"
#include "domain/colors/tile_style.h"
#include "platform/app_directories.h"
#include "support/event_loop.h"
#include "support/in_memory_preferences.h"
#include "support/run_task.h"
#include "support/scoped_data_directory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>

#include <cstdio>

namespace kivoru {
namespace {

// Every shape in four looks (use mode, high contrast, pressed, edit mode with dashed borders),
// each with a catalogue picture, an own file or a clip's poster, drawn the way the word tile
// draws them: box fill (or folder), picture, then border or ring.
class TileShapesRender : public ::testing::Test {
protected:
    // A 130 by 110 tile at (20, 30) in a 170 cell leaves 20 free at the sides and 30 above and
    // below. The pressed ring reaches 6 outside the tile, so it never touches a neighbouring cell.
    static constexpr int kCell = 170;
    static constexpr QSizeF kTile{130, 110};
    static constexpr QPointF kOrigin{20, 30};

    enum class Look { normal, highContrast, pressed, edit };

    void SetUp() override
    {
        // Own pictures are read from the media folders of this test's data directory.
        test::runTask(MediaStorageService::initialize());
        // save() does not create missing folders, so the path has to exist before the picture is
        // written.
        QDir().mkpath(appDataDirectory() + QStringLiteral("/media/images"));
        QImage own(200, 150, QImage::Format_ARGB32);
        own.fill(Qt::transparent);
        QPainter p(&own);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0xff, 0x98, 0x00));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(20, 10, 160, 130));
        p.setBrush(QColor(0x3f, 0x51, 0xb5));
        p.drawRect(QRectF(80, 50, 40, 40));
        // The painter has to let go of the image before it is saved.
        p.end();
        ASSERT_TRUE(own.save(appDataDirectory() + QStringLiteral("/media/images/own.png")));
    }

    // column is a running number from 0 to 19, not the column on the sheet. Five shapes per row
    // and three kinds of picture do not divide evenly, so the kind shifts from row to row: the
    // circle gets numbers 2, 7, 12 and 17, which give remainders 2, 1, 0 and 2. In this way each
    // shape meets all three kinds.
    TileEntity tileFor(TileShape shape, int column) const
    {
        TileEntity tile;
        tile.id = QStringLiteral("render-%1").arg(column);
        tile.tileShape = shape;
        tile.wordCategory = WordCategory::noun;
        switch (column % 3) {
        case 0:
            tile.imageSource = ImageSource::arasaac;
            // The same identifier is passed to catalogue.inputs in the test body; change both
            // together.
            tile.kivoruId = 100072;
            tile.imagePinned = true;
            break;
        case 1:
            tile.imageSource = ImageSource::custom;
            // The relative path of the file that SetUp writes below the data directory.
            tile.imagePath = QStringLiteral("media/images/own.png");
            break;
        default:
            tile.imageSource = ImageSource::animation;
            tile.kivoruId = 100114;
            break;
        }
        return tile;
    }

    void drawTile(QPainter &painter, TilePictureSource &source, const TileEntity &tile, Look look)
    {
        // Needs a tile with its shape set, as tileFor does; an empty optional must not be
        // dereferenced.
        const TileShape shape = *tile.tileShape;
        const TileStyle style = TileStyle::kivoru;
        const ResolvedTileColors colours = TileColorResolver::resolve(tile, false, look == Look::highContrast);
        const double borderWidth = look == Look::highContrast ? 3 : 2;
        const QColor border = QColor::fromRgba(colours.border);
        const QColor background = QColor::fromRgba(colours.background);
        painter.save();
        // From here on (0, 0) is the tile's top left corner, which the shape painters and paths
        // take as their origin.
        painter.translate(kOrigin);
        painter.setRenderHint(QPainter::Antialiasing);
        // Declared outside the branch because the same configured painter draws the outline again
        // after the picture.
        FolderShapePainter folder;
        if (shape == TileShape::folder) {
            folder.gradient = TileFill::solid(background);
            folder.borderColor = border;
            folder.borderWidth = borderWidth;
            folder.flat = look == Look::highContrast;
            folder.setGeometry(FolderGeometry::forSize(kTile, style));
            // A copy without a border paints only back and flap. The original keeps its width for
            // the outline, which has to come after the picture or the picture could cover it.
            FolderShapePainter fill = folder;
            fill.borderWidth = 0;
            fill.paint(painter, kTile);
        } else {
            painter.fillPath(tileBoxPath(shape, kTile, style), background);
        }
        // The picture in the upper part, as a word tile lays it out.
        QRectF pictureBox(QPointF(kTile.width() * 0.2, kTile.height() * 0.28),
                          QSizeF(kTile.width() * 0.6, kTile.height() * 0.6));
        // The circle has diameter 110 and its centre at (65, 55). The common box would reach down
        // to (26, 96.8), about 57 from the centre and so beyond the radius of 55; the narrower box
        // keeps its corners about 38 away.
        if (shape == TileShape::circle)
            pictureBox = QRectF(QPointF(kTile.width() * 0.3, kTile.height() * 0.25),
                                QSizeF(kTile.width() * 0.4, kTile.height() * 0.5));
        const QSize box = pictureBox.size().toSize();
        // Announces tile, size and context before the picture is asked for; the calls below have
        // to use the same three values.
        source.show(tile, box, TileAnimationContext::boardCell);
        TilePicture picture = source.picture(tile, box, TileAnimationContext::boardCell);
        // Each poll overwrites the outer variable, so the picture painted below is the one that
        // ended the wait and not the pending one read first.
        test::waitUntil([&] {
            picture = source.picture(tile, box, TileAnimationContext::boardCell);
            return !picture.pending;
        });
        // Kept in drawing order, so index i belongs to row i / 5 and column i % 5.
        pictures.push_back(picture);
        paintTilePicture(painter, pictureBox, picture);

        const bool round = shape == TileShape::circle || shape == TileShape::ellipse;
        const double radius = TileStyleSpec::borderRadiusFor(shape, style);
        // The edit look swaps the solid border for dashes and skips the ring, which belongs to the
        // pressed look alone.
        if (look == Look::edit) {
            if (shape == TileShape::folder) {
                FolderDashedBorderPainter dashed;
                dashed.borderColor = border;
                dashed.borderWidth = borderWidth;
                dashed.setGeometry(FolderGeometry::forSize(kTile, style));
                dashed.paint(painter, kTile);
            } else if (round) {
                QSizeF size = kTile;
                painter.save();
                // The oval painter fills whatever size it is given, so a circle needs a square
                // moved to the middle: side 110, shifted by (10, 0) in the 130 by 110 tile.
                if (shape == TileShape::circle) {
                    const double side = std::min(kTile.width(), kTile.height());
                    painter.translate((kTile.width() - side) / 2, (kTile.height() - side) / 2);
                    size = QSizeF(side, side);
                }
                DashedOvalBorderPainter{border, borderWidth}.paint(painter, size);
                painter.restore();
            } else {
                DashedBorderPainter{border, borderWidth, radius}.paint(painter, kTile);
            }
        } else {
            if (shape == TileShape::folder) {
                // Without this the second paint would fill back and flap again, over the picture.
                folder.outlineOnly = true;
                folder.paint(painter, kTile);
            } else if (round) {
                QSizeF size = kTile;
                painter.save();
                if (shape == TileShape::circle) {
                    const double side = std::min(kTile.width(), kTile.height());
                    painter.translate((kTile.width() - side) / 2, (kTile.height() - side) / 2);
                    size = QSizeF(side, side);
                }
                SolidOvalBorderPainter{border, borderWidth}.paint(painter, size);
                painter.restore();
            } else {
                painter.setPen(QPen(border, borderWidth));
                // drawRoundedRect also fills with the current brush, which would hide the picture.
                painter.setBrush(Qt::NoBrush);
                // Pulled in by half the border width, so the stroke stays inside the tile: width 2
                // gives a rectangle from (1, 1) to (129, 109).
                const QRectF r = borderStrokeRect(kTile, borderWidth);
                painter.drawRoundedRect(r, std::min(radius, r.height() / 2), std::min(radius, r.height() / 2));
            }
            // Drawn last and outside the border. The circle's ring painter takes the whole tile
            // size and finds the centred circle itself, so no shift is needed here as it was for
            // the border.
            if (look == Look::pressed) {
                const QColor ring(0x19, 0x76, 0xd2);
                if (shape == TileShape::circle)
                    OuterCircleStrokePainter{ring}.paint(painter, kTile);
                else if (shape == TileShape::ellipse)
                    OuterOvalStrokePainter{ring}.paint(painter, kTile);
                else
                    OuterStrokePainter{ring, radius}.paint(painter, kTile);
            }
        }
        painter.restore();
    }

    test::ScopedDataDirectory dataDirectory;
    std::vector<TilePicture> pictures;
};

TEST_F(TileShapesRender, EveryShapeAndBorderWithEachKindOfPicture)
{
    auto preferences = std::make_shared<test::InMemoryPreferences>();
    test::PictureCatalogue catalogue;
    CatalogImageResolver::Inputs inputs = catalogue.inputs({100072});
    inputs.assetBundle = AssetBundle::instance();
    inputs.idMap = nullptr; // the shipped identifier map
    ProviderContainer container{{
        catalogImageResolverProvider.overrideWithValue(std::make_shared<const CatalogImageResolver>(inputs)),
        reduceMotionProvider.overrideWith(
            [preferences](Ref &) { return std::make_shared<ReduceMotionNotifier>(preferences); }),
    }};
    TilePictureCache cache;
    // Keeps a pointer to the cache, which is declared first and therefore destroyed after it.
    TilePictureSource source(container, &cache);

    // The order is part of the checks below: column 0 is the square, 2 the circle, 3 the ellipse
    // and 4 the folder. Likewise row 0 is the normal look, 2 the pressed one and 3 the edit one.
    const TileShape shapes[] = {TileShape::square, TileShape::rounded, TileShape::circle, TileShape::ellipse,
                                TileShape::folder};
    const Look looks[] = {Look::normal, Look::highContrast, Look::pressed, Look::edit};
    QImage sheet(kCell * 5, kCell * 4, QImage::Format_ARGB32_Premultiplied);
    // Unpainted parts stay pure white, which the pixel checks read as nothing drawn here.
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int column = 0;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 5; ++col) {
            painter.save();
            painter.translate(col * kCell, row * kCell);
            // The running number is not reset per row; that is what varies the picture kind within
            // a shape.
            drawTile(painter, source, tileFor(shapes[col], column++), looks[row]);
            painter.restore();
        }
    }
    painter.end();

    const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/tile_shapes");
    QDir().mkpath(directory);
    const QString path = directory + QStringLiteral("/tile_shapes.png");
    ASSERT_TRUE(sheet.save(path));
    std::printf("tile shapes: %s\n", qPrintable(path));

    // Every kind of picture showed (no placeholder).
    ASSERT_EQ(pictures.size(), 20u);
    for (size_t i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(pictures[i].kind, TilePictureKind::picture) << "tile " << i;

    // Turns a point relative to a tile into a sheet pixel. For row 2, column 0 and the point (65,
    // -3) this is x = 0 + 20 + 65 = 85 and y = 340 + 30 - 3 = 367.
    const auto at = [&](int row, int col, QPointF inTile) {
        return sheet.pixelColor((col * kCell + kOrigin.x() + inTile.x()), (row * kCell + kOrigin.y() + inTile.y()));
    };
    // Has to equal the ring colour in drawTile, as the samples are compared exactly.
    const QColor ring(0x19, 0x76, 0xd2);
    // Pressed row: the ring covers the band 0..6 outside each tile.
    EXPECT_EQ(at(2, 0, {kTile.width() / 2, -3}), ring) << "square";
    EXPECT_EQ(at(2, 3, {kTile.width() / 2, -3}), ring) << "ellipse";
    EXPECT_EQ(at(2, 2, {kTile.width() / 2, -3}), ring) << "circle: above the circle";
    EXPECT_EQ(at(2, 2, {-2, -2}), QColor(Qt::white)) << "circle: not around the cell";
    EXPECT_EQ(at(2, 4, {kTile.width() / 2, -3}), ring) << "folder";
    EXPECT_EQ(at(0, 0, {kTile.width() / 2, -3}), QColor(Qt::white)) << "no ring unless pressed";
    // Edit row: a dashed top edge has gaps (white through it) and dashes.
    int dashes = 0, gaps = 0;
    // Samples 90 points at y = 1, the middle of the 2 wide border, and keeps 20 away from both
    // corners. A point counts as dash if it equals the solid border of the normal row at the same
    // place. Pixels only partly covered at the end of a dash count as gap, and limits of 20 leave
    // room for them.
    for (int x = 20; x < 110; ++x) {
        const QColor c = at(3, 0, {double(x), 1});
        (c == at(0, 0, {double(x), 1}) ? dashes : gaps) += 1;
    }
    EXPECT_GT(dashes, 20);
    EXPECT_GT(gaps, 20);
    // Folder: right of the tab the back's top is lowered (white), the tab is filled.
    EXPECT_EQ(at(0, 4, {kTile.width() * 0.8, 2}), QColor(Qt::white));
    // The point (26, 4) lies on the tab, while (104, 2) above lies to its right, over the lowered
    // edge.
    EXPECT_NE(at(0, 4, {kTile.width() * 0.2, 4}), QColor(Qt::white));
}

} // namespace
} // namespace kivoru
