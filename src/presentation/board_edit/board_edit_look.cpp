/*
 * Turns a board and the high-contrast flag into the editor's colours and column count, and works
 * out how far the batch panel's slot opens. Everything here depends on the arguments alone, so the
 * screen can ask again at each build and keep no copy in step. The background is settled first,
 * because lightness follows from it and the ink and stripe colours follow from lightness.
 */
#include "presentation/board_edit/board_edit_look.h"

#include "core/theme/app_palette.h"
#include "domain/board_protection.h"
#include "presentation/tiles/tile_grid_layout.h"
#include "presentation/widgets/reading_line_layout.h"

#include <algorithm>

namespace kivoru {

namespace {

constexpr Argb kBoardEditDarkInk = kLightPalette.textPrimary; // #2D3436
constexpr Argb kBoardEditWhite = 0xFFFFFFFF;
constexpr int kStripeAlphaOnLight = 20;
constexpr int kStripeAlphaOnDark = 35;

} // namespace

bool isLightLuminance(double relativeLuminance)
{
    return relativeLuminance > kLightBackgroundLuminance;
}

BoardEditLook boardEditLook(const BoardEntity &board, bool highContrast)
{
    BoardEditLook look;
    look.isProtected = isContentEditProtected(board);
    look.background = highContrast ? AppPalette::highContrast.background : colorFromHex(board.backgroundColor);
    // High contrast counts as dark whatever its background's luminance, so the ink there is white.
    look.lightBackground = !highContrast && isLightLuminance(relativeLuminance(look.background));
    look.foreground = look.lightBackground ? kBoardEditDarkInk : kBoardEditWhite;
    look.stripeColor = look.lightBackground ? withAlpha(0xFF000000, kStripeAlphaOnLight)
                                            : withAlpha(kBoardEditWhite, kStripeAlphaOnDark);
    look.stripes = !highContrast;
    look.visibleColumns = effectiveVisibleColumns(board.visibleColumns, board.gridColumns);
    return look;
}

} // namespace kivoru

namespace kivoru {

namespace {

constexpr double kBatchPanelWidth = 320;
constexpr double kBatchPanelPhoneWidthShare = 0.45;
constexpr double kBatchPanelMaxHeight = 360;
constexpr double kBatchPanelHeightShare = 0.5;

} // namespace

double batchPanelWidth(bool phone, double screenWidth)
{
    // A phone 400 wide gets 180; from about 711 the cap of 320 holds.
    return phone ? std::min(kBatchPanelPhoneWidthShare * screenWidth, kBatchPanelWidth) : kBatchPanelWidth;
}

double batchPanelSlotExtent(bool phone, bool phonePortrait, double screenWidth, double screenHeight)
{
    // A screen 640 high gives 320; one 800 high stops at 360.
    if (phonePortrait)
        return std::min(kBatchPanelHeightShare * screenHeight, kBatchPanelMaxHeight);
    return batchPanelWidth(phone, screenWidth);
}

} // namespace kivoru
