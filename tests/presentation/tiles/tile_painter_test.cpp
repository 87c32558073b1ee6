/*
 * Checks the tile painting code from the outside, each test building a TileEntity and a
 * TilePaintStyle and comparing what comes back with fixed numbers. Most tests stop at the pure
 * steps, which are label text, colours, border width and layout rectangles, and so need no
 * painter. The high-contrast and pin tests go on to real pixels in small in-memory images. The
 * tests share no objects of their own, but the painter keeps a picture cache that outlives a
 * single test, so the caching test empties it first. Measuring label fonts needs a running
 * QGuiApplication.
 */
#include "presentation/tiles/tile_painter.h"

#include "domain/colors/tile_color_resolver.h"
#include "domain/colors/tile_style.h"

#include <QFontMetricsF>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace kivoru {
namespace {

// Builds a tile with its required fields filled in and its optional ones, such as border width,
// colours, scales and display mode, left at their defaults, so a test sets just what it is about.
// The image path is never opened here: tests say whether a picture is renderable through a
// separate argument. The designated initializers must stay in the order in which TileEntity
// declares its members.
TileEntity tileOf(const QString &word, TileShape shape = TileShape::rounded)
{
    return TileEntity{.id = QStringLiteral("t1"),
                      .boardId = QStringLiteral("b"),
                      .wordHebrew = word,
                      .wordCategory = WordCategory::noun,
                      .imageSource = ImageSource::custom,
                      .imagePath = QStringLiteral("media/images/a.png"),
                      .tileShape = shape,
                      .createdAt = DateTime::fromSecondsSinceEpoch(1),
                      .updatedAt = DateTime::fromSecondsSinceEpoch(1)};
}

// ---- formatTileLabel

struct LabelCase {
    // Printed when a row fails, since the rows share one assertion and the line number alone would
    // not tell them apart.
    const char *name;
    QString text;
    QString expected;
};

// The rule behind the rows: cut the text to 30 UTF-16 units, then turn a space into a line break
// once at least ten units stand before it on the current line. In "abc def ghi jkl" the spaces
// come after 3, 7 and 11 units, so only the last one breaks. In "ab cdefghijkl mn" the space after
// 2 units stays and the one after 13 breaks. A word is never split, so 25 letters without a space
// stay on one line.
TEST(FormatTileLabel, FollowsTheLabelRule)
{
    const QString forty = QString(40, u'א');
    const QString twentyFive = QString(25, u'b');
    const LabelCase cases[] = {
        {"empty", QString(), QString()},
        {"ten units with spaces stay as they are", QStringLiteral("ab cd ef g"), QStringLiteral("ab cd ef g")},
        {"forty units without spaces are cut to thirty", forty, forty.left(30)},
        {"four three-letter words break before the fourth", QStringLiteral("abc def ghi jkl"),
         QStringLiteral("abc def ghi\njkl")},
        {"long word without spaces gets no break", twentyFive, twentyFive},
        {"a space before ten units is kept", QStringLiteral("ab cdefghijkl mn"), QStringLiteral("ab cdefghijkl\nmn")},
        {"the counter restarts after a break", QStringLiteral("abcdefghij abcdefghij ab"),
         QStringLiteral("abcdefghij\nabcdefghij\nab")},
        {"vowel marks count as units: a space after seven is kept", QStringLiteral("שָׁלוֹם לְכֻלָּם"),
         QStringLiteral("שָׁלוֹם לְכֻלָּם")},
        {"vowel marks count as units: a space after twelve breaks", QStringLiteral("הַשּׁוּלְחָן שֶׁלִּי"),
         QStringLiteral("הַשּׁוּלְחָן\nשֶׁלִּי")},
        {"eleven units with a space at ten", QStringLiteral("abcdefghij k"), QStringLiteral("abcdefghij\nk")},
        {"cut happens before breaking", QStringLiteral("abcdefghijklmnopqrstuvwxyz1234 rest"),
         QStringLiteral("abcdefghijklmnopqrstuvwxyz1234")},
    };
    for (const LabelCase &c : cases)
        EXPECT_EQ(formatTileLabel(c.text), c.expected) << c.name;
}

// ---- Border width and colour per mode

struct BorderCase {
    // Identifies the row in the failure messages of all three assertions in the loop.
    const char *name;
    TileShape shape;
    bool highContrast;
    bool adult;
    TileStyle style;
    // An empty optional means the tile sets nothing and the mode's default applies. That differs
    // from a width of 0, which is a value of its own.
    std::optional<double> ownWidth;
    std::optional<QString> ownColor;
    // Expected width before density scaling; the loop multiplies it by 0.6 for the layout check.
    double width;
    // Which colour wins: 0 resolved colours, 1 the tile's own, 2 the category set (after the
    // simple-style replacement where it applies).
    int colorSource;
};

// The rows spell out an order of precedence. High contrast comes first and overrides even the
// tile's own width and colour: an own width of 9 still gives 3.5. Next comes adult mode, where an
// own width replaces the default of 3. The remaining rows use the tile's own values if present and
// otherwise the style's defaults. Folders get half a unit more than other shapes, except in the
// simple style, where both are 1.
TEST(TileColors, BorderWidthAndColourForEachMode)
{
    const BorderCase cases[] = {
        {"high contrast ignores own width", TileShape::rounded, true, false, TileStyle::kivoru, 9.0, std::nullopt, 3.5,
         0},
        {"high contrast folder", TileShape::folder, true, false, TileStyle::kivoru, std::nullopt, std::nullopt, 4, 0},
        {"high contrast wins over own colour", TileShape::square, true, false, TileStyle::kivoru, std::nullopt,
         QStringLiteral("#FF0000"), 3.5, 0},
        {"adult: own width wins over 3", TileShape::rounded, false, true, TileStyle::kivoru, 1.5, std::nullopt, 1.5, 0},
        {"adult default", TileShape::rounded, false, true, TileStyle::kivoru, std::nullopt, std::nullopt, 3, 0},
        {"adult folder", TileShape::folder, false, true, TileStyle::kivoru, std::nullopt, std::nullopt, 3.5, 0},
        {"simple style", TileShape::rounded, false, false, TileStyle::simple, std::nullopt, std::nullopt, 1, 2},
        {"simple style folder", TileShape::folder, false, false, TileStyle::simple, std::nullopt, std::nullopt, 1, 2},
        {"simple style own width", TileShape::circle, false, false, TileStyle::simple, 5.0, std::nullopt, 5, 2},
        {"own colours", TileShape::rounded, false, false, TileStyle::kivoru, 4.0, QStringLiteral("#123456"), 4, 1},
        {"plain", TileShape::ellipse, false, false, TileStyle::kivoru, std::nullopt, std::nullopt, 2, 2},
        {"plain folder", TileShape::folder, false, false, TileStyle::kivoru, std::nullopt, std::nullopt, 2.5, 2},
    };
    for (const BorderCase &c : cases) {
        TileEntity tile = tileOf(QStringLiteral("x"), c.shape);
        tile.borderWidth = c.ownWidth;
        tile.borderColor = c.ownColor;
        TilePaintStyle style;
        style.highContrast = c.highContrast;
        style.adultMode = c.adult;
        style.tileStyle = c.style;
        // Taken before densityScale is changed below, so this width is the unscaled one.
        const TileColors colors = tileColorsFor(tile, style);
        EXPECT_DOUBLE_EQ(colors.borderWidth, c.width) << c.name;
        QColor expected;
        // Source 0 asks the resolver directly with the same two flags. Source 1 dereferences
        // ownColor, so a row marked 1 must set it. The last branch reads the category from the
        // result itself, which proves that the border follows that category but not which colours
        // the category holds; the next test covers those for the simple style.
        if (c.colorSource == 0)
            expected = QColor::fromRgba(TileColorResolver::resolve(tile, c.adult, c.highContrast).border);
        else if (c.colorSource == 1)
            expected = QColor::fromRgba(colorFromHex(*c.ownColor));
        else
            expected = QColor::fromRgba(colors.category.border);
        EXPECT_EQ(colors.border, expected) << c.name;

        // The density scale multiplies the width.
        style.densityScale = 0.6;
        // The plain folder row, for example, expects 2.5 * 0.6 = 1.5. The tolerance allows for
        // rounding in that product.
        EXPECT_NEAR(tileLayoutFor(QRectF(0, 0, 100, 100), tile, false, style).borderWidth, c.width * 0.6, 1e-9)
            << c.name;
    }
}

TEST(TileColors, SimpleStyleFlattensTheCategoryAndKivoruStyleShadesTheFill)
{
    TileEntity tile = tileOf(QStringLiteral("x"));
    TilePaintStyle style;
    const TileColors kivoru = tileColorsFor(tile, style);
    EXPECT_GE(kivoru.fill.stops.size(), 2);
    style.tileStyle = TileStyle::simple;
    const TileColors simple = tileColorsFor(tile, style);
    // The fill stays a gradient object in the simple style, so plain means that its stops share
    // one colour.
    for (const QGradientStop &stop : simple.fill.stops)
        EXPECT_EQ(stop.second, simple.fill.stops.front().second) << "a plain fill";
    EXPECT_EQ(simple.category, TileStyleSpec::simpleColors(TileColorResolver::categoryColorsFor(tile)));

    // An own background: from it at the top toward a darker colour at the bottom.
    tile.backgroundColor = QStringLiteral("#80C0FF");
    // The style was switched to simple above and has to go back, or the shaded fill would not be
    // used.
    style.tileStyle = TileStyle::kivoru;
    const TileColors own = tileColorsFor(tile, style);
    ASSERT_EQ(own.fill.stops.size(), 2);
    EXPECT_EQ(own.fill.stops[0].second, QColor(0x80, 0xC0, 0xFF));
    EXPECT_LT(own.fill.stops[1].second.lightness(), own.fill.stops[0].second.lightness());
}

TEST(TileColors, ShadeOfScalesSaturationAndLightnessInHsl)
{
    const QColor c = QColor::fromHslF(0.5, 0.4, 0.5);
    const QColor shade = _shadeOf(c).toHsl();
    EXPECT_NEAR(shade.hslSaturationF(), 0.5, 0.01);
    EXPECT_NEAR(shade.lightnessF(), 0.36, 0.01);
    // Capped at 1.
    EXPECT_NEAR(_shadeOf(QColor::fromHslF(0.1, 0.95, 0.5)).toHsl().hslSaturationF(), 1.0, 0.01);
}

// ---- Layout

TEST(TileLayout, ScalesAreCappedAndTheLabelBoxFollowsTheScreenClass)
{
    TileEntity tile = tileOf(QStringLiteral("word"));
    TilePaintStyle style;
    // Above the upper limit, so the layout must bring it down to 3.
    tile.imageScale = 5;
    TileLayout layout = tileLayoutFor(QRectF(0, 0, 200, 200), tile, true, style);
    EXPECT_EQ(layout.kind, TileContentKind::labelAndPicture);
    EXPECT_DOUBLE_EQ(layout.pictureScale, 3);

    // Each scale is cleared before the next is tried, so that one limit is tested at a time. A
    // text scale of 0.1 is raised to 0.3, and the label box narrows with it: padding of 4 on both
    // sides leaves 192 of 200, and 192 * 0.3 = 57.6.
    tile.imageScale.reset();
    tile.textScale = 0.1;
    layout = tileLayoutFor(QRectF(0, 0, 200, 200), tile, true, style);
    EXPECT_DOUBLE_EQ(layout.textScale, 0.3);
    EXPECT_NEAR(layout.labelBox.width(), 192 * 0.3, 1e-9);

    // Label and picture: gap 2, band 0.3 of the content height capped to 52.
    tile.textScale.reset();
    // A cell of 100 has 92 inside its padding, so the band is 27.6 high and the picture starts at
    // 4 + 27.6 + 2 = 33.6. In the 400 cell below, 0.3 * 392 = 117.6 exceeds the cap and the band
    // stays at 52.
    layout = tileLayoutFor(QRectF(0, 0, 100, 100), tile, true, style);
    EXPECT_NEAR(layout.labelBox.height(), 0.3 * 92, 1e-9);
    EXPECT_NEAR(layout.pictureViewport.top(), 4 + 0.3 * 92 + 2, 1e-9);
    layout = tileLayoutFor(QRectF(0, 0, 400, 400), tile, true, style);
    EXPECT_NEAR(layout.labelBox.height(), 52, 1e-9);

    // Wide labels: up to 3 times the band on large screens, the band's width on phones.
    tile.textScale = 2.5;
    // The box may be wider than the cell here: 92 * 2.5 = 230 in a cell of 100.
    layout = tileLayoutFor(QRectF(0, 0, 100, 100), tile, true, style);
    EXPECT_NEAR(layout.labelBox.width(), 92 * 2.5, 1e-9);
    style.isPhone = true;
    style.densityScale = 0.6;
    layout = tileLayoutFor(QRectF(0, 0, 100, 100), tile, true, style);
    // Density shrinks the padding to 2.4 a side, leaving 95.2, and the text scale of 2.5 no longer
    // widens the box.
    EXPECT_NEAR(layout.labelBox.width(), 100 - 2 * 4 * 0.6, 1e-9);
}

TEST(TileLayout, DisplayModesPickTheContent)
{
    TileEntity tile = tileOf(QStringLiteral("word"));
    TilePaintStyle style;
    const QRectF cell(0, 0, 120, 100);
    tile.displayMode = TileDisplayMode::pictureOnly;
    EXPECT_EQ(tileLayoutFor(cell, tile, true, style).kind, TileContentKind::pictureOnly);
    // Without a renderable picture a picture-only tile shows its label.
    EXPECT_EQ(tileLayoutFor(cell, tile, false, style).kind, TileContentKind::textOnly);
    tile.displayMode = TileDisplayMode::wordOnly;
    EXPECT_EQ(tileLayoutFor(cell, tile, true, style).kind, TileContentKind::textOnly);
    // An empty size tells a caller that there is no picture to prepare, even though one is
    // renderable.
    EXPECT_TRUE(tilePictureBoxSize(cell, tile, true, style).isEmpty());
    // With no mode on the tile itself, the style's default decides.
    tile.displayMode.reset();
    style.defaultDisplayMode = TileDisplayMode::pictureOnly;
    EXPECT_EQ(tileLayoutFor(cell, tile, true, style).kind, TileContentKind::pictureOnly);

    // A circle tile is the centred square of the shorter side.
    tile.tileShape = TileShape::circle;
    // The spare width, 120 - 100 = 20, is split evenly, which gives the left offset of 10.
    EXPECT_EQ(tileLayoutFor(cell, tile, true, style).box, QRectF(10, 0, 100, 100));
}

// ---- High-contrast treatment

TEST(HighContrastPicture, MatricesStrengthenColoursAndKeepAlpha)
{
    // Grey stays grey (the saturation rows sum to 1) and moves away from the middle.
    EXPECT_EQ(highContrastPixel(qRgba(200, 200, 200, 77)), qRgba(209, 209, 209, 77));
    // Together with the grey above this fixes the contrast gain: 150 levels between 50 and 200
    // become 168 between 41 and 209, a factor of 1.12.
    EXPECT_EQ(highContrastPixel(qRgba(50, 50, 50, 255)), qRgba(41, 41, 41, 255));
    // Saturated red gets redder.
    const QRgb red = highContrastPixel(qRgba(200, 40, 40, 255));
    EXPECT_GT(qRed(red), 200);
    EXPECT_LT(qGreen(red), 40);
    // The same gain would carry white to about 270, so this also checks that channels are clamped
    // at 255 and do not wrap around.
    EXPECT_EQ(highContrastPixel(qRgba(255, 255, 255, 255)), qRgba(255, 255, 255, 255));
}

TEST(HighContrastPicture, AddsAWhiteHaloAndIsMadeOncePerPictureAndSize)
{
    // Starts from an empty cache, so the first picture below is really computed.
    clearTilePainterCaches();
    QImage dot(20, 20, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    {
        // The inner block destroys the painter, which ends painting on the image before it is
        // handed on.
        QPainter p(&dot);
        p.fillRect(QRect(5, 5, 10, 10), QColor(0, 0, 200));
    }
    const QImage first = highContrastPicture(dot, QSize(20, 20));
    const int m = highContrastHaloMargin(1.0);
    ASSERT_EQ(first.size(), QSize(20 + 2 * m, 20 + 2 * m));
    // The halo: white just outside the square, nothing far from it, the square still blue.
    EXPECT_EQ(QColor(first.pixel(m + 3, m + 10)), QColor(Qt::white));
    // Offsets count from the source picture's corner, m pixels inside the result. The blue square
    // covers 5 to 14, so x = 3 above lies two pixels outside it, within the halo, while this
    // corner is about seven pixels away diagonally, beyond its reach.
    EXPECT_EQ(qAlpha(first.pixel(m + 0, m + 0)), 0);
    EXPECT_GT(qBlue(first.pixel(m + 10, m + 10)), 200);
    EXPECT_LT(qRed(first.pixel(m + 10, m + 10)), 10);

    const QImage second = highContrastPicture(dot, QSize(20, 20));
    // QImage copies that share pixel data have equal cache keys, so equality shows that the stored
    // picture came back and was not recomputed. Asking for another size must produce a separate
    // entry.
    EXPECT_EQ(second.cacheKey(), first.cacheKey());
    EXPECT_NE(highContrastPicture(dot, QSize(10, 10)).cacheKey(), first.cacheKey());
}

// ---- Painting

TEST(PaintTile, PinMarkerOnlyForAnchoredTilesOutsideTheCorePack)
{
    // Paints a tile that is white on white, with no word, no border and a flat fill, so that the
    // pin is the only thing that can change a pixel. Returns how many pixels changed in the bottom
    // right corner.
    const auto pinPixels = [](bool anchored, bool corePack) {
        TileEntity tile = tileOf(QString());
        tile.displayMode = TileDisplayMode::wordOnly;
        tile.isAnchored = anchored;
        tile.isCorePack = corePack;
        tile.backgroundColor = QStringLiteral("#FFFFFF");
        tile.borderWidth = 0;
        TilePaintStyle style;
        style.tileStyle = TileStyle::simple;
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        paintTile(p, QRectF(0, 0, 100, 100), tile, {}, style);
        p.end();
        int changed = 0;
        // A square of 14 by 14, or 196 pixels, where the marker is expected.
        for (int y = 82; y < 96; ++y)
            for (int x = 82; x < 96; ++x)
                changed += image.pixel(x, y) != qRgb(255, 255, 255);
        return changed;
    };
    EXPECT_EQ(pinPixels(false, false), 0);
    EXPECT_EQ(pinPixels(true, true), 0);
    EXPECT_GT(pinPixels(true, false), 10);
}

// The huge box would allow far larger text, so only the cap of 200 can hold it back. The second
// label is measured again with the font that tileLabelFont gives for the fitted size, and half a
// unit of slack in each direction allows for rounding in the metrics. The lower bound of 5 rules
// out a fit reached by shrinking the text to almost nothing.
TEST(PaintTile, LabelFitsItsBoxAndNeverGrowsBeyond200)
{
    EXPECT_LE(fittedLabelSize(QStringLiteral("א"), QSizeF(5000, 5000)), 200);
    const double size = fittedLabelSize(QStringLiteral("שלום"), QSizeF(100, 30));
    EXPECT_GT(size, 5);
    const QFontMetricsF metrics(tileLabelFont(size));
    EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("שלום")), 100.5);
    EXPECT_LE(metrics.height(), 30.5);
}

} // namespace
} // namespace kivoru
