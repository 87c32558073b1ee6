/*
 * Checks the geometry and the small decision rules of the reading line through plain function
 * calls, without creating a widget. Many tests are tables whose loop puts the case name or its
 * inputs into the failure message. A helper flattens a layout into rectangles in reading order, so
 * that a one-row layout can be checked by comparing neighbours in either direction. Other tests
 * compare whole layouts, mirrored or with fixed heights, and pin the rules for chips, backspace,
 * the edit button, scrolling and the pulse.
 */
#include "presentation/widgets/reading_line_layout.h"

#include "presentation/widgets/grid_tiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace kivoru {
namespace {

TEST(ReadingLineLayout, ButtonDiameterFollowsTheScaleWithinThePhoneLimits)
{
    struct Case {
        bool phone;
        double scale;
        double diameter;
    };
    // On a phone 52 times the scale is held between 44 and 64: 104 becomes 64, 26 becomes 44, and
    // 57.2 passes unchanged. The other cases scale 78 without those limits, so 0.5 gives 39 and 2
    // gives 156.
    const Case cases[] = {
        {true, 1, 52},  {true, 2, 64},   {true, 0.5, 44},  {true, 1.1, 57.2},
        {false, 1, 78}, {false, 2, 156}, {false, 0.5, 39},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(readingLineActionSize(c.phone, c.scale), c.diameter) << c.phone << ' ' << c.scale;
}

TEST(ReadingLineLayout, BottomInsetOnlyOnAPhoneWithTheStripAtTheBottom)
{
    // The first flag means a phone, the second a strip on top. The inset of 24 counts only for the
    // pair true, false.
    EXPECT_DOUBLE_EQ(readingLineBottomInset(true, false, 24), 24);
    EXPECT_DOUBLE_EQ(readingLineBottomInset(true, true, 24), 0);
    EXPECT_DOUBLE_EQ(readingLineBottomInset(false, false, 24), 0);
}

TEST(ReadingLineLayout, StripColourDependsOnThePageBrightness)
{
    // With the flag set, a light page gets a fully black strip. Without it, light pages move 5
    // percent towards black and dark ones 8 percent towards white.
    EXPECT_EQ(readingLineStripColor(0xFFFAF8F5, true), 0xFF000000u);
    EXPECT_EQ(readingLineStripColor(0xFFFFFFFF, false), lerpArgb(0xFFFFFFFF, 0xFF000000, 0.05));
    EXPECT_EQ(readingLineStripColor(0xFF202020, false), lerpArgb(0xFF202020, 0xFFFFFFFF, 0.08));
    // Mid grey 0x80 has a relative luminance of about 0.22: dark.
    EXPECT_EQ(readingLineStripColor(0xFF808080, false), lerpArgb(0xFF808080, 0xFFFFFFFF, 0.08));
}

// Start-to-end order of the parts along the reading direction.
std::vector<QRectF> partsInOrder(const ReadingLineLayout &layout)
{
    // Home, chips and speak are not optional, so the list has at least 3 entries, and the four
    // optional parts bring it to at most 7. A new part must be inserted at its reading position,
    // or the order test cannot see it.
    std::vector<QRectF> parts = {layout.home};
    if (layout.clear)
        parts.push_back(*layout.clear);
    if (layout.backspace)
        parts.push_back(*layout.backspace);
    parts.push_back(layout.chips);
    parts.push_back(layout.speak);
    if (layout.magnifier)
        parts.push_back(*layout.magnifier);
    if (layout.edit)
        parts.push_back(*layout.edit);
    return parts;
}

TEST(ReadingLineLayout, OneRowLaysThePartsInTheInterfaceReadingDirection)
{
    struct Case {
        const char *name;
        bool phone;
        Qt::LayoutDirection direction;
        bool editable;
        bool edit;
        int parts;
    };
    // Editable adds clear and backspace, the edit button adds one and a phone adds the magnifier:
    // 3 + 2 + 1 = 6, and 7 on a phone.
    const Case cases[] = {
        {"desktop, left to right, editable with edit button", false, Qt::LeftToRight, true, true, 6},
        {"desktop, right to left", false, Qt::RightToLeft, true, true, 6},
        {"phone landscape has the magnifier", true, Qt::RightToLeft, true, true, 7},
        {"a board that is neither editable nor locked has no clear or backspace", false, Qt::LeftToRight, false, false,
         3},
    };
    for (const Case &c : cases) {
        const ReadingLineLayout layout = layoutReadingLine({.width = 1200,
                                                            .isPhone = c.phone,
                                                            .editable = c.editable,
                                                            .showEditButton = c.edit,
                                                            .direction = c.direction});
        EXPECT_FALSE(layout.twoRows) << c.name;
        const std::vector<QRectF> parts = partsInOrder(layout);
        ASSERT_EQ(static_cast<int>(parts.size()), c.parts) << c.name;
        // Neighbours may touch but not overlap. From right to left the earlier part lies further
        // right, so its left edge is compared with the next part's right edge. The 1e-9 absorbs
        // rounding.
        for (std::size_t i = 1; i < parts.size(); ++i) {
            if (c.direction == Qt::LeftToRight)
                EXPECT_LE(parts[i - 1].right(), parts[i].left() + 1e-9) << c.name << " part " << i;
            else
                EXPECT_GE(parts[i - 1].left(), parts[i].right() - 1e-9) << c.name << " part " << i;
        }
        // The home button keeps the 12 margin at the start; the edit button lies on the end edge.
        EXPECT_DOUBLE_EQ(c.direction == Qt::LeftToRight ? layout.home.left() : layout.home.right(),
                         c.direction == Qt::LeftToRight ? 12 : 1188)
            << c.name;
        if (layout.edit) {
            EXPECT_DOUBLE_EQ(c.direction == Qt::LeftToRight ? layout.edit->right() : layout.edit->left(),
                             c.direction == Qt::LeftToRight ? 1200 : 0)
                << c.name;
        }
    }
}

TEST(ReadingLineLayout, RightToLeftMirrorsEveryPartOfTheLeftToRightLayout)
{
    struct Case {
        const char *name;
        bool phone;
        bool portrait;
        bool onTop;
        double width;
    };
    const Case cases[] = {
        {"desktop", false, false, false, 900},
        {"phone landscape", true, false, false, 700},
        {"phone portrait at the bottom", true, true, false, 390},
        {"phone portrait on top", true, true, true, 390},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReadingLineLayoutInput input{.width = c.width,
                                     .isPhone = c.phone,
                                     .isPhonePortrait = c.portrait,
                                     .onTop = c.onTop,
                                     .showEditButton = true,
                                     .safeAreaBottom = 20};
        const ReadingLineLayout ltr = layoutReadingLine(input);
        input.direction = Qt::RightToLeft;
        const ReadingLineLayout rtl = layoutReadingLine(input);
        // The right edge becomes the left edge, measured from the other side: in a width of 900, a
        // part from 12 to 90 lands at 810 to 888. This needs QRectF, whose right() is left plus
        // width, without the 1 that QRect takes off.
        const auto mirrored = [&](const QRectF &r) {
            return QRectF(c.width - r.right(), r.top(), r.width(), r.height());
        };
        // Takes optionals so that plain rectangles and optional parts share one check, and a part
        // present in one direction only fails. The ASSERT leaves just this lambda, so the
        // remaining parts are still compared.
        const auto expectMirrored = [&](const std::optional<QRectF> &left, const std::optional<QRectF> &right,
                                        const char *part) {
            ASSERT_EQ(left.has_value(), right.has_value()) << part;
            if (left) {
                EXPECT_EQ(*right, mirrored(*left)) << part;
            }
        };
        EXPECT_DOUBLE_EQ(rtl.height, ltr.height);
        expectMirrored(ltr.home, rtl.home, "home");
        expectMirrored(ltr.clear, rtl.clear, "clear");
        expectMirrored(ltr.backspace, rtl.backspace, "backspace");
        expectMirrored(ltr.magnifier, rtl.magnifier, "magnifier");
        expectMirrored(ltr.speak, rtl.speak, "speak");
        expectMirrored(ltr.chips, rtl.chips, "chips");
        expectMirrored(ltr.edit, rtl.edit, "edit");
        if (c.portrait) {
            expectMirrored(ltr.chipsRow, rtl.chipsRow, "chips row");
            expectMirrored(ltr.buttonsRow, rtl.buttonsRow, "buttons row");
        }
    }
}

TEST(ReadingLineLayout, OneRowHeights)
{
    struct Case {
        const char *name;
        bool phone;
        bool wordOnly;
        double scale;
        double inset;
        double chips;
        double height;
    };
    // The height is the tallest content plus 16, with a floor of 120 on the desktop and 92 on a
    // phone. Chips of 100 need 116 and get 120, chips of 130 give 146, and buttons of 156 give
    // 172. Word only drops the floor, leaving 78 + 16 = 94 or 52 + 16 = 68. On a phone the chip
    // height does not count: with 300 the strip is still 92, plus the inset of 20.
    const Case cases[] = {
        {"desktop", false, false, 1, 0, 100, 120},
        {"desktop word only: the buttons decide", false, true, 1, 0, 0, 94},
        {"desktop with large buttons", false, false, 2, 0, 0, 172},
        {"desktop grows for a tall chip", false, false, 1, 0, 130, 146},
        {"phone landscape", true, false, 1, 0, 0, 92},
        {"phone landscape with large buttons and an inset", true, false, 2, 20, 300, 112},
        {"phone word only", true, true, 1, 0, 0, 68},
    };
    for (const Case &c : cases) {
        const ReadingLineLayout layout = layoutReadingLine({.width = 800,
                                                            .isPhone = c.phone,
                                                            .wordOnly = c.wordOnly,
                                                            .buttonScale = c.scale,
                                                            .safeAreaBottom = c.inset,
                                                            .chipsContentHeight = c.chips});
        EXPECT_DOUBLE_EQ(layout.height, c.height) << c.name;
    }
}

TEST(ReadingLineLayout, TwoRowsStackTheButtonsNearTheScreenEdge)
{
    for (bool onTop : {true, false}) {
        const ReadingLineLayout layout = layoutReadingLine({.width = 390,
                                                            .isPhone = true,
                                                            .isPhonePortrait = true,
                                                            .onTop = onTop,
                                                            .showEditButton = true,
                                                            .safeAreaBottom = 30});
        ASSERT_TRUE(layout.twoRows);
        const double inset = onTop ? 0 : 30;
        EXPECT_DOUBLE_EQ(layout.height, 8 + 90 + 4 + 52 + 8 + inset);
        // The buttons take the row nearer the screen edge, at 8 on top and at 102 at the bottom.
        // There the strip is 192 high and the edit button ends at 102 + 52 = 154, which is 192 - 8
        // - 30, so it stays out of the inset.
        if (onTop) {
            EXPECT_DOUBLE_EQ(layout.buttonsRow.top(), 8);
            EXPECT_DOUBLE_EQ(layout.chipsRow.top(), 8 + 52 + 4);
            EXPECT_DOUBLE_EQ(layout.edit->top(), 8);
        } else {
            EXPECT_DOUBLE_EQ(layout.chipsRow.top(), 8);
            EXPECT_DOUBLE_EQ(layout.buttonsRow.top(), 8 + 90 + 4);
            EXPECT_DOUBLE_EQ(layout.edit->bottom(), layout.height - 8 - 30);
        }
        EXPECT_DOUBLE_EQ(layout.edit->height(), 52);
        EXPECT_DOUBLE_EQ(layout.edit->width(), 44);
        // Speak and magnifier at the end, leaving 48 for the edit button.
        EXPECT_DOUBLE_EQ(layout.magnifier->right(), 390 - 12 - 48);
        EXPECT_DOUBLE_EQ(layout.speak.right(), layout.magnifier->left() - 8);
        EXPECT_DOUBLE_EQ(layout.home.top(), layout.buttonsRow.top());
    }
}

TEST(ReadingLineChip, ContentFollowsTheEffectiveModeAndThePicture)
{
    using test::gridTile;
    const TileEntityPtr catalogue = gridTile(QStringLiteral("a"), QStringLiteral("כלב"));
    // The short tile is copied from this one and so has no picture either, while the word-only
    // tile is copied from the catalogue tile and keeps its picture.
    const TileEntityPtr noPicture = std::make_shared<const TileEntity>(
        catalogue->copyWith({.imageSource = ImageSource::custom, .imagePath = QString()}));
    const TileEntityPtr shortNoPicture =
        std::make_shared<const TileEntity>(noPicture->copyWith({.wordHebrew = QStringLiteral("אב")}));
    const TileEntityPtr ownWordOnly =
        std::make_shared<const TileEntity>(catalogue->copyWith({.displayMode = TileDisplayMode::wordOnly}));
    struct Case {
        const char *name;
        TileEntityPtr tile;
        ReadingLineDisplayMode line;
        bool picture, word, large;
        double scale, pictureHeight, padding;
    };
    const RLMetrics &m = RLMetrics::other;
    // A shown picture goes with scale 1 and padding 12. Without one the word is large, at scale
    // 1.5 or at 2 for two letters, with padding 16. This holds on a picture-only line too, where a
    // tile without a picture shows its word instead. A tile's own word-only mode wins over the
    // mode of the line.
    const Case cases[] = {
        {"catalogue tile, picture and word", catalogue, ReadingLineDisplayMode::pictureAndWord, true, true, false, 1,
         m.chipPicture, 12},
        {"picture only", catalogue, ReadingLineDisplayMode::pictureOnly, true, false, false, 1, m.chipPictureOnly, 12},
        {"word only line", catalogue, ReadingLineDisplayMode::wordOnly, false, true, true, 1.5, 0, 16},
        {"no picture", noPicture, ReadingLineDisplayMode::pictureAndWord, false, true, true, 1.5, 0, 16},
        {"two letters without picture are doubled", shortNoPicture, ReadingLineDisplayMode::pictureOnly, false, true,
         true, 2, 0, 16},
        {"own word-only mode on a picture-only line", ownWordOnly, ReadingLineDisplayMode::pictureOnly, false, true,
         true, 1.5, 0, 16},
    };
    for (const Case &c : cases) {
        const ReadingLineChipContent content = readingLineChipContent(*c.tile, c.line, m);
        EXPECT_EQ(content.picture, c.picture) << c.name;
        EXPECT_EQ(content.word, c.word) << c.name;
        EXPECT_EQ(content.largeWord, c.large) << c.name;
        EXPECT_DOUBLE_EQ(content.wordScale, c.scale) << c.name;
        EXPECT_DOUBLE_EQ(content.pictureHeight, c.pictureHeight) << c.name;
        EXPECT_DOUBLE_EQ(content.horizontalPadding, c.padding) << c.name;
    }
}

TEST(ReadingLineBackspaceRule, DependsOnTheLockAndTheSelection)
{
    struct Case {
        const char *name;
        bool empty, locked, letter;
        std::optional<int> selected;
        ReadingLineBackspace action;
    };
    // The order of the rules matters. An empty line disables the button even when it is locked and
    // has the letter callback. The lock comes next and outranks a selection, so index 1 is ignored
    // there. Only then does the selection decide, and index 0 counts as one: the rule must test
    // for presence, not for a nonzero value.
    const Case cases[] = {
        {"empty line", true, false, false, std::nullopt, ReadingLineBackspace::disabled},
        {"empty locked line", true, true, true, std::nullopt, ReadingLineBackspace::disabled},
        {"locked: the letter backspace", false, true, true, 1, ReadingLineBackspace::backspaceLetter},
        {"locked without the callback", false, true, false, std::nullopt, ReadingLineBackspace::disabled},
        {"no selection: delete the last", false, false, false, std::nullopt, ReadingLineBackspace::deleteLast},
        {"a selection: remove it", false, false, false, 0, ReadingLineBackspace::removeSelected},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readingLineBackspaceFor(c.empty, c.locked, c.letter, c.selected), c.action) << c.name;
}

TEST(ReadingLineEditButton, WidensOnAPhoneAfterFivePercentOfTheHold)
{
    struct Case {
        bool phone;
        double progress;
        double screenWidth;
        double width;
    };
    // Exactly 0.05 still gives 44, so the hold has to pass it. The phone button then widens to
    // 132, but to no more than 75 percent of the screen: 100 gives 75. For a screen of 40 that
    // would be 30, less than the button's own size, so it stays at 44. Off the phone the size is
    // kept, even at 0.9.
    const Case cases[] = {
        {true, 0.0, 390, 44}, {true, 0.05, 390, 44}, {true, 0.06, 390, 132},
        {true, 1.0, 100, 75}, {true, 1.0, 40, 44},   {false, 0.9, 1280, 62},
    };
    for (const Case &c : cases) {
        const double size = c.phone ? 44 : 62;
        EXPECT_DOUBLE_EQ(editButtonWidth(c.phone, c.progress, size, c.screenWidth), c.width)
            << c.phone << ' ' << c.progress << ' ' << c.screenWidth;
    }
}

TEST(ReadingLineMisc, AutoScrollOnlyWhenTheLineGrowsAndTheSpacePulse)
{
    // The arguments are the old and the new length, so neither a removal nor an unchanged count
    // asks for a scroll.
    EXPECT_TRUE(readingLineScrollsToEnd(2, 3));
    EXPECT_FALSE(readingLineScrollsToEnd(3, 2));
    EXPECT_FALSE(readingLineScrollsToEnd(3, 3));
    // The opacity climbs from 0.4 to 1.0 in 800 ms and is back at 1600, so it can repeat without a
    // jump. Halfway up it is 0.4 + 0.6 * 400 / 800 = 0.7, and again at 1200 on the way down.
    EXPECT_DOUBLE_EQ(spaceIndicatorOpacity(0), 0.4);
    EXPECT_DOUBLE_EQ(spaceIndicatorOpacity(400), 0.7);
    EXPECT_DOUBLE_EQ(spaceIndicatorOpacity(800), 1.0);
    EXPECT_DOUBLE_EQ(spaceIndicatorOpacity(1200), 0.7);
    EXPECT_DOUBLE_EQ(spaceIndicatorOpacity(1600), 0.4);
}

} // namespace
} // namespace kivoru
