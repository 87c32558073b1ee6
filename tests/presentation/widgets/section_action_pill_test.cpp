/*
 * Builds pills from option structs and checks what a user meets: the tooltip and accessible name,
 * clicks near the edges, and the painted fill. The first two tests ask the widget directly and
 * never show it. The fill test instead themes a parent widget, grabs it into an image and compares
 * one pixel with a colour worked out beside the cases.
 */
#include "presentation/theme/app_style.h"
#include "presentation/widgets/section_action_pill.h"

#include <QImage>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

namespace kivoru {
namespace {

// A solid black square is enough here, since no test looks at the icon's own pixels.
QIcon squareIcon()
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::black);
    return QIcon(pixmap);
}

TEST(SectionActionPill, TooltipRules)
{
    // With the label hidden, the tooltip and accessible name have to carry it. A pill that shows
    // its text has no tooltip, and a tooltip given by the caller wins over the label.
    const SectionActionPill iconOnly({.icon = squareIcon(), .label = QStringLiteral("Sort"), .iconOnly = true});
    EXPECT_EQ(iconOnly.toolTip(), QStringLiteral("Sort"));
    EXPECT_EQ(iconOnly.accessibleName(), QStringLiteral("Sort"));
    EXPECT_EQ(iconOnly.size(), QSize(40, 40));

    const SectionActionPill withText({.icon = squareIcon(), .label = QStringLiteral("Sort")});
    EXPECT_TRUE(withText.toolTip().isEmpty());

    const SectionActionPill own({.icon = squareIcon(),
                                 .label = QStringLiteral("Sort"),
                                 .iconOnly = true,
                                 .tooltip = QStringLiteral("Sort boards")});
    EXPECT_EQ(own.toolTip(), QStringLiteral("Sort boards"));
}

TEST(SectionActionPill, ATapAnywhereOnThePillIsAClick)
{
    int taps = 0;
    SectionActionPill pill({.icon = squareIcon(), .label = QStringLiteral("Add")});
    QObject::connect(&pill, &SectionActionPill::clicked, &pill, [&] { ++taps; });
    pill.resize(pill.sizeHint());
    // Both points lie near the rim, away from icon and text, so a click area limited to the
    // contents would fail.
    QTest::mouseClick(&pill, Qt::LeftButton, {}, QPoint(2, pill.height() / 2));
    QTest::mouseClick(&pill, Qt::LeftButton, {}, QPoint(pill.width() - 3, pill.height() - 3));
    EXPECT_EQ(taps, 2);
}

// The fill inside the border: the primary colour when active, else primary at alpha 51 over
// the background.
TEST(SectionActionPill, FillFollowsActiveAndThePalette)
{
    struct Case {
        AppTheme theme;
        bool active;
        QRgb expected;
    };
    const auto over = [](QRgb top, int alpha, QRgb bottom) {
        // Adding 127 before dividing by 255 rounds to nearest. Red of the light inactive case:
        // (124 * 51 + 250 * 204 + 127) / 255 = 225.
        const auto mix = [&](int a, int b) { return (a * alpha + b * (255 - alpha) + 127) / 255; };
        return qRgb(mix(qRed(top), qRed(bottom)), mix(qGreen(top), qGreen(bottom)), mix(qBlue(top), qBlue(bottom)));
    };
    const Case cases[] = {
        {AppTheme::light(), true, 0xFF7CB67C},
        {AppTheme::light(), false, over(0x7CB67C, 51, 0xFAF8F5)},
        {AppTheme::darkHighContrast(), true, 0xFFFFEB3B},
        {AppTheme::darkHighContrast(), false, over(0xFFEB3B, 51, 0x000000)},
    };
    for (const auto &c : cases) {
        QWidget root;
        AppStyle::applyTheme(&root, c.theme);
        auto *pill =
            new SectionActionPill({.icon = squareIcon(), .label = QStringLiteral("Go"), .active = c.active}, &root);
        pill->resize(pill->sizeHint());
        root.resize(pill->size());
        const QImage image = root.grab().toImage();
        // Four pixels in at mid-height is past the border but still left of the icon, so the pixel
        // holds plain fill. The tolerance of 2 allows for rounding while painting.
        const QRgb pixel = image.pixel(4, pill->height() / 2);
        EXPECT_NEAR(qRed(pixel), qRed(c.expected), 2);
        EXPECT_NEAR(qGreen(pixel), qGreen(c.expected), 2);
        EXPECT_NEAR(qBlue(pixel), qBlue(c.expected), 2);
    }
}

} // namespace
} // namespace kivoru
