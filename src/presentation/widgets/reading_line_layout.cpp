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

QRectF mirroredRect(const QRectF &rect, double width, Qt::LayoutDirection direction)
{
    if (direction != Qt::RightToLeft)
        return rect;
    return QRectF(width - rect.x() - rect.width(), rect.y(), rect.width(), rect.height());
}

} // namespace

ReadingLineLayout layoutReadingLine(const ReadingLineLayoutInput &in)
{
    ReadingLineLayout out;
    out.twoRows = in.isPhonePortrait;
    out.metrics = RLMetrics::forScreen(in.isPhone || in.isPhonePortrait);
    const RLMetrics &metrics = out.metrics;
    const bool phone = in.isPhone || in.isPhonePortrait;
    const double d = readingLineActionSize(phone, in.buttonScale);
    out.buttonDiameter = d;
    const double inset = readingLineBottomInset(phone, in.onTop, in.safeAreaBottom);
    out.bottomInset = inset;
    const double W = in.width;
    const bool clearAndBackspace = in.editable || in.locked;
    // Every rectangle is first placed as if the reading direction were left to right.
    QRectF home, clear, backspace, speak, magnifier, chips, edit;

    if (!out.twoRows) {
        const double strip = in.wordOnly ? metrics.wordOnlyStripHeight : metrics.stripHeight;
        const double height =
            phone ? std::max(16 + d, strip) + inset : std::max(strip, 16 + std::max(d, in.chipsContentHeight)) + inset;
        out.height = height;
        const double rowTop = 8;
        const double rowHeight = height - 16 - inset;
        const double buttonTop = rowTop + (rowHeight - d) / 2;
        double x = 12;
        home = QRectF(x, buttonTop, d, d);
        x += d + 8;
        if (clearAndBackspace) {
            clear = QRectF(x, buttonTop, d, d);
            x += d + 8;
            backspace = QRectF(x, buttonTop, d, d);
            x += d + 12;
        }
        // From the end: edit room, magnifier, speak.
        double end = W - 12;
        if (in.showEditButton)
            end -= metrics.editSize + 4;
        if (phone) {
            magnifier = QRectF(end - d, buttonTop, d, d);
            end -= d + 8;
        }
        speak = QRectF(end - d, buttonTop, d, d);
        end -= d + 8;
        chips = QRectF(x, rowTop, std::max(0.0, end - x), rowHeight);
        if (in.showEditButton)
            edit = QRectF(W - metrics.editSize, 10, metrics.editSize, height - 10 - (10 + inset));
    } else {
        const double chipsRowHeight = in.wordOnly ? 74 : 90;
        out.height = 8 + chipsRowHeight + 4 + d + 8 + inset;
        const double chipsTop = in.onTop ? 8 + d + 4 : 8;
        const double buttonsTop = in.onTop ? 8 : 8 + chipsRowHeight + 4;
        out.chipsRow = QRectF(12, chipsTop, W - 24, chipsRowHeight);
        out.buttonsRow = QRectF(12, buttonsTop, W - 24, d);
        chips = out.chipsRow;
        double x = 12;
        home = QRectF(x, buttonsTop, d, d);
        x += d + 8;
        if (clearAndBackspace) {
            clear = QRectF(x, buttonsTop, d, d);
            x += d + 8;
            backspace = QRectF(x, buttonsTop, d, d);
        }
        double end = W - 12;
        if (in.showEditButton)
            end -= 48;
        magnifier = QRectF(end - d, buttonsTop, d, d);
        end -= d + 8;
        speak = QRectF(end - d, buttonsTop, d, d);
        if (in.showEditButton) {
            const double top = in.onTop ? 8 : out.height - (8 + inset) - d;
            edit = QRectF(W - metrics.editSize, top, metrics.editSize, d);
        }
    }

    const Qt::LayoutDirection dir = in.direction;
    out.home = mirroredRect(home, W, dir);
    if (clearAndBackspace) {
        out.clear = mirroredRect(clear, W, dir);
        out.backspace = mirroredRect(backspace, W, dir);
    }
    out.speak = mirroredRect(speak, W, dir);
    if (phone)
        out.magnifier = mirroredRect(magnifier, W, dir);
    out.chips = mirroredRect(chips, W, dir);
    if (out.twoRows) {
        out.chipsRow = mirroredRect(out.chipsRow, W, dir);
        out.buttonsRow = mirroredRect(out.buttonsRow, W, dir);
    }
    if (in.showEditButton)
        out.edit = mirroredRect(edit, W, dir);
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
