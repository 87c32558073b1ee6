/*
 * Works out how a tile looks and draws it with QPainter. paintTile derives the colours from the
 * tile and style, then a layout of boxes, and hands both to the folder or the regular path. The
 * picture is drawn before the label, and the border lies under or over them depending on where the
 * content can reach. Scaled pictures, labels, tile backs and fitted font sizes sit in static
 * caches shared by all tiles. These have no lock, so painting must stay on one thread.
 * tilePictureBoxSize uses the same layout, so a picture can be prepared at the size that will be
 * drawn.
 */
#include "presentation/tiles/tile_painter.h"

#include "domain/colors/tile_color_resolver.h"
#include "domain/colors/tile_style.h"
#include "domain/script_detector.h"
#include "domain/user_settings.h"
#include "presentation/theme/app_fonts.h"
#include "presentation/theme/app_style.h"
#include "presentation/theme/responsive_context.h"
#include "presentation/widgets/box_shadow.h"

#include <QCache>
#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QTextOption>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

namespace kivoru {

namespace {

// Counted in QChar units, so a character outside the basic plane takes two of the thirty.
constexpr int kLabelMaxUnits = 30;
constexpr int kLabelUnwrappedUnits = 10;
// Serves both as the size a label is first measured at and as the upper limit of the fitted size.
constexpr double kLabelStartSize = 200;
constexpr double kPinSize = 14;
// In logical pixels; highContrastHaloMargin and makeHighContrast multiply it by the device ratio.
constexpr double kHaloOffset = 3;

// A tile without a shape of its own counts as rounded, so layout, border and ring agree on the
// same default.
TileShape shapeOf(const TileEntity &tile)
{
    return tile.tileShape.value_or(TileShape::rounded);
}

// Text made of spaces alone counts as empty, so a blank background colour falls back to the
// category's colours.
bool isNonEmpty(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Label rule

QString formatTileLabel(const QString &text)
{
    // The cut comes before the wrapping, so the inserted line breaks replace spaces inside the
    // thirty units and add no length.
    QString cut = text.size() > kLabelMaxUnits ? text.left(kLabelMaxUnits) : text;
    if (cut.size() <= kLabelUnwrappedUnits)
        return cut;
    QString out;
    out.reserve(cut.size());
    int onLine = 0;
    for (const QChar unit : cut) {
        // A line breaks at the first space after ten or more units; a word is not split. "good
        // morning everyone" keeps its first space (4 units so far), breaks at the second (12 units
        // so far) and gives "good morning" over "everyone".
        if (unit == u' ' && onLine >= kLabelUnwrappedUnits) {
            out.append(u'\n');
            onLine = 0;
        } else {
            out.append(unit);
            ++onLine;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Style and colours

TilePaintStyle TilePaintStyle::fromSettings(const UserSettings *settings, const QWidget *context)
{
    // A null settings or context pointer leaves the matching fields at the struct's defaults, so a
    // style can be made without a widget. The density, phone flag and direction come from the
    // widget, the looks and the pictogram scale from the settings.
    TilePaintStyle style;
    if (settings) {
        style.highContrast = settings->highContrastMode;
        style.adultMode = settings->adultMode;
        style.tileStyle = settings->tileStyle;
        style.pictogramScale = settings->pictogramScale;
    }
    if (context) {
        style.densityScale = ResponsiveContext::densityScale(context);
        style.isPhone = ResponsiveContext::isPhone(context);
        style.layoutDirection = context->layoutDirection();
    }
    // Set after the settings are read, because the accent depends on the contrast mode found
    // there.
    style.ringColor = (style.highContrast ? AppPalette::highContrast : AppPalette::light).accent;
    return style;
}

// Gives a deeper tone of the same hue: a quarter more saturation and 72 percent of the lightness,
// so a lightness of 0.5 becomes 0.36. Alpha is kept.
QColor _shadeOf(const QColor &color)
{
    const QColor hsl = color.toHsl();
    const double s = std::clamp(hsl.hslSaturationF() * 1.25, 0.0, 1.0);
    const double l = std::clamp(hsl.lightnessF() * 0.72, 0.0, 1.0);
    // Qt reports the hue of a grey as -1, which fromHslF rejects. Raising it to 0 is harmless,
    // since a grey has no saturation and the hue then has no effect.
    QColor out = QColor::fromHslF(std::max<float>(0.f, hsl.hslHueF()), static_cast<float>(s), static_cast<float>(l),
                                  hsl.alphaF());
    return out.toRgb();
}

namespace {

// The resolved colours of the high-contrast and adult looks win over the tile's own border colour,
// and that wins over the category's. labelColourOf follows the same order.
QColor borderColourOf(const TileEntity &tile, const std::optional<ResolvedTileColors> &resolved,
                      const CategoryColorSet &category)
{
    if (resolved)
        return toQColor(resolved->border);
    if (tile.borderColor)
        return toQColor(colorFromHex(*tile.borderColor));
    return toQColor(category.border);
}

// The first matching rule wins, so high contrast overrides even a width set on the tile, while the
// tile's own width beats the adult and simple looks. The result is unscaled; tileLayoutFor
// multiplies it by the density.
double borderWidthOf(const TileEntity &tile, const TilePaintStyle &style)
{
    const bool folder = shapeOf(tile) == TileShape::folder;
    if (style.highContrast)
        return folder ? 4 : 3.5;
    if (tile.borderWidth)
        return *tile.borderWidth;
    if (style.adultMode)
        return folder ? 3.5 : 3;
    if (style.tileStyle == TileStyle::simple)
        return 1;
    return folder ? 2.5 : 2;
}

// Callers choose which category set is the last resort: tileColorsFor passes the adjusted set for
// the label and the raw one for the camera icon.
QColor labelColourOf(const TileEntity &tile, const std::optional<ResolvedTileColors> &resolved,
                     const CategoryColorSet &set)
{
    if (resolved)
        return toQColor(resolved->text);
    if (tile.textColor)
        return toQColor(colorFromHex(*tile.textColor));
    return toQColor(set.text);
}

// The gradient of the kivoru look: the tile's own background, else the category's gradient,
// else the category's background shaded toward its border.
TileFill gradientFillOf(const TileEntity &tile, const CategoryColorSet &category)
{
    TileFill fill;
    if (isNonEmpty(tile.backgroundColor)) {
        const Argb c = colorFromHex(*tile.backgroundColor);
        // A background that has no matching category border is shaded by _shadeOf instead, so the
        // gradient still has a second colour to move toward.
        const std::optional<Argb> border = CategoryColors::borderForBackground(c);
        const QColor toward = border ? toQColor(*border) : _shadeOf(toQColor(c));
        // The last stop lies 18 percent of the way to the border tone, which keeps the gradient
        // faint and the label readable across it.
        fill.stops = {{0.0, toQColor(c)}, {1.0, toQColor(lerpArgb(c, toward.rgba(), 0.18))}};
    } else if (category.gradient && !category.gradient->empty()) {
        const std::vector<Argb> &list = *category.gradient;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Spreads the colours evenly: three land at 0, 0.5 and 1. A single colour gets
            // position 0, since the division would otherwise be by zero.
            const double at = list.size() == 1 ? 0.0 : double(i) / double(list.size() - 1);
            fill.stops.append({at, toQColor(list[i])});
        }
    } else {
        fill.stops = {{0.0, toQColor(category.background)},
                      {1.0, toQColor(lerpArgb(category.background, category.border, 0.18))}};
    }
    return fill;
}

// A resolved background is drawn flat and leaves out gradients in both looks. Without one, the
// simple look takes one flat colour and the other look goes through gradientFillOf.
TileFill fillOf(const TileEntity &tile, const std::optional<ResolvedTileColors> &resolved,
                const CategoryColorSet &category, bool simple)
{
    if (resolved)
        return TileFill::solid(toQColor(resolved->background));
    if (!simple)
        return gradientFillOf(tile, category);
    return TileFill::solid(isNonEmpty(tile.backgroundColor) ? toQColor(colorFromHex(*tile.backgroundColor))
                                                            : toQColor(category.background));
}

// The miniature's colours: the resolver's, flat; the adult look tints the fill with the border.
TileColors miniatureColorsFor(const TileEntity &tile, const TilePaintStyle &style)
{
    // Unlike the full-size path, a miniature asks the resolver in every look, so tile colours and
    // category gradients do not reach it directly.
    const ResolvedTileColors resolved = TileColorResolver::resolve(tile, style.adultMode, style.highContrast);
    // High contrast wins when both modes are on: the fill stays untinted and the border thin.
    const bool tinted = style.adultMode && !style.highContrast;
    TileColors colors;
    colors.category = TileColorResolver::categoryColorsFor(tile, style.highContrast);
    colors.border = toQColor(resolved.border);
    colors.borderWidth = tinted ? 1.5 : 0.5;
    colors.label = toQColor(resolved.text);
    colors.textOnlyLabel = colors.label;
    colors.cameraIcon = colors.label;
    // The tint mixes in 56/255, about 22 percent, of the border colour. The border is made opaque
    // first, so that its own alpha does not carry into the fill.
    const Argb fill =
        tinted ? lerpArgb(resolved.background, withAlpha(resolved.border, 255), 56.0 / 255.0) : resolved.background;
    colors.fill = TileFill::solid(toQColor(fill));
    return colors;
}

} // namespace

// The layout functions call this too, for the border width, so it has to stay independent of the
// cell and of the layout.
TileColors tileColorsFor(const TileEntity &tile, const TilePaintStyle &style)
{
    if (style.miniature)
        return miniatureColorsFor(tile, style);
    const bool h = style.highContrast;
    const bool a = style.adultMode;
    const bool simple = style.tileStyle == TileStyle::simple;

    // Stays empty in the ordinary looks. That emptiness is what lets the tile's own colours and
    // the category's through in the helpers below.
    std::optional<ResolvedTileColors> resolved;
    if (h || a)
        resolved = TileColorResolver::resolve(tile, a, h);
    const CategoryColorSet categoryRaw = TileColorResolver::categoryColorsFor(tile, h);
    CategoryColorSet category = categoryRaw;
    // The simplified set replaces the category's colours just when nothing was resolved; in high
    // contrast or the adult look the raw set stays in use for the fallbacks.
    if (!resolved && simple)
        category = TileStyleSpec::simpleColors(categoryRaw);

    TileColors colors;
    colors.category = category;
    colors.border = borderColourOf(tile, resolved, category);
    colors.borderWidth = borderWidthOf(tile, style);
    colors.label = labelColourOf(tile, resolved, category);
    // Takes the raw category set, so in the simple look the icon keeps the category's own text
    // colour rather than the simplified one.
    colors.cameraIcon = labelColourOf(tile, resolved, categoryRaw);
    // High contrast keeps the category's text colour on text-only tiles.
    colors.textOnlyLabel = (!h && tile.textColor) ? toQColor(colorFromHex(*tile.textColor)) : toQColor(category.text);
    colors.fill = fillOf(tile, resolved, category, simple);
    return colors;
}

// The icon stands in for a picture: once a camera tile has an image path, it is drawn like other
// picture tiles.
bool showsCameraIcon(const TileEntity &tile)
{
    return tile.tileAction == TileAction::openCamera && tile.imagePath.isEmpty();
}

// ---------------------------------------------------------------------------------------------
// Layout

namespace {

// A circle takes the largest square centred in its cell; every other shape the whole cell.
QRectF shapeBoxIn(const QRectF &cell, TileShape shape)
{
    if (shape != TileShape::circle)
        return cell;
    // A cell of 120 by 80 gives an 80 by 80 square that starts 20 pixels in from the left.
    const double side = std::min(cell.width(), cell.height());
    return QRectF(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side);
}

// The small counterpart of tileLayoutFor: fixed margins of a pixel or two in place of
// density-scaled ones, and text scales that stop at 1 so a label cannot grow out of its band.
TileLayout miniatureLayoutFor(const QRectF &cell, const TileEntity &tile, bool pictureRenderable,
                              const TilePaintStyle &style)
{
    const TileShape shape = shapeOf(tile);
    TileLayout layout;
    layout.box = shapeBoxIn(cell, shape);
    layout.cornerRadius = (shape == TileShape::square || shape == TileShape::folder) ? 0 : 3;
    layout.borderWidth = tileColorsFor(tile, style).borderWidth;
    if (shape == TileShape::folder) {
        // Leaves the top 18 percent of the cell free for the flap, two pixels at each side and one
        // below. A 40 by 40 cell gets content of 36 by 31.8 that starts 7.2 down.
        const double top = 0.18 * cell.height();
        layout.content = QRectF(cell.left() + 2, cell.top() + top, std::max(0.0, cell.width() - 4),
                                std::max(0.0, cell.height() - top - 1));
    } else {
        layout.content = layout.box;
    }

    const TileDisplayMode mode = tile.displayMode.value_or(style.defaultDisplayMode);
    const bool showLabel = mode != TileDisplayMode::pictureOnly;
    const bool showPicture = mode != TileDisplayMode::wordOnly && pictureRenderable;
    // Without a picture to draw, the tile falls back to its word, even when its display mode asks
    // for the picture alone.
    layout.kind = !showPicture ? TileContentKind::textOnly
                               : (showLabel ? TileContentKind::labelAndPicture : TileContentKind::pictureOnly);
    const double t = tile.textScale.value_or(style.defaultTextScale);
    // Held at zero or above but without an upper limit, unlike the full-size layout; the clip in
    // paintPicture cuts off what a large scale pushes outside the viewport.
    layout.pictureScale = std::max(0.0, style.pictogramScale * tile.imageScale.value_or(style.defaultImageScale));
    const QRectF c = layout.content;
    const auto inner = [](const QRectF &r) {
        return QRectF(r.left() + 1, r.top() + 1, std::max(0.0, r.width() - 2), std::max(0.0, r.height() - 2));
    };

    switch (layout.kind) {
    case TileContentKind::textOnly: {
        // The word takes 70 percent of the content at text scale 1, and the box shrinks about the
        // centre in both directions.
        layout.textScale = std::clamp(0.7 * t, 0.3, 1.0);
        const double w = c.width() * layout.textScale;
        const double h = c.height() * layout.textScale;
        layout.labelBox = QRectF(c.center().x() - w / 2, c.center().y() - h / 2, w, h);
        break;
    }
    case TileContentKind::pictureOnly:
        layout.pictureViewport = inner(c);
        break;
    // The label sits in a band on top with the picture below. For content 32 high the gap is 1 and
    // the band 9.6, which leaves 21.4, or 19.4 after the one-pixel margins. A smaller text scale
    // shrinks the label inside its band but does not give the picture more room.
    case TileContentKind::labelAndPicture: {
        const double h = std::max(0.0, c.height());
        const double gap = std::min(1.0, 0.08 * h);
        const double band = std::max(0.0, std::min(0.3 * h, h - gap));
        layout.textScale = std::clamp(t, 0.3, 1.0);
        const double lw = c.width() * layout.textScale;
        layout.labelBox = QRectF(c.center().x() - lw / 2, c.top(), lw, band * layout.textScale);
        layout.pictureViewport =
            inner(QRectF(c.left(), c.top() + band + gap, c.width(), std::max(0.0, h - band - gap)));
        layout.pictureTopAligned = true;
        break;
    }
    }
    return layout;
}

} // namespace

// Turns a cell into the boxes that painting uses. pictureRenderable decides whether space is kept
// for a picture at all, so measuring and painting must pass the same value to get the same layout.
TileLayout tileLayoutFor(const QRectF &cell, const TileEntity &tile, bool pictureRenderable,
                         const TilePaintStyle &style)
{
    if (style.miniature)
        return miniatureLayoutFor(cell, tile, pictureRenderable, style);
    const double d = style.densityScale;
    const TileShape shape = shapeOf(tile);
    TileLayout layout;

    layout.box = shapeBoxIn(cell, shape);
    layout.cornerRadius = TileStyleSpec::borderRadiusFor(shape, style.tileStyle);
    // The border grows with the density just as the content inset does; paintRegular compares the
    // two to decide whether the content can reach the border.
    layout.borderWidth = tileColorsFor(tile, style).borderWidth * d;

    if (shape == TileShape::folder) {
        // The geometry comes from the whole cell, as in paintFolder, so the content box and the
        // drawn folder match.
        const FolderGeometry g = FolderGeometry::forSize(cell.size(), style.tileStyle);
        const double start = (g.flapInset + 4) * d;
        const double top = g.flapTop + 4 * d;
        const double end = 4 * d;
        // The flap inset belongs to the side where reading starts, so left and right trade places
        // in a right-to-left layout.
        const double left = style.layoutDirection == Qt::RightToLeft ? end : start;
        const double right = style.layoutDirection == Qt::RightToLeft ? start : end;
        layout.content = QRectF(cell.left() + left, cell.top() + top, std::max(0.0, cell.width() - left - right),
                                std::max(0.0, cell.height() - top - end));
    } else {
        // Measured from the shape's box, not the cell, so a circle's content stays inside its
        // centred square. The maxima at zero keep a tiny tile from getting a negative size.
        const double inset = 4 * d;
        const QRectF b = layout.box;
        layout.content = QRectF(b.left() + inset, b.top() + inset, std::max(0.0, b.width() - 2 * inset),
                                std::max(0.0, b.height() - 2 * inset));
    }

    const TileDisplayMode mode = tile.displayMode.value_or(style.defaultDisplayMode);
    const bool showLabel = mode != TileDisplayMode::pictureOnly;
    const bool showPicture = mode != TileDisplayMode::wordOnly && pictureRenderable;
    layout.kind = !showPicture ? TileContentKind::textOnly
                               : (showLabel ? TileContentKind::labelAndPicture : TileContentKind::pictureOnly);

    const double t = tile.textScale.value_or(style.defaultTextScale);
    const double p = style.pictogramScale * tile.imageScale.value_or(style.defaultImageScale);
    // Limits the product of the user's and the tile's scales, so two large settings together
    // cannot go past 3, nor two small ones below 0.3.
    layout.pictureScale = std::clamp(p, 0.3, 3.0);
    // On a phone a label may not become wider than the content; elsewhere it may reach three times
    // that width. Heights have the limit of 3 on both.
    const double widthCap = style.isPhone ? 1.0 : 3.0;
    const QRectF c = layout.content;

    switch (layout.kind) {
    case TileContentKind::textOnly: {
        // At text scale 2 the factor is 1.4: on a phone the label box is as wide as the content
        // and 1.4 times as high, elsewhere 1.4 times in both directions.
        const double f = 0.7 * t;
        const double w = c.width() * std::clamp(f, 0.3, widthCap);
        const double h = c.height() * std::clamp(f, 0.3, 3.0);
        layout.textScale = std::clamp(f, 0.3, 3.0);
        layout.labelBox = QRectF(c.center().x() - w / 2, c.center().y() - h / 2, w, h);
        break;
    }
    case TileContentKind::pictureOnly:
        layout.pictureViewport = c;
        layout.pictureTopAligned = false;
        break;
    case TileContentKind::labelAndPicture: {
        const double h = std::max(0.0, c.height());
        // The gap is 2 scaled pixels, or 8 percent of the height on very low tiles, so that it
        // does not eat up the picture.
        const double g = std::min(2 * d, 0.08 * h);
        // The smallest of three limits wins. At density 1, content 100 high gets a band of 30 and
        // a picture area of 68; content 200 high would get 60 but stops at 52, which leaves 146.
        const double band = std::max(0.0, std::min({0.3 * h, h - g, 52 * d}));
        const double lw = c.width() * std::clamp(t, 0.3, widthCap);
        // The label box grows with the text scale while the band does not: a band of 30 at scale 2
        // gives a label 60 high that overlaps the picture. This is why the label is painted last.
        const double lh = band * std::clamp(t, 0.3, 3.0);
        layout.textScale = std::clamp(t, 0.3, 3.0);
        layout.labelBox = QRectF(c.center().x() - lw / 2, c.top(), lw, lh);
        layout.pictureViewport = QRectF(c.left(), c.top() + band + g, c.width(), std::max(0.0, h - band - g));
        layout.pictureTopAligned = true;
        break;
    }
    }
    return layout;
}

// ---------------------------------------------------------------------------------------------
// Label fonts and fitting

QFont tileLabelFont(double pixelSize)
{
    // The static makes the app fonts load once, on the first call, before a font asks for their
    // families.
    static const bool loaded = !loadAppFonts().isEmpty();
    Q_UNUSED(loaded);
    QFont font;
    font.setFamilies(appFontFamilies());
    font.setWeight(QFont::Bold);
    // QFont takes whole pixel sizes above zero, so fractions are dropped and anything under 1
    // becomes 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::floor(pixelSize))));
    // Hinting would snap glyph widths to the pixel grid and make them grow unevenly with the size,
    // which would upset the scaling in fittedLabelSize.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

namespace {

// The widest line gives the width; the height is the font's height times the number of lines.
// Lines are split at the breaks that formatTileLabel put in, so the label must be formatted before
// it is measured.
QSizeF naturalLabelSize(const QString &label, double pixelSize)
{
    const QFontMetricsF metrics(tileLabelFont(pixelSize));
    double width = 0;
    const QStringList lines = label.split(u'\n');
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    return {width, metrics.height() * static_cast<double>(lines.size())};
}

// Width and height are in quarter pixels. The font is not part of the key, so stored sizes hold
// for one set of app fonts.
struct LabelKey {
    QString text;
    int w;
    int h;
    friend bool operator==(const LabelKey &, const LabelKey &) = default;
};
size_t qHash(const LabelKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.w, key.h);
}

QHash<LabelKey, double> &labelSizeCache()
{
    static QHash<LabelKey, double> cache;
    return cache;
}

} // namespace

// Finds the largest whole pixel size, up to 200, at which the label fits the box without further
// wrapping. Returns 0 for an empty label or box, which paintLabel takes as nothing to draw;
// otherwise the result is at least 1.
double fittedLabelSize(const QString &formattedLabel, const QSizeF &box)
{
    if (formattedLabel.isEmpty() || box.width() <= 0 || box.height() <= 0)
        return 0;
    // Quarter-pixel buckets: the fitted size of a box differs by less than that.
    const LabelKey key{formattedLabel, int(std::floor(box.width() * 4)), int(std::floor(box.height() * 4))};
    QHash<LabelKey, double> &cache = labelSizeCache();
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;

    // One measurement at the start size gives the ratio. A label of 800 by 240 in a box of 100 by
    // 60 has ratios 0.125 and 0.25; the smaller one wins and gives size 25.
    const QSizeF natural = naturalLabelSize(formattedLabel, kLabelStartSize);
    double size = kLabelStartSize;
    if (natural.width() > 0 && natural.height() > 0)
        size = std::min(kLabelStartSize,
                        kLabelStartSize * std::min(box.width() / natural.width(), box.height() / natural.height()));
    // Glyph metrics are not exactly linear in the size: step down until it really fits.
    for (int i = 0; i < 8 && size > 1; ++i) {
        // Up to eight steps of 5 percent, which can bring the size down to about two thirds of the
        // first guess. Half a pixel of overshoot is accepted, so rounding does not cost a step.
        const QSizeF at = naturalLabelSize(formattedLabel, size);
        if (at.width() <= box.width() + 0.5 && at.height() <= box.height() + 0.5)
            break;
        size *= 0.95;
    }
    size = std::max(1.0, std::floor(size));
    // Emptying the whole table is a simple bound on memory; the sizes are measured again when they
    // are next needed.
    if (cache.size() > 4096)
        cache.clear();
    cache.insert(key, size);
    return size;
}

// ---------------------------------------------------------------------------------------------
// Pictures and the high-contrast treatment

QRgb highContrastPixel(QRgb pixel)
{
    // The rows each sum to 1, so greys pass unchanged while differences between the channels grow:
    // this step raises saturation and leaves neutral tones alone.
    static constexpr double sat[3][3] = {
        {1.094488, -0.085824, -0.008664}, {-0.025512, 1.034176, -0.008664}, {-0.025512, -0.085824, 1.111336}};
    const double in[3] = {double(qRed(pixel)), double(qGreen(pixel)), double(qBlue(pixel))};
    double mid[3];
    for (int r = 0; r < 3; ++r)
        mid[r] = std::clamp(sat[r][0] * in[0] + sat[r][1] * in[1] + sat[r][2] * in[2], 0.0, 255.0);
    int out[3];
    // Raises contrast about the middle: 128 stays 128, 200 becomes 209 and 50 becomes 41. The
    // clamp holds white at 255 and black at 0.
    for (int r = 0; r < 3; ++r)
        out[r] = static_cast<int>(std::lround(std::clamp(1.12 * mid[r] - 15.3, 0.0, 255.0)));
    // Alpha passes through untouched, so the input must not be premultiplied; otherwise
    // half-transparent edges would be treated as dark colours.
    return qRgba(out[0], out[1], out[2], qAlpha(pixel));
}

// Device pixels added on each side for the halo. Rounded up so that its outer edge is not cut off:
// a ratio of 1.5 gives 4.5, hence 5.
int highContrastHaloMargin(double devicePixelRatio)
{
    return static_cast<int>(std::ceil(kHaloOffset * devicePixelRatio));
}

namespace {

// The ratio is in the key because the halo's width depends on it, and two screens can ask for the
// same picture size with different ratios.
struct ScaledPictureKey {
    qint64 image;
    int w;
    int h;
    int dpr100;
    bool highContrast;
    friend bool operator==(const ScaledPictureKey &, const ScaledPictureKey &) = default;
};
size_t qHash(const ScaledPictureKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.image, key.w, key.h, key.dpr100, key.highContrast);
}

// Scaled pictures and their high-contrast forms, costed in kilobytes: 96 MB in all.
QCache<ScaledPictureKey, QImage> &pictureCache()
{
    static QCache<ScaledPictureKey, QImage> cache(qsizetype{96} * 1024);
    return cache;
}

// Ignores the aspect ratio because the callers pass a size already fitted to the picture; only the
// rounding to whole pixels can differ.
QImage scaledPicture(const QImage &picture, const QSize &size)
{
    if (picture.size() == size)
        return picture;
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Builds the treated picture with a white halo. The result is larger than `size` by the halo
// margin on each side, so the caller has to widen its target rectangle by the same amount.
QImage makeHighContrast(const QImage &picture, const QSize &size, double dpr)
{
    // Straight alpha here, because highContrastPixel works on plain colour values.
    const QImage scaled = scaledPicture(picture, size).convertToFormat(QImage::Format_ARGB32);
    const int margin = highContrastHaloMargin(dpr);
    QImage white = scaled.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&white);
        // SourceIn keeps the alpha already in the image and replaces the colour, which turns the
        // picture into a white silhouette with the same soft edges.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(white.rect(), Qt::white);
    }
    QImage treated = scaled;
    for (int y = 0; y < treated.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(treated.scanLine(y));
        for (int x = 0; x < treated.width(); ++x)
            line[x] = highContrastPixel(line[x]);
    }
    QImage out(size + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const double o = kHaloOffset * dpr;
        // 2.12 is about 3 divided by the square root of 2, so the diagonal copies lie as far out
        // as the straight ones and the halo has an even width.
        const double diag = 2.12 * dpr;
        const std::array<QPointF, 8> shifts{QPointF(o, 0),        QPointF(-o, 0),       QPointF(0, o),
                                            QPointF(0, -o),       QPointF(diag, diag),  QPointF(diag, -diag),
                                            QPointF(-diag, diag), QPointF(-diag, -diag)};
        for (const QPointF &shift : shifts)
            p.drawImage(QPointF(margin, margin) + shift, white);
        // Drawn last, so the picture covers the middle of the white copies and leaves just their
        // rim in view.
        p.drawImage(QPointF(margin, margin), treated);
    }
    return out;
}

QImage cachedPicture(const QImage &picture, const QSize &size, double dpr, bool highContrast)
{
    // A plain picture that already has the right size is handed back as it is and takes no room in
    // the cache. High contrast still has to go on, since its pixels change.
    if (!highContrast && picture.size() == size)
        return picture;
    // QImage's cacheKey changes when the image's contents do, so an altered picture misses the old
    // entry instead of showing it.
    const ScaledPictureKey key{picture.cacheKey(), size.width(), size.height(), int(std::lround(dpr * 100)),
                               highContrast};
    QCache<ScaledPictureKey, QImage> &cache = pictureCache();
    if (QImage *hit = cache.object(key))
        return *hit;
    QImage made = highContrast ? makeHighContrast(picture, size, dpr) : scaledPicture(picture, size);
    const qsizetype cost = std::max<qsizetype>(1, made.sizeInBytes() / 1024);
    // The cache owns the new object and deletes it at once if it costs more than the whole limit.
    // The function therefore returns its own `made`, which shares the pixels, and not the stored
    // pointer.
    cache.insert(key, new QImage(made), cost);
    return made;
}

} // namespace

// `size` is the picture without its halo, in device pixels; the image returned is larger by
// highContrastHaloMargin on each side. A null picture or an empty size gives a null image.
QImage highContrastPicture(const QImage &picture, const QSize &size, double devicePixelRatio)
{
    if (picture.isNull() || size.isEmpty())
        return {};
    return cachedPicture(picture, size, devicePixelRatio, true);
}

// ---------------------------------------------------------------------------------------------
// Icons

namespace {

QPen iconPen(const QColor &color, double width)
{
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

void paintCameraIcon(QPainter &p, const QRectF &box, const QColor &color)
{
    // The drawing is laid out in fractions of the largest square centred in the box, so the icon
    // keeps its proportions and its line width follows its size.
    const double s = std::min(box.width(), box.height());
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    p.save();
    p.setPen(iconPen(color, s * 0.07));
    p.setBrush(Qt::NoBrush);
    QPainterPath body;
    body.moveTo(r.left() + s * 0.1, r.top() + s * 0.32);
    body.lineTo(r.left() + s * 0.3, r.top() + s * 0.32);
    body.lineTo(r.left() + s * 0.38, r.top() + s * 0.2);
    body.lineTo(r.left() + s * 0.62, r.top() + s * 0.2);
    body.lineTo(r.left() + s * 0.7, r.top() + s * 0.32);
    body.lineTo(r.right() - s * 0.1, r.top() + s * 0.32);
    body.lineTo(r.right() - s * 0.1, r.bottom() - s * 0.2);
    body.lineTo(r.left() + s * 0.1, r.bottom() - s * 0.2);
    body.closeSubpath();
    p.drawPath(body);
    p.drawEllipse(QPointF(r.center().x(), r.top() + s * 0.55), s * 0.15, s * 0.15);
    p.restore();
}

void paintPushPin(QPainter &p, const QRectF &box, const QColor &color)
{
    // Both directions are measured from the width, so the box should be square; paintAnchorPin
    // passes one.
    const double s = box.width();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath head;
    head.moveTo(box.left() + s * 0.3, box.top() + s * 0.1);
    head.lineTo(box.left() + s * 0.7, box.top() + s * 0.1);
    head.lineTo(box.left() + s * 0.64, box.top() + s * 0.46);
    head.lineTo(box.left() + s * 0.8, box.top() + s * 0.6);
    head.lineTo(box.left() + s * 0.2, box.top() + s * 0.6);
    head.lineTo(box.left() + s * 0.36, box.top() + s * 0.46);
    head.closeSubpath();
    p.drawPath(head);
    p.drawRect(QRectF(box.left() + s * 0.46, box.top() + s * 0.6, s * 0.08, s * 0.32));
    p.restore();
}

// ---------------------------------------------------------------------------------------------
// Painting

// The device's pixel ratio. A transform (the press scale) is left out on purpose: an animated
// scale would otherwise make new cache entries on every frame.
double deviceRatioOf(const QPainter &p)
{
    // A painter without a device counts as ratio 1.
    return p.device() ? p.device()->devicePixelRatioF() : 1.0;
}

// Cached pictures of the parts that do not change from frame to frame, costed in kilobytes.
struct PartKey {
    // Labels and tile backs share this key and give `a` and `b` different meanings. Backs set bit
    // 2 in `flags` and labels use just bit 1, so the two kinds cannot be taken for each other.
    QString text;
    QGradientStops stops;
    QRgb color = 0;
    QRgb border = 0;
    int w = 0;
    int h = 0;
    int a = 0;
    int b = 0;
    int flags = 0;
    friend bool operator==(const PartKey &, const PartKey &) = default;
};
size_t qHash(const PartKey &key, size_t seed = 0)
{
    // The colours of the stops are mixed in one by one through their rgba value.
    size_t h = qHashMulti(seed, key.text, key.color, key.border, key.w, key.h, key.a, key.b, key.flags);
    for (const QGradientStop &stop : key.stops)
        h = qHashMulti(h, stop.first, stop.second.rgba());
    return h;
}
QCache<PartKey, QImage> &partCache()
{
    static QCache<PartKey, QImage> cache(qsizetype{32} * 1024);
    return cache;
}
// `make` runs only on a miss, so whatever it uses to draw must also be in the key; a value left
// out would bring back a picture made for another tile. The copy returned stays valid even when
// the cache drops its entry.
template <typename Make> QImage cachedPart(const PartKey &key, Make make)
{
    QCache<PartKey, QImage> &cache = partCache();
    if (QImage *hit = cache.object(key))
        return *hit;
    QImage made = make();
    cache.insert(key, new QImage(made), std::max<qsizetype>(1, made.sizeInBytes() / 1024));
    return made;
}

void paintLabel(QPainter &p, const QRectF &box, const QString &word, const QColor &color)
{
    const QString label = formatTileLabel(word);
    if (label.isEmpty() || box.isEmpty())
        return;
    const double size = fittedLabelSize(label, box.size());
    if (size <= 0)
        return;
    // The direction comes from the word's script and not from the widget's layout, so a word keeps
    // its own direction on a board laid out the other way.
    const Qt::LayoutDirection direction = scriptDirectionOf(word);
    const double dpr = deviceRatioOf(p);
    // The label is laid out and rasterised once per text, box, colour and direction.
    const QRect device(QPoint(0, 0), QSize(int(std::ceil(box.width() * dpr)), int(std::ceil(box.height() * dpr))));
    // The size and the ratio are stored as rounded whole numbers, since tiny floating-point
    // differences would otherwise miss the cache.
    const PartKey key{.text = label,
                      .color = color.rgba(),
                      .w = device.width(),
                      .h = device.height(),
                      .a = int(std::lround(size * 4)),
                      .b = int(std::lround(dpr * 100)),
                      .flags = direction == Qt::RightToLeft ? 1 : 0};
    const QImage image = cachedPart(key, [&] {
        QImage made(device.size(), QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, the painter below works in logical pixels while the glyphs are
        // rasterised at the device's full resolution.
        made.setDevicePixelRatio(dpr);
        made.fill(Qt::transparent);
        QPainter lp(&made);
        lp.setRenderHint(QPainter::TextAntialiasing);
        lp.setFont(tileLabelFont(size));
        lp.setPen(color);
        QTextOption option(Qt::AlignCenter);
        // fittedLabelSize measured the lines as formatTileLabel broke them; wrapping here would
        // add lines that the size does not allow for.
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(direction);
        lp.drawText(QRectF(QPointF(0, 0), device.size() / dpr), label, option);
        return made;
    });
    // Drawn at the image's own size, not stretched to the box: at ratio 2 a box 50.3 wide gives
    // 101 pixels, drawn 50.5 wide, which avoids a blurring rescale.
    p.drawImage(QRectF(box.topLeft(), device.size() / dpr), image);
}

// The picture's rectangle: the viewport scaled by `scale` about its top centre or centre, the
// picture fitted whole inside that.
QRectF pictureRect(const QRectF &viewport, const QSizeF &imageSize, double scale, bool topAligned)
{
    const double w = viewport.width() * scale;
    const double h = viewport.height() * scale;
    const double left = viewport.center().x() - w / 2;
    // Top alignment keeps a scaled picture area directly under the label. The picture is still
    // centred inside that area, so a wide picture leaves space above it.
    const double top = topAligned ? viewport.top() : viewport.center().y() - h / 2;
    const QRectF scaled(left, top, w, h);
    // An empty size means there is no picture to fit; placeholders use this to get the scaled area
    // itself.
    if (imageSize.isEmpty())
        return scaled;
    // The smaller ratio wins so the whole picture shows. A 200 by 200 picture in an area of 100 by
    // 60 gets 0.3, so it is drawn 60 by 60 and starts 20 in from the left.
    const double fit = std::min(w / imageSize.width(), h / imageSize.height());
    const QSizeF drawn = imageSize * fit;
    // Contain fit centres the picture inside the scaled box.
    return QRectF(scaled.center().x() - drawn.width() / 2, scaled.center().y() - drawn.height() / 2, drawn.width(),
                  drawn.height());
}

// Tells whether the drawn picture enters one of the four corner squares that the rounding cuts
// into. If it does not, paintPicture can leave out the path clip, which costs more than a
// rectangle.
bool reachesCorner(const QRectF &drawn, const QRectF &box, double radius)
{
    if (radius <= 0)
        return false;
    // A radius above half the shorter side is cut to that half, as in RegularOutline.
    const double r = std::min(radius, std::min(box.width(), box.height()) / 2);
    const std::array<QRectF, 4> corners{QRectF(box.left(), box.top(), r, r), QRectF(box.right() - r, box.top(), r, r),
                                        QRectF(box.left(), box.bottom() - r, r, r),
                                        QRectF(box.right() - r, box.bottom() - r, r, r)};
    return std::any_of(corners.begin(), corners.end(), [&](const QRectF &c) { return c.intersects(drawn); });
}

void paintPicture(QPainter &p, const TileLayout &layout, const TileEntity &tile, const TilePicture &picture,
                  const TileColors &colors, const TilePaintStyle &style, const QPainterPath *clipShape)
{
    const QRectF viewport = layout.pictureViewport;
    if (viewport.isEmpty())
        return;
    p.save();
    // A picture scale above 1 makes the drawn rectangle larger than the viewport; the clip keeps
    // it from running over the label's band.
    p.setClipRect(viewport, Qt::IntersectClip);

    // Comes before the picture checks, so a camera tile without an image shows its icon whatever
    // the source delivered. A miniature leaves it out.
    if (!style.miniature && showsCameraIcon(tile)) {
        const QRectF r = pictureRect(viewport, QSizeF(1, 1), layout.pictureScale, layout.pictureTopAligned);
        paintCameraIcon(p, r, colors.cameraIcon);
        p.restore();
        return;
    }
    // Without a loaded picture just the two placeholder kinds are drawn, and not in miniatures;
    // the area otherwise stays blank over the tile's fill.
    if (picture.kind != TilePictureKind::picture || picture.image.isNull()) {
        if (!style.miniature && (picture.kind == TilePictureKind::placeholderPicture ||
                                 picture.kind == TilePictureKind::placeholderFolder)) {
            const QRectF scaled = pictureRect(viewport, {}, layout.pictureScale, layout.pictureTopAligned);
            paintTilePlaceholder(p, scaled, picture.kind, picture.placeholderColor);
        }
        p.restore();
        return;
    }

    const QRectF drawn = pictureRect(viewport, picture.image.size(), layout.pictureScale, layout.pictureTopAligned);
    if (clipShape && reachesCorner(drawn, layout.box, layout.cornerRadius))
        p.setClipPath(*clipShape, Qt::IntersectClip);
    const double dpr = deviceRatioOf(p);
    // The picture is prepared in device pixels, at least one each way, so a sliver of a tile does
    // not ask for an empty image.
    const QSize device(std::max(1, int(std::lround(drawn.width() * dpr))),
                       std::max(1, int(std::lround(drawn.height() * dpr))));
    if (style.highContrast) {
        const QImage treated = cachedPicture(picture.image, device, dpr, true);
        // The halo margin is in device pixels and goes back to logical ones here: 6 at ratio 2
        // becomes 3. Widening the rectangle by it leaves the picture itself the same size as
        // without the halo.
        const double m = highContrastHaloMargin(dpr) / dpr;
        p.drawImage(drawn.adjusted(-m, -m, m, m), treated);
    } else {
        const QImage scaled = cachedPicture(picture.image, device, dpr, false);
        p.setRenderHint(QPainter::SmoothPixmapTransform, scaled.size() != device);
        p.drawImage(drawn, scaled);
    }
    p.restore();
}

void paintContent(QPainter &p, const TileLayout &layout, const TileEntity &tile, const TilePicture &picture,
                  const TileColors &colors, const TilePaintStyle &style, const QPainterPath *clipShape)
{
    // The picture goes first, because a label scaled above 1 can reach into its area and has to
    // stay readable on top.
    if (layout.kind != TileContentKind::textOnly)
        paintPicture(p, layout, tile, picture, colors, style, clipShape);
    if (layout.kind == TileContentKind::textOnly)
        paintLabel(p, layout.labelBox, tile.wordHebrew, colors.textOnlyLabel);
    else if (layout.kind == TileContentKind::labelAndPicture)
        paintLabel(p, layout.labelBox, tile.wordHebrew, colors.label);
}

void paintRing(QPainter &p, const QRectF &cell, const TileEntity &tile, const TileLayout &layout,
               const TilePaintStyle &style)
{
    const QColor color = toQColor(style.ringColor);
    p.save();
    // The stroke painters take a size and draw from the origin, so the painter is moved to the
    // cell's corner first.
    p.translate(cell.topLeft());
    switch (shapeOf(tile)) {
    case TileShape::circle:
        OuterCircleStrokePainter{color}.paint(p, cell.size());
        break;
    case TileShape::ellipse:
        OuterOvalStrokePainter{color}.paint(p, cell.size());
        break;
    case TileShape::folder:
        // A folder has its own outline radius for the ring, 4 in the simple look and 16 in the
        // other, and does not use the layout's.
        OuterStrokePainter{color, style.tileStyle == TileStyle::simple ? 4.0 : 16.0}.paint(p, cell.size());
        break;
    default:
        OuterStrokePainter{color, layout.cornerRadius}.paint(p, cell.size());
        break;
    }
    p.restore();
}

// The outline of a tile that is not a folder: its box, an oval or a rounded rectangle.
struct RegularOutline {
    QRectF box;
    bool oval = false;
    bool circle = false;
    double radius = 0;

    static RegularOutline of(const TileLayout &layout, TileShape shape)
    {
        RegularOutline outline;
        outline.box = layout.box;
        outline.circle = shape == TileShape::circle;
        outline.oval = outline.circle || shape == TileShape::ellipse;
        const double half = std::min(layout.box.width(), layout.box.height()) / 2;
        // An oval carries half its shorter side as radius, which the shadow uses. Other shapes are
        // capped at that half, so a small tile does not get a radius larger than it can hold.
        outline.radius = outline.oval ? half : std::min(layout.cornerRadius, half);
        return outline;
    }
    QPainterPath path() const
    {
        QPainterPath path;
        if (oval)
            path.addEllipse(box);
        else
            path.addRoundedRect(box, radius, radius);
        return path;
    }
};

// The border of a regular tile with its top left corner at `origin`: solid, or dashed in edit
// mode.
void paintRegularBorder(QPainter &p, const QPointF &origin, const RegularOutline &outline, const TileLayout &layout,
                        const TileColors &colors, bool editMode)
{
    const double w = layout.borderWidth;
    if (w <= 0)
        return;
    const QSizeF size = outline.box.size();
    p.save();
    p.translate(origin);
    if (editMode && outline.oval) {
        DashedOvalBorderPainter{colors.border, w}.paint(p, size);
    } else if (editMode) {
        DashedBorderPainter{colors.border, w, layout.cornerRadius}.paint(p, size);
    } else if (outline.oval) {
        SolidOvalBorderPainter{colors.border, w}.paint(p, size);
    } else {
        QPen pen(colors.border, w);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QRectF stroke = borderStrokeRect(size, w);
        // The pen runs along its centre line, so the radius there is smaller by half the width: 12
        // with a width of 4 gives 10. At zero a plain rectangle with sharp mitred corners is
        // drawn.
        const double inner = std::max(0.0, outline.radius - w / 2);
        if (inner > 0)
            p.drawRoundedRect(stroke, inner, inner);
        else
            p.drawRect(stroke);
    }
    p.restore();
}

// How the cached back of a regular tile is drawn: shadow, fill and, where the content cannot
// reach it, the border.
struct RegularBack {
    // Filled in step by step by paintRegular: the outline first, then the flags, the margin and
    // last the device size, which depends on the margin and the ratio.
    RegularOutline outline;
    bool shadow = false;
    bool borderUnderContent = false;
    int margin = 0; // room for the shadow on every side
    double dpr = 1;
    QSize device; // the picture's size in device pixels
};

QImage regularBackImage(const RegularBack &back, const TileLayout &layout, const TileColors &colors, bool editMode)
{
    const RegularOutline &outline = back.outline;
    const QSizeF size = outline.box.size();
    // Lengths go in as quarter pixels. `b` packs two values, the border width times 1000 plus the
    // ratio in hundredths: width 3.5 at ratio 2 gives 14200. The border's colour counts only when
    // the border is part of this image, so tiles that differ just there can share one.
    const PartKey key{.stops = colors.fill.stops,
                      .color = back.borderUnderContent ? colors.border.rgba() : 0,
                      .w = int(std::lround(size.width() * 4)),
                      .h = int(std::lround(size.height() * 4)),
                      .a = int(std::lround(outline.radius * 4)),
                      .b = int(std::lround(layout.borderWidth * 4)) * 1000 + int(std::lround(back.dpr * 100)),
                      .flags = 2 | (outline.oval ? 4 : 0) | (back.shadow ? 8 : 0) | (back.borderUnderContent ? 16 : 0) |
                               (editMode ? 32 : 0) | (outline.circle ? 64 : 0)};
    return cachedPart(key, [&] {
        QImage made(back.device, QImage::Format_ARGB32_Premultiplied);
        made.setDevicePixelRatio(back.dpr);
        made.fill(Qt::transparent);
        QPainter bp(&made);
        bp.setRenderHint(QPainter::Antialiasing);
        // The tile starts one margin in from the image's edge, which leaves room around it for the
        // shadow.
        const QRectF local(QPointF(back.margin, back.margin), size);
        if (back.shadow)
            BoxShadow(QColor(0, 0, 0, 0x1A), QPointF(0, 1), 2).paint(bp, local, outline.radius);
        bp.setPen(Qt::NoPen);
        bp.setBrush(colors.fill.brushFor(local));
        if (outline.oval)
            bp.drawEllipse(local);
        else if (outline.radius > 0)
            bp.drawRoundedRect(local, outline.radius, outline.radius);
        else
            bp.drawRect(local);
        if (back.borderUnderContent)
            paintRegularBorder(bp, local.topLeft(), outline, layout, colors, editMode);
        return made;
    });
}

// The pin of a tile anchored in place (core-pack tiles show none).
void paintAnchorPin(QPainter &p, const QRectF &box, const TileEntity &tile, const TileColors &colors,
                    const TilePaintStyle &style)
{
    // An anchored core-pack tile shows no pin, so both flags are checked.
    if (!tile.isAnchored || tile.isCorePack)
        return;
    QColor c = toQColor(colors.category.text);
    c.setAlpha(100);
    // The pin sits in the lower corner where reading ends, four pixels in. In a box from 0 to 100
    // it starts at 82 both ways, or at 4 from the left when the layout runs right to left.
    const double left = style.layoutDirection == Qt::RightToLeft ? box.left() + 4 : box.right() - 4 - kPinSize;
    paintPushPin(p, QRectF(left, box.bottom() - 4 - kPinSize, kPinSize, kPinSize), c);
}

void paintRegular(QPainter &p, const TileLayout &layout, const TileEntity &tile, const TilePicture &picture,
                  const TileColors &colors, const TilePaintStyle &style)
{
    RegularBack back;
    back.outline = RegularOutline::of(layout, shapeOf(tile));
    const QRectF box = back.outline.box;

    // Shadow, fill and (where the content cannot reach it) the border come from one cached
    // picture per look and size; a board has few of them.
    const double inset = 4 * style.densityScale;
    // The border may go into the cached back if the content cannot cover it: it must be no thicker
    // than the inset, and the label must lie within the content. At density 1 a width of 3.5
    // qualifies and a tile's own width of 6 does not. The tiny allowance absorbs rounding between
    // the two products.
    back.borderUnderContent =
        !style.miniature && layout.borderWidth <= inset + 1e-9 && layout.content.contains(layout.labelBox);
    back.shadow = !style.miniature && style.tileStyle == TileStyle::kivoru && !style.highContrast;
    back.dpr = deviceRatioOf(p);
    // The margin comes from a shadow with the same values as the one regularBackImage paints. Both
    // must change together, or the shadow would be cut off at the image's edge.
    back.margin = back.shadow ? int(std::ceil(BoxShadow(QColor(0, 0, 0, 0x1A), QPointF(0, 1), 2).extent())) : 0;
    const QSizeF outer = box.size() + QSizeF(2 * back.margin, 2 * back.margin);
    back.device = QSize(int(std::ceil(outer.width() * back.dpr)), int(std::ceil(outer.height() * back.dpr)));
    const QImage background = regularBackImage(back, layout, colors, style.editMode);
    // Shifted up and left by the margin, so the tile inside the image lands exactly on its box and
    // the shadow falls outside it.
    p.drawImage(QRectF(box.topLeft() - QPointF(back.margin, back.margin), QSizeF(back.device) / back.dpr), background);

    const QPainterPath shapePath = back.outline.path();
    p.save();
    // Ovals need the path clip for everything inside them. Other shapes get the cheaper rectangle
    // here and pass their path on, so paintPicture applies it just when the picture reaches a
    // rounded corner.
    if (back.outline.oval)
        p.setClipPath(shapePath, Qt::IntersectClip);
    else
        p.setClipRect(box, Qt::IntersectClip);
    paintContent(p, layout, tile, picture, colors, style, back.outline.oval ? nullptr : &shapePath);
    p.restore();

    // A border that the content could touch is drawn after it instead, so that it stays whole. In
    // a miniature this is the case throughout.
    if (!back.borderUnderContent)
        paintRegularBorder(p, box.topLeft(), back.outline, layout, colors, style.editMode);
    if (!style.miniature)
        paintAnchorPin(p, box, tile, colors, style);
}

// A folder tile of a miniature: its content only, over the small folder its host drew.
void paintMiniatureFolderContent(QPainter &p, const TileLayout &layout, const TileEntity &tile,
                                 const TilePicture &picture, const TileColors &colors, const TilePaintStyle &style)
{
    p.save();
    p.setClipRect(layout.content, Qt::IntersectClip);
    paintContent(p, layout, tile, picture, colors, style, nullptr);
    p.restore();
}

void paintFolder(QPainter &p, const QRectF &cell, const TileLayout &layout, const TileEntity &tile,
                 const TilePicture &picture, const TileColors &colors, const TilePaintStyle &style)
{
    const FolderGeometry g = FolderGeometry::forSize(cell.size(), style.tileStyle);
    // High contrast and the simple look both drop the folder's relief.
    const bool flat = style.highContrast || style.tileStyle == TileStyle::simple;
    p.save();
    p.translate(cell.topLeft());
    FolderShapePainter back;
    back.gradient = colors.fill;
    back.borderColor = colors.border;
    // The first pass draws the body without an outline; the border follows after the content, so a
    // picture cannot cover it.
    back.borderWidth = 0;
    back.setGeometry(g);
    back.flat = flat;
    back.paint(p, cell.size());
    p.restore();

    p.save();
    p.setClipRect(layout.content, Qt::IntersectClip);
    paintContent(p, layout, tile, picture, colors, style, nullptr);
    p.restore();

    p.save();
    p.translate(cell.topLeft());
    if (!style.editMode) {
        // A copy of the first painter, so the outline follows the same geometry as the body
        // already drawn.
        FolderShapePainter outline = back;
        outline.borderWidth = layout.borderWidth;
        outline.outlineOnly = true;
        outline.paint(p, cell.size());
    } else if (layout.borderWidth > 0) {
        // In edit mode dashes replace the solid outline, and they need the same geometry to follow
        // the flap.
        FolderDashedBorderPainter dashed;
        dashed.borderColor = colors.border;
        dashed.borderWidth = layout.borderWidth;
        dashed.setGeometry(g);
        dashed.paint(p, cell.size());
    }
    p.restore();
}

} // namespace

// Draws one tile into `cell`, given in the painter's coordinates, and leaves the painter's state
// as it found it. An empty cell draws nothing.
void paintTile(QPainter &painter, const QRectF &cell, const TileEntity &tile, const ResolvedTilePicture &resolved,
               const TilePaintStyle &style, const TilePaintState &state)
{
    if (cell.width() <= 0 || cell.height() <= 0)
        return;
    const TileColors colors = tileColorsFor(tile, style);
    const TileLayout layout = tileLayoutFor(cell, tile, resolved.renderable, style);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (state.pressScale != 1.0) {
        // Moves the cell's centre to the origin, scales and moves back, so a pressed tile shrinks
        // or grows in place.
        painter.translate(cell.center());
        painter.scale(state.pressScale, state.pressScale);
        painter.translate(-cell.center());
    }
    if (shapeOf(tile) == TileShape::folder && style.miniature)
        paintMiniatureFolderContent(painter, layout, tile, resolved.picture, colors, style);
    else if (shapeOf(tile) == TileShape::folder)
        paintFolder(painter, cell, layout, tile, resolved.picture, colors, style);
    else
        paintRegular(painter, layout, tile, resolved.picture, colors, style);
    painter.restore();

    // Drawn after the restore, so the ring keeps the full size of the cell while the tile inside
    // it is scaled. In edit mode a press shows no ring.
    if (state.pressed && !style.editMode) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        paintRing(painter, cell, tile, layout, style);
        painter.restore();
    }
}

QSize tilePictureBoxSize(const QRectF &cell, const TileEntity &tile, bool pictureRenderable,
                         const TilePaintStyle &style, double devicePixelRatio)
{
    // Uses the layout that paintTile will use, so cell, style and pictureRenderable must match the
    // ones given there; otherwise the picture is loaded at a size that then has to be rescaled.
    const TileLayout layout = tileLayoutFor(cell, tile, pictureRenderable, style);
    if (layout.kind == TileContentKind::textOnly || layout.pictureViewport.isEmpty())
        return {};
    // Layout lengths are logical, so the tile's picture scale and the device ratio both apply: a
    // viewport of 100 by 68 at scale 1.5 and ratio 2 asks for 300 by 204. A tile that shows just
    // its word gives an empty size.
    const double k = layout.pictureScale * devicePixelRatio;
    return QSize(std::max(1, int(std::lround(layout.pictureViewport.width() * k))),
                 std::max(1, int(std::lround(layout.pictureViewport.height() * k))));
}

// Drops what the next painting can build again. No key holds the font, so cached labels and sizes
// would outlast a change of the app fonts until this is called.
void clearTilePainterCaches()
{
    partCache().clear();
    pictureCache().clear();
    labelSizeCache().clear();
}

} // namespace kivoru
