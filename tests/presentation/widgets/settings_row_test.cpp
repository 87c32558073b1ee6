/*
 * Lays out settings rows at given widths and checks where the label, the reset button and the
 * control end up, how high the row becomes, and when the reset button reacts. The geometry tests
 * ask the row for its height at a width first, and the layout test then gives it exactly that size
 * before reading its parts. Left-to-right and right-to-left cases share the same checks with the
 * edges mirrored.
 */
#include "presentation/widgets/settings_row.h"

#include "presentation/theme/localization_scope.h"

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace kivoru {
namespace {

// A control of a fixed size that does not stretch, as a segmented control.
QWidget *fixedControl(QSize size)
{
    // Created without a parent; the row it is handed to places it. The fixed size lets the tests
    // predict heights exactly.
    auto *control = new QWidget;
    control->setFixedSize(size);
    control->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return control;
}

TEST(SettingsRow, OneLineFrom500PixelsElseTheControlBelowExceptASwitch)
{
    struct Case {
        const char *name;
        int width;
        SettingsRowControl kind;
        Qt::LayoutDirection direction;
        bool controlBelow;
    };
    // The pairs at 500 and 499 pin the exact width where the control drops below, in both
    // directions. The switch cases show that its kind overrides the width.
    const Case cases[] = {
        {"segments at 500", 500, SettingsRowControl::other, Qt::LeftToRight, false},
        {"segments at 499", 499, SettingsRowControl::other, Qt::LeftToRight, true},
        {"segments at 499 right to left", 499, SettingsRowControl::other, Qt::RightToLeft, true},
        {"segments at 500 right to left", 500, SettingsRowControl::other, Qt::RightToLeft, false},
        {"switch at 499", 499, SettingsRowControl::toggleSwitch, Qt::LeftToRight, false},
        {"switch at 300 right to left", 300, SettingsRowControl::toggleSwitch, Qt::RightToLeft, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget page;
        page.setLayoutDirection(c.direction);
        auto *row = new SettingsRow(QStringLiteral("Reading line position"), fixedControl({180, 40}), c.kind, true,
                                    false, &page);
        // The height depends on the width, so it is asked for first. Any other height would upset
        // the vertical margins checked below.
        const int height = row->heightForWidth(c.width);
        page.resize(c.width, height);
        row->setGeometry(0, 0, c.width, height);
        page.show();
        const QRect label = row->label()->geometry();
        const QRect control = row->control()->geometry();
        const QRect reset = row->resetButton()->geometry();
        const bool ltr = c.direction == Qt::LeftToRight;
        // QRect's right() is left + width - 1, so a part touching the right edge of a 499 wide row
        // reports 498.
        EXPECT_EQ(ltr ? label.left() : label.right(), ltr ? 0 : c.width - 1) << "the label starts the row";
        EXPECT_TRUE(ltr ? reset.left() > label.right() : reset.right() < label.left()) << "reset follows the label";
        if (c.controlBelow) {
            // bottom() is the last row inside a rectangle, hence the + 1 before the gap of 8. If
            // label and button end at 51, the control starts at 60; being 40 high it ends at 99,
            // and the row is 99 + 1 + 12 = 112 high.
            EXPECT_EQ(control.top(), std::max(label.bottom(), reset.bottom()) + 1 + 8);
            EXPECT_EQ(ltr ? control.left() : control.right(), ltr ? 0 : c.width - 1) << "below, at the start";
            EXPECT_EQ(height, control.bottom() + 1 + 12);
        } else {
            EXPECT_LT(control.top(), label.bottom()) << "on the label's line";
            EXPECT_EQ(ltr ? control.right() : control.left(), ltr ? c.width - 1 : 0) << "at the end";
            EXPECT_EQ(control.size(), QSize(180, 40));
            // The tallest of the three parts sets the line: with nothing above the control's 40,
            // the row is 12 + 40 + 12 = 64.
            EXPECT_EQ(height, 12 + std::max({label.height(), reset.height(), 40}) + 12);
            EXPECT_NEAR(control.center().y(), label.center().y(), 1) << "both in the middle of the line";
        }
    }
}

TEST(SettingsRow, IsAtLeast48HighWithTwelveAboveAndBelow)
{
    SettingsRow small(QStringLiteral("A"), fixedControl({20, 10}), SettingsRowControl::other, false, true);
    QFont tiny = small.label()->font();
    tiny.setPixelSize(8);
    small.label()->setFont(tiny);
    // Guards the next check: content under 24 plus the two margins of 12 stays below 48, so a
    // result of 48 can come from the minimum alone.
    ASSERT_LT(small.label()->heightForWidth(100), 24);
    EXPECT_EQ(small.heightForWidth(600), 48);
    EXPECT_FALSE(small.resetButton());
    SettingsRow tall(QStringLiteral("A"), fixedControl({20, 70}), SettingsRowControl::other, false, true);
    // Here the content wins over the minimum: 12 + 70 + 12 = 94.
    EXPECT_EQ(tall.heightForWidth(600), 94);
}

TEST(SettingsRow, TheResetButtonWorksOnlyAwayFromTheDefault)
{
    QWidget scope;
    setLocalizationScope(&scope, QLocale(QStringLiteral("en")));
    auto *row = new SettingsRow(QStringLiteral("Number of rows: 5"), fixedControl({200, 30}), SettingsRowControl::other,
                                true, true, &scope);
    row->setGeometry(0, 0, 600, row->heightForWidth(600));
    scope.show();
    QSignalSpy reset(row, &SettingsRow::resetRequested);
    QToolButton *button = row->resetButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Reset to default"));
    EXPECT_FALSE(button->isEnabled());
    // The row was built as being at its default, so the button is disabled and the click must not
    // reach the signal.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(reset.count(), 0);
    row->setDefault(false);
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(reset.count(), 1);
    // Changing the scope's language after the row exists must update the tooltip in place, without
    // building a new row.
    setLocalizationScope(&scope, QLocale(QStringLiteral("he")));
    EXPECT_EQ(button->toolTip(), QStringLiteral("חזרה לברירת מחדל"));
}

} // namespace
} // namespace kivoru
