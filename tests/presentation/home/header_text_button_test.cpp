/*
 * Sizes a button to its own hint, once per layout direction, and compares the icon and label
 * rectangles it reports, first with text and then icon-only on the same button.
 */
#include "presentation/home/header_text_button.h"

#include "support/event_loop.h"

#include <QPixmap>
#include <gtest/gtest.h>

namespace kivoru {
namespace {

// The icon leads and the label follows it after the gap, inside the button, in both directions;
// icon-only, the icon stands alone in the middle.
TEST(HeaderTextButtonTest, TheLabelFollowsTheIconAfterAGapInBothDirections)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        HeaderTextButton button;
        button.setLayoutDirection(direction);
        QPixmap gear(HeaderTextButton::kIconSize, HeaderTextButton::kIconSize);
        gear.fill(Qt::black);
        button.setIcon(QIcon(gear));
        button.setText(QStringLiteral("Settings"));
        button.resize(button.sizeHint());

        const QRect icon = button.iconRect();
        const QRect label = button.labelRect();
        EXPECT_EQ(icon.size(), QSize(HeaderTextButton::kIconSize, HeaderTextButton::kIconSize));
        // A null rectangle intersects nothing, so without this width check the overlap test below
        // could pass with no label laid out.
        EXPECT_GT(label.width(), 0);
        EXPECT_FALSE(icon.intersects(label));
        // QRect::right() is the last pixel inside, hence the extra 1: an icon over 10 to 29 and a
        // label from 36 leave 36 - 29 - 1 = 6 pixels.
        const int gap =
            direction == Qt::RightToLeft ? icon.left() - label.right() - 1 : label.left() - icon.right() - 1;
        EXPECT_EQ(gap, HeaderTextButton::kGap);
        EXPECT_TRUE(button.rect().contains(icon.united(label)));
        if (direction == Qt::RightToLeft)
            EXPECT_GT(icon.left(), label.left());
        else
            EXPECT_LT(icon.left(), label.left());

        button.setIconOnly(true);
        // No layout manages the button, so it keeps the wider size until resized to the new hint.
        button.resize(button.sizeHint());
        EXPECT_TRUE(button.labelRect().isEmpty());
        EXPECT_EQ(button.iconRect().center(), button.rect().center());
        // In whole pixels this allows at most the icon plus padding on both sides.
        EXPECT_LT(button.sizeHint().width(), HeaderTextButton::kIconSize + 2 * HeaderTextButton::kPadding + 1);
    }
}

} // namespace
} // namespace kivoru
