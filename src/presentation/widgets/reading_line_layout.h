#pragma once

// The arithmetic of the reading line: its size sets, button diameters, where each button and
// the chips go in the one-row and two-row forms, what a chip shows, what backspace does and how
// the edit button grows while held. Pure functions, checked without a window.

#include "core/theme/argb.h"
#include "domain/enums.h"
#include "domain/tile_entity.h"

#include <QRectF>
#include <QString>
#include <Qt>

#include <optional>

namespace kivoru {

// The size set of the reading line: one for phone-class screens, one for all others.
struct RLMetrics {
    double actionBase;
    double editSize;
    double chipPicture;
    double chipPictureOnly;
    double stripHeight;
    double wordOnlyStripHeight;

    static const RLMetrics phone;
    static const RLMetrics other;
    static const RLMetrics &forScreen(bool isPhone) { return isPhone ? phone : other; }
};

inline constexpr RLMetrics kReadingLinePhoneMetrics{52, 44, 52, 64, 92, 60};
inline constexpr RLMetrics kReadingLineOtherMetrics{78, 62, 65, 79, 120, 76};
inline const RLMetrics RLMetrics::phone = kReadingLinePhoneMetrics;
inline const RLMetrics RLMetrics::other = kReadingLineOtherMetrics;

// Action base × the user's button scale; between 44 and 64 on a phone-class screen.
double readingLineActionSize(bool isPhone, double buttonScale);
// The bottom safe-area inset the strip keeps: only on a phone with the strip at the bottom.
double readingLineBottomInset(bool isPhone, bool onTop, double safeAreaBottom);
// Black in high contrast; else the page colour moved 8 % toward white when dark (relative
// luminance at most 0.4), 5 % toward black otherwise.
Argb readingLineStripColor(Argb pageColor, bool highContrast);
double relativeLuminance(Argb color);

struct ReadingLineLayoutInput {
    double width = 0;
    bool isPhone = false;
    bool isPhonePortrait = false;
    bool wordOnly = false;
    bool onTop = false;
    bool editable = true;
    bool locked = false;
    bool showEditButton = false;
    double buttonScale = 1;
    double safeAreaBottom = 0;
    // The tallest chip, for the one-row strip outside phones (which grows to hold it).
    double chipsContentHeight = 0;
    // The interface language's reading direction: the buttons' order.
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

// Every part's place in the strip's coordinates; absent parts have no rectangle.
struct ReadingLineLayout {
    bool twoRows = false;
    double height = 0;
    double buttonDiameter = 0;
    double bottomInset = 0;
    RLMetrics metrics = kReadingLineOtherMetrics;
    QRectF home;
    std::optional<QRectF> clear;
    std::optional<QRectF> backspace;
    std::optional<QRectF> magnifier;
    QRectF speak;
    // The chips' viewport; empty width when nothing is left for it.
    QRectF chips;
    // Two rows only.
    QRectF chipsRow;
    QRectF buttonsRow;
    // The collapsed edit button (its expanded width grows from the end edge toward the start).
    std::optional<QRectF> edit;
};

ReadingLineLayout layoutReadingLine(const ReadingLineLayoutInput &input);

// What a chip of the line shows.
struct ReadingLineChipContent {
    TileDisplayMode mode = TileDisplayMode::pictureAndWord;
    bool picture = false;
    bool word = false;
    // The word alone, in the large body text times wordScale.
    bool largeWord = false;
    double wordScale = 1;
    // The picture's largest height.
    double pictureHeight = 0;
    // Inner margins left and right.
    double horizontalPadding = 16;
};
ReadingLineChipContent readingLineChipContent(const TileEntity &tile, ReadingLineDisplayMode lineMode,
                                              const RLMetrics &metrics);
TileDisplayMode tileDisplayModeOf(ReadingLineDisplayMode mode);

// What the backspace button does on a non-empty line.
enum class ReadingLineBackspace { disabled, backspaceLetter, deleteLast, removeSelected };
ReadingLineBackspace readingLineBackspaceFor(bool entriesEmpty, bool locked, bool hasBackspaceLetter,
                                             std::optional<int> selectedIndex);

// The chips scroll to their end only when the line grew.
inline bool readingLineScrollsToEnd(int previousCount, int count)
{
    return count > previousCount;
}

// The edit button while held: expanded on a phone once the hold passed 5 %, then 3 × size
// limited to size .. 0.75 × the screen width.
bool editButtonExpanded(bool isPhone, double progress);
double editButtonWidth(bool isPhone, double progress, double size, double screenWidth);

// The space indicator's opacity at `elapsedMs` of its endless pulse (800 ms each way).
double spaceIndicatorOpacity(double elapsedMs);

// Icon sizes of the round buttons.
inline double outlinedIconSize(double diameter, bool emphasised)
{
    return diameter * (emphasised ? 48.0 : 34.0) / 78.0;
}
inline double filledIconSize(double diameter)
{
    return diameter * 40.0 / 78.0;
}
inline double speakIconSize(double diameter)
{
    return diameter * 46.0 / 78.0;
}

inline constexpr int kChipScrollMs = 250;
inline constexpr int kButtonPressMs = 100;
inline constexpr double kButtonPressedScale = 0.85;

} // namespace kivoru
