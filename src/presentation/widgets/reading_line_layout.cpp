#include "presentation/widgets/reading_line_layout.h"

#include "core/theme/app_palette.h"

#include <algorithm>
#include <cmath>

namespace kivoru {

double readingLineActionSize(bool isPhone, double buttonScale)
{
    const RLMetrics &metrics = RLMetrics::forScreen(isPhone);
    const double scale = std::isfinite(buttonScale) ? buttonScale : 1.0;
    const double size = metrics.actionBase * scale;
    return isPhone ? std::clamp(size, 44.0, 64.0) : size;
}

double readingLineBottomInset(bool isPhone, bool onTop, double safeAreaBottom)
{
    return (isPhone && !onTop) ? std::max(safeAreaBottom, 0.0) : 0.0;
}

double relativeLuminance(Argb color)
{
    auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(redOf(color)) + 0.7152 * linear(greenOf(color)) + 0.0722 * linear(blueOf(color));
}

Argb readingLineStripColor(Argb pageColor, bool highContrast)
{
    if (highContrast)
        return kHighContrastPalette.background;
    if (relativeLuminance(pageColor) <= 0.4)
        return lerpArgb(pageColor, 0xFFFFFFFF, 0.08);
    return lerpArgb(pageColor, 0xFF000000, 0.05);
}

namespace {

QRectF mirroredRect(const QRectF &rect, double width)
{
    return QRectF(width - rect.x() - rect.width(), rect.y(), rect.width(), rect.height());
}

void mirrorReadingLineRect(std::optional<QRectF> &rect, double width)
{
    if (rect)
        rect = mirroredRect(*rect, width);
}

// One row, placed as if the reading direction were left to right: home, then clear and
// backspace from the start; the edit button's room, the magnifier (phones) and speak from the
// end; the chips in between. Outside phones the strip grows to hold the tallest chip.
void placeReadingLineRow(const ReadingLineLayoutInput &in, bool phone, ReadingLineLayout &out)
{
    const RLMetrics &metrics = out.metrics;
    const double d = out.buttonDiameter;
    const double inset = out.bottomInset;
    const double strip = in.wordOnly ? metrics.wordOnlyStripHeight : metrics.stripHeight;
    out.height =
        phone ? std::max(16 + d, strip) + inset : std::max(strip, 16 + std::max(d, in.chipsContentHeight)) + inset;
    const double rowTop = 8;
    const double rowHeight = out.height - 16 - inset;
    const double buttonTop = rowTop + (rowHeight - d) / 2;
    double x = 12;
    out.home = QRectF(x, buttonTop, d, d);
    x += d + 8;
    if (in.editable || in.locked) {
        out.clear = QRectF(x, buttonTop, d, d);
        x += d + 8;
        out.backspace = QRectF(x, buttonTop, d, d);
        x += d + 12;
    }
    double end = in.width - 12;
    if (in.showEditButton)
        end -= metrics.editSize + 4;
    if (phone) {
        out.magnifier = QRectF(end - d, buttonTop, d, d);
        end -= d + 8;
    }
    out.speak = QRectF(end - d, buttonTop, d, d);
    end -= d + 8;
    out.chips = QRectF(x, rowTop, std::max(0.0, end - x), rowHeight);
    if (in.showEditButton)
        out.edit = QRectF(in.width - metrics.editSize, 10, metrics.editSize, out.height - 10 - (10 + inset));
}

// Two rows (phone portrait), placed as if the reading direction were left to right: the chips'
// row, and the buttons' row below it (above it with the strip on top) with home, clear and
// backspace from the start and the edit button's room, the magnifier and speak from the end.
void placeReadingLineRows(const ReadingLineLayoutInput &in, ReadingLineLayout &out)
{
    const double d = out.buttonDiameter;
    const double W = in.width;
    const double chipsRowHeight = in.wordOnly ? 74 : 90;
    out.height = 8 + chipsRowHeight + 4 + d + 8 + out.bottomInset;
    const double chipsTop = in.onTop ? 8 + d + 4 : 8;
    const double buttonsTop = in.onTop ? 8 : 8 + chipsRowHeight + 4;
    out.chipsRow = QRectF(12, chipsTop, W - 24, chipsRowHeight);
    out.buttonsRow = QRectF(12, buttonsTop, W - 24, d);
    out.chips = out.chipsRow;
    double x = 12;
    out.home = QRectF(x, buttonsTop, d, d);
    x += d + 8;
    if (in.editable || in.locked) {
        out.clear = QRectF(x, buttonsTop, d, d);
        x += d + 8;
        out.backspace = QRectF(x, buttonsTop, d, d);
    }
    double end = W - 12;
    if (in.showEditButton)
        end -= 48;
    out.magnifier = QRectF(end - d, buttonsTop, d, d);
    end -= d + 8;
    out.speak = QRectF(end - d, buttonsTop, d, d);
    if (in.showEditButton) {
        const double top = in.onTop ? 8 : out.height - (8 + out.bottomInset) - d;
        out.edit = QRectF(W - out.metrics.editSize, top, out.metrics.editSize, d);
    }
}

// Turns a left-to-right placement into the right-to-left one.
void mirrorReadingLine(ReadingLineLayout &out, double width)
{
    out.home = mirroredRect(out.home, width);
    mirrorReadingLineRect(out.clear, width);
    mirrorReadingLineRect(out.backspace, width);
    out.speak = mirroredRect(out.speak, width);
    mirrorReadingLineRect(out.magnifier, width);
    out.chips = mirroredRect(out.chips, width);
    if (out.twoRows) {
        out.chipsRow = mirroredRect(out.chipsRow, width);
        out.buttonsRow = mirroredRect(out.buttonsRow, width);
    }
    mirrorReadingLineRect(out.edit, width);
}

} // namespace

ReadingLineLayout layoutReadingLine(const ReadingLineLayoutInput &in)
{
    ReadingLineLayout out;
    out.twoRows = in.isPhonePortrait;
    const bool phone = in.isPhone || in.isPhonePortrait;
    out.metrics = RLMetrics::forScreen(phone);
    out.buttonDiameter = readingLineActionSize(phone, in.buttonScale);
    out.bottomInset = readingLineBottomInset(phone, in.onTop, in.safeAreaBottom);
    if (out.twoRows)
        placeReadingLineRows(in, out);
    else
        placeReadingLineRow(in, phone, out);
    if (in.direction == Qt::RightToLeft)
        mirrorReadingLine(out, in.width);
    return out;
}

TileDisplayMode tileDisplayModeOf(ReadingLineDisplayMode mode)
{
    switch (mode) {
    case ReadingLineDisplayMode::wordOnly:
        return TileDisplayMode::wordOnly;
    case ReadingLineDisplayMode::pictureOnly:
        return TileDisplayMode::pictureOnly;
    case ReadingLineDisplayMode::pictureAndWord:
        break;
    }
    return TileDisplayMode::pictureAndWord;
}

ReadingLineChipContent readingLineChipContent(const TileEntity &tile, ReadingLineDisplayMode lineMode,
                                              const RLMetrics &metrics)
{
    ReadingLineChipContent c;
    c.mode = tile.displayMode.value_or(tileDisplayModeOf(lineMode));
    const bool hasPicture = !tile.imagePath.isEmpty() || tile.imageSource == ImageSource::arasaac;
    c.picture = hasPicture && c.mode != TileDisplayMode::wordOnly;
    if (c.picture) {
        c.word = c.mode == TileDisplayMode::pictureAndWord;
        c.pictureHeight = c.mode == TileDisplayMode::pictureOnly ? metrics.chipPictureOnly : metrics.chipPicture;
        c.horizontalPadding = 12;
    } else {
        c.word = true;
        c.largeWord = true;
        c.wordScale = tile.wordHebrew.size() <= 2 ? 2.0 : 1.5;
        c.horizontalPadding = 16;
    }
    return c;
}

ReadingLineBackspace readingLineBackspaceFor(bool entriesEmpty, bool locked, bool hasBackspaceLetter,
                                             std::optional<int> selectedIndex)
{
    if (entriesEmpty)
        return ReadingLineBackspace::disabled;
    if (locked)
        return hasBackspaceLetter ? ReadingLineBackspace::backspaceLetter : ReadingLineBackspace::disabled;
    return selectedIndex ? ReadingLineBackspace::removeSelected : ReadingLineBackspace::deleteLast;
}

bool editButtonExpanded(bool isPhone, double progress)
{
    return isPhone && progress > 0.05;
}

double editButtonWidth(bool isPhone, double progress, double size, double screenWidth)
{
    if (!editButtonExpanded(isPhone, progress))
        return size;
    return std::clamp(3 * size, size, std::max(size, 0.75 * screenWidth));
}

double spaceIndicatorOpacity(double elapsedMs)
{
    const double period = 1600;
    double phase = std::fmod(std::max(elapsedMs, 0.0), period);
    const double t = phase <= 800 ? phase / 800 : (period - phase) / 800;
    return 0.4 + 0.6 * t;
}

} // namespace kivoru
